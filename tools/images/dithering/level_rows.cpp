// The row steps of taking levels from an image's pixels and resampling them by area.
#include "images/dithering/level_rows.h"

#include <algorithm>
#include <cmath>

#include "output/row_kernels.h"
#include "output/vector_level.h"

namespace kt739::tools {
namespace {

// The driver's row loop, vectorised where the processor allows.
const RowKernels& row_kernels() {
    static const RowKernels kernels = RowKernelsOf(DetectVectorLevel());
    return kernels;
}

// Rounded half away from zero as lround does, without its call: a float and a half add exactly
// in double, and the sum of one from 0 to 255 truncates to its floor.
std::uint8_t to_byte(float value) {
    return std::uint8_t(std::clamp(double(value), 0.0, 255.0) + 0.5);
}

// The gray of a pixel weighted by its coverage, as its colour's own.
std::uint8_t own_level(std::uint8_t gray, std::uint8_t coverage) {
    return coverage == 0 ? 255 : to_byte(std::min(255.0f, float(gray) * 255 / float(coverage)));
}

} // namespace

std::uint8_t gray_level(const BYTE* pixel) {
    return std::uint8_t((5 * pixel[0] + 9 * pixel[1] + 2 * pixel[2]) >> 4);
}

void gray_of_row(const decoded_image& image, LONG y, LONG left, LONG count,
                 std::optional<std::uint32_t> key, std::uint8_t* gray, std::uint8_t* alpha) {
    const std::size_t bytes = image.has_alpha ? 4 : 3;
    const BYTE* pixel = image.row(y) + std::size_t(left) * bytes;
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

bool one_to_one(const axis_map& map) {
    for (std::size_t i = 0; i + 1 < map.first.size(); ++i) {
        if (map.first[i + 1] - map.first[i] != 1 || map.taps[map.first[i]].weight != 1.0f) {
            return false;
        }
    }
    return true;
}

std::vector<LONG> sources(const axis_map& map) {
    std::vector<LONG> out;
    out.reserve(map.taps.size());
    for (const axis_map::tap& tap : map.taps) {
        out.push_back(tap.source);
    }
    return out;
}

bool consecutive(const std::vector<LONG>& sources) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] != sources[0] + LONG(i)) {
            return false;
        }
    }
    return true;
}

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

void across_row(const std::uint8_t* gray, const std::uint8_t* coverage, LONG first,
                const axis_map& across, float* g, float* a) {
    const std::size_t width = across.first.size() - 1;
    // Opaque rows, the most common, without a test of coverage for each tap.
    if (coverage == nullptr) {
        for (std::size_t i = 0; i < width; ++i) {
            float sum = 0;
            for (std::size_t t = across.first[i]; t < across.first[i + 1]; ++t) {
                sum += across.taps[t].weight * gray[across.taps[t].source - first];
            }
            g[i] = sum;
        }
        return;
    }
    for (std::size_t i = 0; i < width; ++i) {
        float gs = 0, as = 0;
        for (std::size_t t = across.first[i]; t < across.first[i + 1]; ++t) {
            const axis_map::tap& tap = across.taps[t];
            gs += tap.weight * gray[tap.source - first];
            as += tap.weight * coverage[tap.source - first];
        }
        g[i] = gs;
        a[i] = as;
    }
}

void add_down(float weight, const float* row_gray, const float* row_alpha, std::size_t width,
              float* g, float* a) {
    for (std::size_t i = 0; i < width; ++i) {
        g[i] += weight * row_gray[i];
    }
    if (row_alpha != nullptr) {
        for (std::size_t i = 0; i < width; ++i) {
            a[i] += weight * row_alpha[i];
        }
    }
}

void finish_row(const float* g, const float* a, std::size_t width, std::uint8_t* gray,
                std::uint8_t* alpha) {
    for (std::size_t i = 0; i < width; ++i) {
        if (a == nullptr) {
            gray[i] = to_byte(g[i]);
            continue;
        }
        const std::uint8_t coverage = to_byte(a[i]);
        alpha[i] = coverage;
        // A wholly clear dot is white, which prints nothing if it shows at all.
        gray[i] = coverage == 0 ? 255 : to_byte(std::min(255.0f, g[i] * 255 / a[i]));
    }
}

} // namespace kt739::tools
