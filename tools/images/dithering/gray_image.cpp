// Taking an image's gray levels and resampling them by area, one axis after the other: a dot
// is the average of the pixels it covers, in the shares it covers them.
#include "images/dithering/gray_image.h"

#include <algorithm>

#include "images/dithering/level_rows.h"

namespace kt739::tools {
namespace {

// The resampling of an image at its own size, which picks pixels: the same bytes as the sums of
// whole weights would give, without them.
gray_image pick(const gray_image& image, const axis_map& across, const axis_map& down) {
    const std::vector<LONG> columns = sources(across);
    const std::size_t width = columns.size();
    const std::size_t height = down.taps.size();
    const bool alpha = !image.alpha.empty();
    gray_image out;
    out.width = LONG(width);
    out.height = LONG(height);
    out.gray.resize(width * height);
    out.alpha.resize(alpha ? out.gray.size() : 0);
    // Columns in order, as an upright image's are, are copied a row at a time.
    const bool in_order = consecutive(columns);
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t from = std::size_t(down.taps[y].source) * std::size_t(image.width);
        std::uint8_t* target = &out.gray[y * width];
        if (!alpha && in_order) {
            std::copy_n(&image.gray[from] + columns[0], width, target);
            continue;
        }
        pick_dots(&image.gray[from], alpha ? &image.alpha[from] : nullptr, columns, target,
                  alpha ? &out.alpha[y * width] : nullptr);
    }
    return out;
}

} // namespace

gray_image gray_of(const decoded_image& image, const RECTL& area, image_orientation turn,
                   std::optional<std::uint32_t> key) {
    const LONG area_width = area.right - area.left;
    const LONG area_height = area.bottom - area.top;
    gray_image out;
    out.width = swaps_axes(turn) ? area_height : area_width;
    out.height = swaps_axes(turn) ? area_width : area_height;
    const std::size_t count = std::size_t(out.width) * std::size_t(out.height);
    out.gray.resize(count);
    const bool clear_pixels = image.has_alpha || key;
    if (clear_pixels) {
        out.alpha.resize(count);
    }
    // An upright image's pixels are read along its rows; turned ones point by point.
    if (turn == image_orientation::upright) {
        for (LONG y = 0; y < out.height; ++y) {
            const std::size_t at = std::size_t(y) * std::size_t(out.width);
            gray_of_row(image, area.top + y, area.left, out.width, key, &out.gray[at],
                        clear_pixels ? &out.alpha[at] : nullptr);
        }
        return out;
    }
    const engine::bitmap_view view = image.pixels().view();
    const std::size_t bytes = image.has_alpha ? 4 : 3;
    std::size_t at = 0;
    for (LONG y = 0; y < out.height; ++y) {
        for (LONG x = 0; x < out.width; ++x, ++at) {
            const POINTL p = stored_point(turn, x, y, area_width, area_height);
            const BYTE* pixel = view.row(area.top + p.y) + std::size_t(area.left + p.x) * bytes;
            out.gray[at] = gray_level(pixel);
            if (image.has_alpha) {
                out.alpha[at] = pixel[3];
            } else if (key) {
                const bool keyed = std::uint32_t(pixel[0] | pixel[1] << 8 | pixel[2] << 16) == *key;
                out.alpha[at] = keyed ? 0 : 255;
                out.gray[at] = keyed ? 0 : out.gray[at];
            }
        }
    }
    return out;
}

gray_image resample(const gray_image& image, SIZEL size, const RECTL& window) {
    const axis_map across = map_axis(image.width, size.cx, window.left, window.right);
    const axis_map down = map_axis(image.height, size.cy, window.top, window.bottom);
    if (one_to_one(across) && one_to_one(down)) {
        return pick(image, across, down);
    }
    const bool alpha = !image.alpha.empty();
    const std::size_t width = std::size_t(window.right - window.left);
    const std::size_t rows = std::size_t(down.highest - down.lowest + 1);
    // The source rows used, each resampled across first.
    uninitialized_vector<float> gray_rows(rows * width);
    uninitialized_vector<float> alpha_rows(alpha ? rows * width : 0);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t from = (std::size_t(down.lowest) + r) * std::size_t(image.width);
        across_row(&image.gray[from], alpha ? &image.alpha[from] : nullptr, 0, across,
                   &gray_rows[r * width], alpha ? &alpha_rows[r * width] : nullptr);
    }
    gray_image out;
    out.width = LONG(width);
    out.height = window.bottom - window.top;
    out.gray.resize(width * std::size_t(out.height));
    out.alpha.resize(alpha ? out.gray.size() : 0);
    std::vector<float> g(width), a(alpha ? width : 0);
    for (std::size_t y = 0; y < std::size_t(out.height); ++y) {
        std::fill(g.begin(), g.end(), 0.0f);
        std::fill(a.begin(), a.end(), 0.0f);
        for (std::size_t t = down.first[y]; t < down.first[y + 1]; ++t) {
            const axis_map::tap& tap = down.taps[t];
            const std::size_t r = std::size_t(tap.source - down.lowest) * width;
            add_down(tap.weight, &gray_rows[r], alpha ? &alpha_rows[r] : nullptr, width, g.data(),
                     a.data());
        }
        finish_row(g.data(), alpha ? a.data() : nullptr, width, &out.gray[y * width],
                   alpha ? &out.alpha[y * width] : nullptr);
    }
    return out;
}

} // namespace kt739::tools
