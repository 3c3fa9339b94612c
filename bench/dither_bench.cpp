// The program's own dithering of a full-card photograph (648 x 1027 gray levels): each method
// alone, and the whole way from a decoded photo to the card's dots (resampling, tones and error
// diffusion), in milliseconds a card.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "images/dithering/dithered_image.h"

namespace {

using namespace kt739::tools;

constexpr LONG card_width = 648;
constexpr LONG card_height = 1027;

// Smooth shading with grain, as a portrait's skin and backdrop are.
std::uint8_t photo_level(LONG x, LONG y, std::mt19937& rng) {
    std::uniform_int_distribution<int> grain(-8, 8);
    const double shade = 128 + 90 * std::sin(x / 41.0) * std::cos(y / 57.0) + (x - y) / 12.0;
    return std::uint8_t(std::clamp(shade + grain(rng), 0.0, 255.0));
}

std::vector<std::uint8_t> card_levels() {
    std::vector<std::uint8_t> levels(std::size_t(card_width) * card_height);
    std::mt19937 rng(739);
    for (LONG y = 0; y < card_height; ++y) {
        for (LONG x = 0; x < card_width; ++x) {
            levels[std::size_t(y) * card_width + std::size_t(x)] = photo_level(x, y, rng);
        }
    }
    return levels;
}

void BM_Dither(benchmark::State& state) {
    const auto method = static_cast<dither_method>(state.range(0));
    const std::vector<std::uint8_t> levels = card_levels();
    std::vector<std::uint8_t> dots(levels.size());
    for (auto _ : state) {
        dither(method, levels, card_width, card_height, {0, 0}, dots);
        benchmark::DoNotOptimize(dots.data());
    }
    state.counters["ns/pixel"] =
        benchmark::Counter(double(levels.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_Dither)
    ->ArgName("method")
    ->Arg(int(dither_method::diffusion))
    ->Arg(int(dither_method::ordered))
    ->Arg(int(dither_method::threshold))
    ->Unit(benchmark::kMillisecond);

// A 1200 x 1600 photo shrunk onto the whole card and diffused.
void BM_PhotoToCardDots(benchmark::State& state) {
    kt739::gdi::bitmap pixels = kt739::gdi::bitmap::rgb({1200, 1600}, BMF_24BPP);
    const auto view = pixels.view();
    std::mt19937 rng(739);
    for (LONG y = 0; y < view.height(); ++y) {
        BYTE* pixel = view.row(y);
        for (LONG x = 0; x < view.width(); ++x, pixel += 3) {
            pixel[0] = pixel[1] = pixel[2] = photo_level(x / 2, y / 2, rng);
        }
    }
    const decoded_image photo(std::move(pixels), false);
    const RECTL card{0, 0, card_width, card_height};
    const dithered_placement placement{{0, 0, 1200, 1600}, 0, card};
    for (auto _ : state) {
        const dithered_dots dots = dither_image(photo, placement, card, {});
        benchmark::DoNotOptimize(dots.dots.data());
    }
}
BENCHMARK(BM_PhotoToCardDots)->Unit(benchmark::kMillisecond);

} // namespace
