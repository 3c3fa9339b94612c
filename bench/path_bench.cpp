// Filling card-sized paths (648 x 1027) at 24 and 1 bits per pixel: the card's inscribed
// ellipse from four Beziers and a 100-point star polygon, with EngFillPath; the ellipse's
// outline as a geometric line 12 pixels wide; and one figure of hundreds of overlapping turns
// of a circle stroked 3 pixels wide, whose pieces crowd the same rows. Reported per card pixel
// and per pixel filled.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench_support.h"
#include "engine/path_object.h"

namespace {

using namespace kt739::bench;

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

// One open figure of that many turns of a circle of radius 60 pixels, each a cubic Bezier per
// quarter, the next turn starting 0.12 pixels right of the last: as a layout draws a path of
// repeated 5 mm arcs, each ending 0.01 mm on.
kt739::engine::object_ptr<kt739::engine::path_object> circle_turns(std::int64_t turns) {
    constexpr double radius = 60;
    constexpr double shift = 0.12;
    constexpr double k = radius * 0.5522847498; // control distance of a quarter circle
    const auto at = [](double x, double y) {
        return POINTFIX{kt739::engine::fix_from(x), kt739::engine::fix_from(y)};
    };
    kt739::engine::path_builder builder;
    const double cy = 70;
    builder.move_to(at(70, cy - radius));
    for (std::int64_t t = 0; t < turns; ++t) {
        const double cx = 70 + shift * static_cast<double>(t);
        builder.bezier_to(at(cx + k, cy - radius), at(cx + radius, cy - k), at(cx + radius, cy));
        builder.bezier_to(at(cx + radius, cy + k), at(cx + k, cy + radius), at(cx, cy + radius));
        builder.bezier_to(at(cx - k, cy + radius), at(cx - radius, cy + k), at(cx - radius, cy));
        builder.bezier_to(at(cx - radius, cy - k), at(cx + shift - k, cy - radius),
                          at(cx + shift, cy - radius));
    }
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
    const double seconds = timed_seconds(state, call);
    const double per_call = seconds * 1e9 / static_cast<double>(state.iterations());
    state.counters["ns_per_card_pixel"] = per_call / (double{card_width} * card_height);
    state.counters["ns_per_pixel_set"] = per_call / pixels_set(so);
}

void fill(benchmark::State& state,
          kt739::engine::object_ptr<kt739::engine::path_object> (*make)()) {
    const locked_bitmap target(state.range(0));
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

// A geometric line of that width with round joins and caps.
void stroke(benchmark::State& state, const kt739::engine::path_object& path, FLOATL width) {
    const locked_bitmap target(state.range(0));
    BRUSHOBJ solid{};
    solid.iSolidColor = state.range(0) == 1 ? 1 : 0x336699;
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
    line.elWidth.e = width;
    line.eMiterLimit = 10;
    timed(state, target.so(), [&] {
        return EngStrokePath(target.so(), const_cast<PATHOBJ*>(&path.po), nullptr, nullptr, &solid,
                             nullptr, &line, MIX_COPYPEN);
    });
}

void BM_StrokeEllipseWide(benchmark::State& state) {
    stroke(state, *card_ellipse(), 12);
}

// range(1) is the number of turns.
void BM_StrokeManyArcs(benchmark::State& state) {
    stroke(state, *circle_turns(state.range(1)), 3);
}

BENCHMARK(BM_FillEllipse)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_FillStarPolygon)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_StrokeEllipseWide)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_StrokeManyArcs)->Args({24, 250})->Args({24, 2000})->Args({1, 2000})->UseManualTime();

} // namespace
