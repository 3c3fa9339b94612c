// The dithering methods over rows and blocks of gray levels.
#include "images/dithering/image_dither.h"

#include <array>
#include <vector>

namespace kt739::tools {
namespace {

// Stucki's error diffusion: a pixel's error goes to the twelve nearest pixels not yet done,
// in 42nds: 8 and 4 ahead on its row; 2 4 8 4 2 and 1 2 4 2 1 on the two rows below. Errors
// are kept in 256ths of a level; each row's buffer has two pixels to spare at either end.
constexpr int error_bits = 8;
// A 42nd in 16 bits: multiplying and shifting is quicker than dividing, on the one path through
// the row that cannot overlap from pixel to pixel.
constexpr int forty_second = (1 << 16) / 42;
constexpr int white_scaled = (255 << error_bits) * forty_second;
constexpr int spare = 2;

// One row, walked by `step` (1 left to right, -1 right to left): the spreading mirrors with it.
// The shares for the pixels ahead and for the rows below are carried along and each column
// written once, rather than twelve writes a pixel. The row below takes twice what the one after
// it takes, so one set of sums serves both. No pixel done before this row reaches two rows
// below it, so that row's errors are set here rather than added to, every column of it once.
template <int step>
void diffuse_row(const tone_table& tone, const std::uint8_t* levels, std::uint8_t* dots, LONG width,
                 const int* here, int* next, int* after) {
    LONG x = step > 0 ? 0 : width - 1;
    // The shares of the last two pixels, which the current one takes 8 and 4 of.
    int share = 0, earlier = 0;
    // Weighted 1 2 4 2 1 from the pixels done, for the columns from two behind the current
    // pixel to one ahead of it.
    int behind2 = 0, behind1 = 0, under = 0, ahead1 = 0;
    for (LONG i = 0; i < width; ++i, x += step) {
        // The last share comes last: all else, the level's tone too, is known a pixel early.
        const int known = (int(tone[levels[x]]) << error_bits) + here[x] + 4 * earlier;
        const int value = known + 8 * share;
        // Without a branch, since which way a pixel goes cannot be foreseen, and with the
        // multiplication begun before the pixel's way is known.
        const int scaled = value * forty_second;
        // All ones where the pixel stays white: no longer to work out than the product.
        const int white = ((128 << error_bits) - 1 - value) >> 31;
        dots[x] = std::uint8_t(white + 1);
        earlier = share;
        share = (scaled - (white & white_scaled)) >> 16;
        // Column x - 2 step is reached by no later pixel.
        const int done = behind2 + share;
        next[x - 2 * step] += 2 * done;
        after[x - 2 * step] = done;
        behind2 = behind1 + 2 * share;
        behind1 = under + 4 * share;
        under = ahead1 + 2 * share;
        ahead1 = share;
    }
    const int rest[] = {behind2, behind1, under, ahead1};
    for (int k = 0; k < 4; ++k) {
        next[x + (k - 2) * step] += 2 * rest[k];
        after[x + (k - 2) * step] = rest[k];
    }
}

// The 8 x 8 Bayer matrix: each doubling places the next levels as far from the last as it can.
constexpr std::array<std::array<std::uint8_t, 8>, 8> bayer_matrix() {
    std::array<std::array<std::uint8_t, 8>, 8> m{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int value = 0;
            for (int bit = 0; bit < 3; ++bit) {
                const int bx = (x >> bit) & 1;
                const int by = (y >> bit) & 1;
                value = value << 2 | (bx ^ by) << 1 | by;
            }
            m[std::size_t(y)][std::size_t(x)] = std::uint8_t(value);
        }
    }
    return m;
}
constexpr auto bayer = bayer_matrix();

void order_row(const tone_table& tone, const std::uint8_t* levels, LONG width, LONG left,
               const std::array<std::uint8_t, 8>& matrix_row, std::uint8_t* dots) {
    for (LONG x = 0; x < width; ++x) {
        // Thresholds 2, 6 .. 254 midway between the 65 shares of dots the matrix can give.
        dots[x] = tone[levels[x]] < matrix_row[std::size_t((left + x) & 7)] * 4 + 2 ? 1 : 0;
    }
}

void threshold_row(const tone_table& tone, const std::uint8_t* levels, LONG width,
                   std::uint8_t* dots) {
    for (LONG x = 0; x < width; ++x) {
        dots[x] = tone[levels[x]] < 128 ? 1 : 0;
    }
}

constexpr tone_table unchanged_tones() {
    tone_table table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = std::uint8_t(i);
    }
    return table;
}

std::size_t error_stride(LONG width) {
    return std::size_t(width) + 2 * spare;
}

} // namespace

const std::map<std::string, dither_method>& dither_methods() {
    static const std::map<std::string, dither_method> names{{"diffusion", dither_method::diffusion},
                                                            {"ordered", dither_method::ordered},
                                                            {"threshold", dither_method::threshold},
                                                            {"printer", dither_method::printer}};
    return names;
}

row_dither::row_dither(dither_method method, const tone_table& tone, LONG width, POINTL origin)
    : method_(method), tone_(tone), width_(width), origin_(origin),
      errors_(method == dither_method::diffusion ? 3 * error_stride(width) : 0, 0) {}

void row_dither::next_row(const std::uint8_t* levels, std::uint8_t* dots) {
    const LONG y = row_++;
    switch (method_) {
    case dither_method::diffusion: {
        // Serpentine: rows alternate direction, so the errors do not pile up into diagonal
        // worms. The three rows of errors take turns: this row's becomes the one after next.
        const std::size_t stride = error_stride(width_);
        int* const rows = errors_.data() + spare;
        const int* here = rows + std::size_t(y % 3) * stride;
        int* next = rows + std::size_t((y + 1) % 3) * stride;
        int* after = rows + std::size_t((y + 2) % 3) * stride;
        if ((y & 1) == 0) {
            diffuse_row<1>(tone_, levels, dots, width_, here, next, after);
        } else {
            diffuse_row<-1>(tone_, levels, dots, width_, here, next, after);
        }
        return;
    }
    case dither_method::ordered:
        order_row(tone_, levels, width_, origin_.x, bayer[std::size_t((origin_.y + y) & 7)], dots);
        return;
    case dither_method::threshold:
    case dither_method::printer:
        threshold_row(tone_, levels, width_, dots);
        return;
    }
}

void dither(dither_method method, std::span<const std::uint8_t> levels, LONG width, LONG height,
            POINTL origin, std::span<std::uint8_t> dots) {
    row_dither rows(method, unchanged_tones(), width, origin);
    for (LONG y = 0; y < height; ++y) {
        const std::size_t at = std::size_t(y) * std::size_t(width);
        rows.next_row(levels.data() + at, dots.data() + at);
    }
}

} // namespace kt739::tools
