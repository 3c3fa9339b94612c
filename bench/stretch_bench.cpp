// HALFTONE stretching of a photo-like 24-bit image (1200 x 1900) onto a card-sized target
// (648 x 1027) at 1 and 8 bits per pixel, the same image turned a quarter onto the card through
// EngPlgBlt, and a card of one-bit dots at its own size; each reports ms_per_card.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "bench_support.h"

namespace {

using namespace kt739::bench;

constexpr LONG photo_width = 1200;
constexpr LONG photo_height = 1900;

// Smooth colour fields with a soft-edged disc and a little grain, like a photograph.
void paint_photo(const locked_bitmap& image) {
    std::mt19937 rng(1900);
    std::uniform_int_distribution<int> grain(-6, 6);
    BYTE* scan0 = static_cast<BYTE*>(image.so()->pvScan0);
    for (LONG y = 0; y < photo_height; ++y) {
        BYTE* row = scan0 + static_cast<std::ptrdiff_t>(y) * image.so()->lDelta;
        for (LONG x = 0; x < photo_width; ++x) {
            const double disc = std::hypot(x - 600.0, y - 800.0) < 420 ? 60 : 0;
            const double channels[] = {
                120 + 90 * std::sin(x / 97.0) * std::cos(y / 131.0) + disc,
                110 + 80 * std::cos(x / 151.0 + y / 211.0),
                100 + 70 * std::sin((x + y) / 173.0) - disc / 2,
            };
            for (int c = 0; c < 3; ++c) {
                const int v = static_cast<int>(channels[c]) + grain(rng);
                row[x * 3 + c] = static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
}

const locked_bitmap& photo() {
    static const locked_bitmap image(photo_width, photo_height, 24);
    static const bool painted = (paint_photo(image), true);
    static_cast<void>(painted);
    return image;
}

// Times each call and reports ms_per_card, the time of one call.
template <class Call> void per_card(benchmark::State& state, Call&& call) {
    const double seconds = timed_seconds(state, call);
    state.counters["ms_per_card"] = seconds * 1e3 / static_cast<double>(state.iterations());
}

void BM_HalftoneStretchPhotoOntoCard(benchmark::State& state) {
    const locked_bitmap& source = photo();
    const locked_bitmap card(card_width, card_height, state.range(0));
    RECTL dest{0, 0, card_width, card_height};
    RECTL src{0, 0, photo_width, photo_height};
    POINTL origin{0, 0};
    per_card(state, [&] {
        return EngStretchBlt(card.so(), source.so(), nullptr, nullptr, nullptr, nullptr, &origin,
                             &dest, &src, nullptr, HALFTONE);
    });
}

void BM_HalftonePlgBltPhotoTurnedOntoCard(benchmark::State& state) {
    const locked_bitmap& source = photo();
    const locked_bitmap card(card_width, card_height, state.range(0));
    // The photo's top edge runs down the card's right side.
    POINTFIX points[3] = {{card_width * 16, 0}, {card_width * 16, card_height * 16}, {0, 0}};
    RECTL src{0, 0, photo_width, photo_height};
    per_card(state, [&] {
        return EngPlgBlt(card.so(), source.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                         points, &src, nullptr, HALFTONE);
    });
}

BENCHMARK(BM_HalftoneStretchPhotoOntoCard)
    ->Arg(1)
    ->Arg(8)
    ->Arg(24)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// A card of dithered dots, one bit a pixel, drawn at its own size: what a program that dithers
// its photo hands the driver.
void BM_HalftoneCopyDotsOntoCard(benchmark::State& state) {
    const locked_bitmap dots(1);
    std::mt19937 rng(1027);
    BYTE* scan0 = static_cast<BYTE*>(dots.so()->pvScan0);
    for (LONG i = 0; i < card_height * dots.so()->lDelta; ++i) {
        scan0[i] = static_cast<BYTE>(rng());
    }
    const locked_bitmap card(state.range(0));
    RECTL whole{0, 0, card_width, card_height};
    POINTL origin{0, 0};
    per_card(state, [&] {
        return EngStretchBlt(card.so(), dots.so(), nullptr, nullptr, nullptr, nullptr, &origin,
                             &whole, &whole, nullptr, HALFTONE);
    });
}

BENCHMARK(BM_HalftoneCopyDotsOntoCard)
    ->Arg(1)
    ->Arg(8)
    ->Arg(24)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalftonePlgBltPhotoTurnedOntoCard)
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
