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
// own size.
bool one_to_one(const axis_map& map) {
    for (std::size_t i = 0; i + 1 < map.first.size(); ++i) {
        if (map.first[i + 1] - map.first[i] != 1 || map.taps[map.first[i]].weight != 1.0f) {
            return false;
        }
    }
    return true;
}

// The resampling of an image at its own size, which picks pixels: the same bytes as the sums of
// whole weights would give, without them.
gray_image pick(const gray_image& image, const axis_map& across, const axis_map& down) {
    const std::size_t width = across.taps.size();
    const std::size_t height = down.taps.size();
    const bool alpha = !image.alpha.empty();
    gray_image out;
    out.width = LONG(width);
    out.height = LONG(height);
    out.gray.resize(width * height);
    out.alpha.resize(alpha ? out.gray.size() : 0);
    // Columns in order, as an upright image's are, are copied a row at a time.
    bool in_order = true;
    for (std::size_t i = 0; i < width; ++i) {
        in_order = in_order && across.taps[i].source == across.taps[0].source + LONG(i);
    }
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t from = std::size_t(down.taps[y].source) * std::size_t(image.width);
        const std::uint8_t* gray = &image.gray[from];
        std::uint8_t* target = &out.gray[y * width];
        if (!alpha && in_order) {
            std::copy_n(gray + across.taps[0].source, width, target);
            continue;
        }
        if (!alpha) {
            for (std::size_t i = 0; i < width; ++i) {
                target[i] = gray[across.taps[i].source];
            }
            continue;
        }
        const std::uint8_t* coverage = &image.alpha[from];
        for (std::size_t i = 0; i < width; ++i) {
            const LONG s = across.taps[i].source;
            out.alpha[y * width + i] = coverage[s];
            target[i] = coverage[s] == 0
                            ? 255
                            : to_byte(std::min(255.0f, float(gray[s]) * 255 / float(coverage[s])));
        }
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
    const std::size_t bytes = image.has_alpha ? 4 : 3;
    // An upright opaque image: its rows' levels alone, by the driver's own row loop, vectorised
    // where the processor allows, each row as soon as it is decoded.
    if (turn == image_orientation::upright && !clear_pixels) {
        const RowKernels kernels = RowKernelsOf(DetectVectorLevel());
        for (LONG y = 0; y < out.height; ++y) {
            kernels.GrayOfPixels(image.row(area.top + y) + std::size_t(area.left) * bytes,
                                 out.width, &out.gray[std::size_t(y) * std::size_t(out.width)]);
        }
        return out;
    }
    const engine::bitmap_view view = image.pixels().view();
    std::size_t at = 0;
    // An upright image's pixels are read along its rows; turned ones point by point.
    const bool upright = turn == image_orientation::upright;
    for (LONG y = 0; y < out.height; ++y) {
        const BYTE* row = view.row(area.top + y) + std::size_t(area.left) * bytes;
        for (LONG x = 0; x < out.width; ++x, ++at) {
            const POINTL p =
                upright ? POINTL{x, y} : stored_point(turn, x, y, area_width, area_height);
            const BYTE* pixel =
                upright ? row + std::size_t(x) * bytes
                        : view.row(area.top + p.y) + std::size_t(area.left + p.x) * bytes;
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

} // namespace kt739::tools
