// Taking an image's gray levels and resampling them by area, one axis after the other: a dot
// is the average of the pixels it covers, in the shares it covers them.
#include "images/gray_image.h"

#include <algorithm>
#include <cmath>

#include "output/row_kernels.h"
#include "output/vector_level.h"

namespace kt739::tools {
namespace {

// The driver's weights of the bytes red, green and blue, so a gray the program dithers is the
// gray the driver would have halftoned.
std::uint8_t gray_level(const BYTE* pixel) {
    return std::uint8_t((5 * pixel[0] + 9 * pixel[1] + 2 * pixel[2]) >> 4);
}

// Which source pixels make up each target pixel along one axis, and by how much.
struct axis_map {
    struct tap {
        LONG source;
        float weight;
    };
    std::vector<std::size_t> first; // taps of target pixel i: first[i] .. first[i + 1]
    std::vector<tap> taps;
    LONG lowest = 0;
    LONG highest = 0; // the source pixels used, lowest .. highest inclusive
};

axis_map map_axis(LONG source, LONG target, LONG from, LONG to) {
    axis_map map;
    map.lowest = source;
    const double scale = double(source) / double(target);
    const auto add = [&](LONG at, double weight) {
        at = std::clamp<LONG>(at, 0, source - 1);
        map.taps.push_back({at, float(weight)});
        map.lowest = std::min(map.lowest, at);
        map.highest = std::max(map.highest, at);
    };
    for (LONG i = from; i < to; ++i) {
        map.first.push_back(map.taps.size());
        // The source pixels the target pixel covers, the ones at its ends in part.
        const double start = i * scale;
        const double end = start + scale;
        for (LONG s = LONG(std::floor(start)); s < LONG(std::ceil(end)); ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(start, s);
            if (covered > 0) {
                add(s, covered / scale);
            }
        }
    }
    map.first.push_back(map.taps.size());
    return map;
}

std::uint8_t to_byte(float value) {
    return std::uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// Every target pixel along the axis is one source pixel, whole: the map of an image drawn at its
// own size, or enlarged by whole pixels.
bool one_to_one(const axis_map& map) {
    for (std::size_t i = 0; i + 1 < map.first.size(); ++i) {
        if (map.first[i + 1] - map.first[i] != 1 || map.taps[map.first[i]].weight != 1.0f) {
            return false;
        }
    }
    return true;
}

// The source pixel of each target pixel of a map that is one to one.
std::vector<LONG> sources(const axis_map& map) {
    std::vector<LONG> out;
    out.reserve(map.taps.size());
    for (const axis_map::tap& tap : map.taps) {
        out.push_back(tap.source);
    }
    return out;
}

// Whether the sources are one run of pixels in order, as an upright image's columns are.
bool consecutive(const std::vector<LONG>& sources) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] != sources[0] + LONG(i)) {
            return false;
        }
    }
    return true;
}

// The gray of a pixel weighted by its coverage, as its colour's own.
std::uint8_t own_level(std::uint8_t gray, std::uint8_t coverage) {
    return coverage == 0 ? 255 : to_byte(std::min(255.0f, float(gray) * 255 / float(coverage)));
}

// The pixels `columns` of a row of levels and coverage (null when opaque), one a dot.
void pick_dots(const std::uint8_t* gray, const std::uint8_t* coverage,
               const std::vector<LONG>& columns, std::uint8_t* out_gray, std::uint8_t* out_alpha) {
    if (coverage == nullptr) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            out_gray[i] = gray[columns[i]];
        }
        return;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const LONG s = columns[i];
        out_alpha[i] = coverage[s];
        out_gray[i] = own_level(gray[s], coverage[s]);
    }
}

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

// The driver's row loop, vectorised where the processor allows.
const RowKernels& row_kernels() {
    static const RowKernels kernels = RowKernelsOf(DetectVectorLevel());
    return kernels;
}

