// The engine's bit-block transfers on a card-sized surface (648 x 1027) at 24 and 1 bits per
// pixel: EngBitBlt SRCCOPY, PATCOPY and a general ROP, and EngCopyBits, also of one-bit dots, in
// nanoseconds per pixel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench_support.h"

namespace {

using namespace kt739::bench;

// A locked engine bitmap of the card's size, its bits seeded random.
class card_bitmap : public locked_bitmap {
  public:
    explicit card_bitmap(std::int64_t bits) : locked_bitmap(bits) {
        std::mt19937 rng(648);
        BYTE* first = static_cast<BYTE*>(so()->pvBits);
        for (ULONG i = 0; i < so()->cjBits; ++i) {
            first[i] = static_cast<BYTE>(rng());
        }
    }
};

// Times each call and reports ns_per_pixel, the time of one call over the pixels it draws.
template <class Call> void per_pixel(benchmark::State& state, double pixels, Call&& call) {
    const double seconds = timed_seconds(state, call);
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

// One-bit dots copied onto an eight- or 24-bit card: what the driver's plain copy of a
// dithered image hands the engine.
void BM_CopyBitsDots(benchmark::State& state) {
    const card_bitmap target(state.range(0));
    const card_bitmap dots(1);
    RECTL rect{0, 0, card_width, card_height};
    POINTL origin{0, 0};
    per_pixel(state, static_cast<double>(card_width) * card_height, [&] {
        return EngCopyBits(target.so(), dots.so(), nullptr, nullptr, &rect, &origin);
    });
}

BENCHMARK(BM_BitBltSrcCopy)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_BitBltSrcCopyShifted)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_BitBltPatCopy)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_BitBltRopB8)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_CopyBits)->Arg(24)->Arg(1)->UseManualTime();
BENCHMARK(BM_CopyBitsDots)->Arg(24)->Arg(8)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
