// Filling card-sized paths (648 x 1027) at 24 and 1 bits per pixel: the card's inscribed
// ellipse from four Beziers and a 100-point star polygon, with EngFillPath; and the ellipse's
// outline as a geometric line 12 pixels wide. Reported per card pixel and per pixel filled.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/path_object.h"
#include "host/engine.h"

namespace {

constexpr LONG card_width = 648;
constexpr LONG card_height = 1027;

// A locked, zeroed engine bitmap of the card's size.
class card_bitmap {
  public:
    explicit card_bitmap(std::int64_t bits) {
        const LONG stride = static_cast<LONG>(((card_width * bits + 31) / 32) * 4);
        handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{card_width, card_height}, stride,
                                                          bits == 1 ? BMF_1BPP : BMF_24BPP,
                                                          BMF_TOPDOWN, nullptr));
        so_ = EngLockSurface(handle_);
    }
    ~card_bitmap() {
        EngUnlockSurface(so_);
        EngDeleteSurface(handle_);
    }
    card_bitmap(const card_bitmap&) = delete;
    card_bitmap& operator=(const card_bitmap&) = delete;

    SURFOBJ* so() const { return so_; }

  private:
    HSURF handle_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

kt739::engine::object_ptr<kt739::engine::path_object> card_ellipse() {
    kt739::engine::path_builder builder;
    builder.ellipse(kt739::engine::fix_rect{0, 0, card_width * 16, card_height * 16});
    return builder.finish();
}

// 100 points alternating between two radii round the card's centre.
kt739::engine::object_ptr<kt739::engine::path_object> card_star() {
    std::vector<POINTFIX> points;
    for (int k = 0; k < 100; ++k) {
        const double angle = 2 * std::numbers::pi * k / 100;
        const double r = k % 2 == 0 ? 1.0 : 0.8;
        points.push_back(
            POINTFIX{kt739::engine::fix_from(card_width / 2.0 * (1 + r * std::cos(angle))),
                     kt739::engine::fix_from(card_height / 2.0 * (1 + r * std::sin(angle)))});
    }
    kt739::engine::path_builder builder;
    builder.polygon(points);
    return builder.finish();
}

// Pixels a call set: those that differ from zero afterwards.
double pixels_set(const SURFOBJ* so) {
    const auto* bits = static_cast<const BYTE*>(so->pvScan0);
    double set = 0;
    for (LONG y = 0; y < card_height; ++y) {
        const BYTE* row = bits + static_cast<std::ptrdiff_t>(y) * so->lDelta;
        for (LONG x = 0; x < card_width; ++x) {
            if (so->iBitmapFormat == BMF_1BPP) {
                set += (row[x / 8] >> (7 - x % 8)) & 1;
            } else {
                set += (row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) != 0 ? 1 : 0;
            }
        }
    }
    return set;
}

template <class Call> void timed(benchmark::State& state, const SURFOBJ* so, Call&& call) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(call());
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds += took.count();
    }
    const double per_call = seconds * 1e9 / static_cast<double>(state.iterations());
    state.counters["ns_per_card_pixel"] = per_call / (double{card_width} * card_height);
    state.counters["ns_per_pixel_set"] = per_call / pixels_set(so);
}

void fill(benchmark::State& state,
          kt739::engine::object_ptr<kt739::engine::path_object> (*make)()) {
    const card_bitmap target(state.range(0));
    const auto path = make();
    BRUSHOBJ solid{};
    solid.iSolidColor = state.range(0) == 1 ? 1 : 0x336699;
    timed(state, target.so(), [&] {
        return EngFillPath(target.so(), &path->po, nullptr, &solid, nullptr, MIX_COPYPEN,
                           FP_WINDINGMODE);
    });
}

void BM_FillEllipse(benchmark::State& state) {
    fill(state, card_ellipse);
}
void BM_FillStarPolygon(benchmark::State& state) {
    fill(state, card_star);
}

void BM_StrokeEllipseWide(benchmark::State& state) {
    const card_bitmap target(state.range(0));
    const auto path = card_ellipse();
    BRUSHOBJ solid{};
    solid.iSolidColor = state.range(0) == 1 ? 1 : 0x336699;
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
    line.elWidth.e = 12;
    line.eMiterLimit = 10;
    timed(state, target.so(), [&] {
        return EngStrokePath(target.so(), &path->po, nullptr, nullptr, &solid, nullptr, &line,
                             MIX_COPYPEN);
    });
}

BENCHMARK(BM_FillEllipse)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_FillStarPolygon)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_StrokeEllipseWide)->Arg(24)->Arg(1)->UseManualTime();

} // namespace