// The levels and coverage (as gray_of gives them) of `count` pixels of row `y` of the image
// from column `left`; `alpha` is written only when the image has alpha or a key.
void gray_of_row(const decoded_image& image, LONG y, LONG left, LONG count,
                 std::optional<std::uint32_t> key, std::uint8_t* gray, std::uint8_t* alpha) {
    const std::size_t bytes = image.has_alpha ? 4 : 3;
    const BYTE* pixel = image.pixels.view().row(y) + std::size_t(left) * bytes;
    // An opaque row's levels alone, by the driver's own loop.
    if (!image.has_alpha && !key) {
        row_kernels().GrayOfPixels(pixel, count, gray);
        return;
    }
    for (LONG x = 0; x < count; ++x, pixel += bytes) {
        gray[x] = gray_level(pixel);
        if (image.has_alpha) {
            alpha[x] = pixel[3];
            continue;
        }
        const bool keyed = std::uint32_t(pixel[0] | pixel[1] << 8 | pixel[2] << 16) == *key;
        alpha[x] = keyed ? 0 : 255;
        gray[x] = keyed ? 0 : gray[x];
    }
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
    const engine::bitmap_view view = image.pixels.view();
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
    std::vector<float> gray_rows(rows * width);
    std::vector<float> alpha_rows(alpha ? rows * width : 0);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t source_row = std::size_t(down.lowest) + r;
        const std::uint8_t* gray = &image.gray[source_row * std::size_t(image.width)];
        const std::uint8_t* coverage =
            alpha ? &image.alpha[source_row * std::size_t(image.width)] : nullptr;
        for (std::size_t i = 0; i < width; ++i) {
            float g = 0, a = 0;
            for (std::size_t t = across.first[i]; t < across.first[i + 1]; ++t) {
                const axis_map::tap& tap = across.taps[t];
                g += tap.weight * gray[tap.source];
                if (alpha) {
                    a += tap.weight * coverage[tap.source];
                }
            }
            gray_rows[r * width + i] = g;
            if (alpha) {
                alpha_rows[r * width + i] = a;
            }
        }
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
            for (std::size_t i = 0; i < width; ++i) {
                g[i] += tap.weight * gray_rows[r + i];
            }
            if (alpha) {
                for (std::size_t i = 0; i < width; ++i) {
                    a[i] += tap.weight * alpha_rows[r + i];
                }
            }
        }
        std::uint8_t* gray = &out.gray[y * width];
        for (std::size_t i = 0; i < width; ++i) {
            if (!alpha) {
                gray[i] = to_byte(g[i]);
                continue;
            }
            const std::uint8_t coverage = to_byte(a[i]);
            out.alpha[y * width + i] = coverage;
            // A wholly clear dot is white, which prints nothing if it shows at all.
            gray[i] = coverage == 0 ? 255 : to_byte(std::min(255.0f, g[i] * 255 / a[i]));
        }
    }
    return out;
}

window_levels::window_levels(const decoded_image& image, const RECTL& area, image_orientation turn,
                             std::optional<std::uint32_t> key, SIZEL size, const RECTL& window)
    : image_(image), area_(area), key_(key), window_(window), has_alpha_(image.has_alpha || key) {
    if (turn == image_orientation::upright) {
        const axis_map across =
            map_axis(area.right - area.left, size.cx, window.left, window.right);
        const axis_map down = map_axis(area.bottom - area.top, size.cy, window.top, window.bottom);
        streamed_ = one_to_one(across) && one_to_one(down);
        if (streamed_) {
            rows_ = sources(down);
            columns_ = sources(across);
            const LONG lowest = columns_.empty() ? 0 : across.lowest;
            const LONG highest = columns_.empty() ? -1 : across.highest;
            for (LONG& column : columns_) {
                column -= lowest;
            }
            first_column_ = area.left + lowest;
            direct_ = !has_alpha_ && consecutive(columns_);
            gray_.resize(columns_.size());
            alpha_.resize(has_alpha_ ? columns_.size() : 0);
            if (!direct_) {
                source_gray_.resize(std::size_t(highest - lowest + 1));
                source_alpha_.resize(has_alpha_ ? source_gray_.size() : 0);
            }
            return;
        }
    }
    whole_ = resample(gray_of(image, area, turn, key), size, window);
}

level_row window_levels::row(LONG y) {
    if (!streamed_) {
        const std::size_t at = std::size_t(y) * std::size_t(width());
        return {&whole_.gray[at], has_alpha_ ? &whole_.alpha[at] : nullptr};
    }
    if (rows_[std::size_t(y)] != picked_) {
        pick_row(rows_[std::size_t(y)]);
    }
    return {gray_.data(), has_alpha_ ? alpha_.data() : nullptr};
}

// Row `source` of the area, read from the image's pixels now, and the window's dots of it.
void window_levels::pick_row(LONG source) {
    picked_ = source;
    if (direct_) {
        gray_of_row(image_, area_.top + source, first_column_, width(), key_, gray_.data(),
                    nullptr);
        return;
    }
    std::uint8_t* coverage = has_alpha_ ? source_alpha_.data() : nullptr;
    gray_of_row(image_, area_.top + source, first_column_, LONG(source_gray_.size()), key_,
                source_gray_.data(), coverage);
    pick_dots(source_gray_.data(), coverage, columns_, gray_.data(), alpha_.data());
}

} // namespace kt739::tools
