// The engine's bit-block transfers on a card-sized surface (648 x 1027) at 24 and 1 bits per
// pixel: EngBitBlt SRCCOPY, PATCOPY and a general ROP, and EngCopyBits, in nanoseconds per pixel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>

#include "host/engine.h"

namespace {

constexpr LONG card_width = 648;
constexpr LONG card_height = 1027;

ULONG format_of(std::int64_t bits) {
    return bits == 1 ? BMF_1BPP : BMF_24BPP;
}

// A locked engine bitmap of the card's size, its bits seeded random.
class card_bitmap {
  public:
    explicit card_bitmap(std::int64_t bits) {
        const LONG stride = static_cast<LONG>(((card_width * bits + 31) / 32) * 4);
        handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{card_width, card_height}, stride,
                                                          format_of(bits), BMF_TOPDOWN, nullptr));
        so_ = EngLockSurface(handle_);
        std::mt19937 rng(648);
        BYTE* first = static_cast<BYTE*>(so_->pvBits);
        for (ULONG i = 0; i < so_->cjBits; ++i) {
            first[i] = static_cast<BYTE>(rng());
        }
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

// Times each call and reports ns_per_pixel, the time of one call over the pixels it draws.
template <class Call> void per_pixel(benchmark::State& state, double pixels, Call&& call) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(call());
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds += took.count();
    }
    state.counters["ns_per_pixel"] =
        seconds * 1e9 / (static_cast<double>(state.iterations()) * pixels);
}

void bit_blt(benchmark::State& state, ROP4 rop4, LONG source_x) {
    const card_bitmap target(state.range(0));
    const card_bitmap source(state.range(0));
    BRUSHOBJ solid{};
    solid.iSolidColor = state.range(0) == 1 ? 1 : 0x336699;
    RECTL rect{0, 0, card_width - source_x, card_height};
    POINTL origin{source_x, 0};
    per_pixel(state, static_cast<double>(rect.right) * rect.bottom, [&] {
        return EngBitBlt(target.so(), source.so(), nullptr, nullptr, nullptr, &rect, &origin,
                         nullptr, &solid, nullptr, rop4);
    });
}

void BM_BitBltSrcCopy(benchmark::State& state) {
    bit_blt(state, 0xCCCC, 0);
}
// A source three pixels in: on a 1-bit surface every byte is shifted.
void BM_BitBltSrcCopyShifted(benchmark::State& state) {
    bit_blt(state, 0xCCCC, 3);
}
void BM_BitBltPatCopy(benchmark::State& state) {
    bit_blt(state, 0xF0F0, 0);
}
// A ROP that reads pattern, source and destination: the row path.
void BM_BitBltRopB8(benchmark::State& state) {
    bit_blt(state, 0xB8B8, 0);
}

void BM_CopyBits(benchmark::State& state) {
    const card_bitmap target(state.range(0));
    const card_bitmap source(state.range(0));
    RECTL rect{0, 0, card_width, card_height};
    POINTL origin{0, 0};
    per_pixel(state, static_cast<double>(card_width) * card_height, [&] {
        return EngCopyBits(target.so(), source.so(), nullptr, nullptr, &rect, &origin);
    });
}

BENCHMARK(BM_BitBltSrcCopy)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_BitBltSrcCopyShifted)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_BitBltPatCopy)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_BitBltRopB8)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_CopyBits)->Arg(24)->Arg(1)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
