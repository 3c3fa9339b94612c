// Tone tables: the person's adjustment and the dot gain curve, each entry its formula.
#include "images/dithering/image_tone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/command_error.h"

namespace kt739::tools {
namespace {

std::uint8_t to_level(double white_share) {
    return std::uint8_t(std::lround(std::clamp(white_share, 0.0, 1.0) * 255));
}

// Contrast spreads levels about mid-gray, which it leaves in place, before brightness shifts them.
// The clamp comes before the power because a negative base with a fractional exponent gives NaN.
// With neutral contrast and brightness, gamma 2 lifts 0.25 to 0.5. Gamma must not be zero.
double adjusted(const tone_adjustment& a, double white_share) {
    const double spread = (white_share - 0.5) * (1 + a.contrast) + 0.5 + a.brightness;
    return std::pow(std::clamp(spread, 0.0, 1.0), 1 / a.gamma);
}

} // namespace

double printed_darkness(double coverage) {
    return coverage + 4 * dot_gain * coverage * (1 - coverage);
}

// Inverts printed_darkness, so dot_gain must not be zero, which would divide by zero here.
double dot_coverage(double darkness) {
    // The smaller root of 4 g c^2 - (1 + 4 g) c + darkness = 0, the one from 0 to 1.
    const double b = 1 + 4 * dot_gain;
    return (b - std::sqrt(b * b - 16 * dot_gain * darkness)) / (8 * dot_gain);
}

tone_table adjustment_table(const tone_adjustment& adjustment) {
    tone_table table{};
    for (int level = 0; level < 256; ++level) {
        table[std::size_t(level)] = to_level(adjusted(adjustment, level / 255.0));
    }
    return table;
}

tone_table dithering_table(const tone_adjustment& adjustment) {
    tone_table table{};
    for (int level = 0; level < 256; ++level) {
        // The adjustment gives the darkness wanted on paper; the table then holds the lighter
        // level whose dots grow to it.
        const double darkness = 1 - adjusted(adjustment, level / 255.0);
        table[std::size_t(level)] = to_level(1 - dot_coverage(darkness));
    }
    return table;
}

decoded_image toned_copy(const decoded_image& image, const tone_table& table,
                         const std::string& name) {
    const engine::bitmap_view from = image.pixels().view();
    // Only the allocation's failure is turned into an input error naming the image.
    gdi::bitmap toned = [&] {
        try {
            return gdi::bitmap::rgb(from.size(), image.has_alpha ? BMF_32BPP : BMF_24BPP);
        } catch (const gdi::gdi_error&) {
            throw input_error(name + ": no memory for the image's adjusted copy");
        }
    }();
    const engine::bitmap_view to = toned.view();
    const std::size_t bytes = image.has_alpha ? 4 : 3;
    for (LONG y = 0; y < from.height(); ++y) {
        const BYTE* in = from.row(y);
        BYTE* pixel = to.row(y);
        for (LONG x = 0; x < from.width(); ++x, in += bytes, pixel += bytes) {
            if (!image.has_alpha) {
                for (int c = 0; c < 3; ++c) {
                    pixel[c] = table[in[c]];
                }
                continue;
            }
            const unsigned alpha = in[3];
            for (int c = 0; c < 3; ++c) {
                // Colours are stored multiplied by alpha, so the table needs them divided out: 64
                // at alpha 128 looks up 127. The minimum keeps a colour above its alpha inside the
                // table's 256 entries.
                const unsigned colour = alpha == 0 ? 0 : std::min(255u, in[c] * 255 / alpha);
                // Multiplied back with rounding, the result cannot exceed alpha.
                pixel[c] = BYTE((table[colour] * alpha + 127) / 255);
            }
            pixel[3] = BYTE(alpha);
        }
    }
    return decoded_image(std::move(toned), image.has_alpha);
}

} // namespace kt739::tools
