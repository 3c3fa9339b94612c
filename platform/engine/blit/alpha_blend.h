// Alpha blending's per-channel arithmetic, and the nearest-sample stretching that alpha and
// transparent blits share.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/palette.h"
#include "host/win32_types.h"

namespace kt739::engine {

// One channel of source over destination: s * k / 255 + d * (1 - a * k / 255 / 255), rounded
// to the nearest level. s is the source channel (premultiplied by a when the source carries
// its own alpha), a the source pixel's alpha (255 without per-pixel alpha), k the constant
// alpha, d the destination channel. The divisor 255 * 255 is odd, so no result lies exactly
// between two levels. A source channel above its alpha (not premultiplied) can exceed 255; it
// saturates.
constexpr ULONG blend_channel(ULONG s, ULONG a, ULONG k, ULONG d) {
    constexpr ULONG full = 255 * 255;
    const ULONG weighted = s * k * 255 + d * (full - a * k);
    return std::min<ULONG>((weighted + full / 2) / full, 255);
}

// The same for the three channels of RGB colours 0x00BBGGRR.
constexpr ULONG blend_colour(ULONG source, ULONG a, ULONG k, ULONG dest) {
    return make_rgb(blend_channel(red_of(source), a, k, red_of(dest)),
                    blend_channel(green_of(source), a, k, green_of(dest)),
                    blend_channel(blue_of(source), a, k, blue_of(dest)));
}

// Which source pixel each target pixel of a span takes when a span of source pixels is drawn
// onto a span of target pixels of another length: the one under the target pixel's centre.
// At equal lengths every pixel takes its own counterpart.
class nearest_axis {
  public:
    // Target pixels target_from .. target_to - 1 from source pixels source_from .. source_to - 1
    // (both ordered and not empty). Mirrored: the first target pixel takes the last source one.
    constexpr nearest_axis(LONG target_from, LONG target_to, LONG source_from, LONG source_to,
                           bool mirrored)
        : target_from_(target_from),
          target_length_(std::uint64_t(std::int64_t{target_to} - target_from)),
          source_from_(source_from),
          source_length_(std::uint64_t(std::int64_t{source_to} - source_from)),
          mirrored_(mirrored) {}

    // The source coordinate for target coordinate t, target_from <= t < target_to. Pixel i's
    // centre i + 1/2 lands at (i + 1/2) * source / target; the product stays below 2^64, since
    // the target span is shorter than 2^32 pixels and the source span than 2^31.
    constexpr LONG source_of(LONG t) const {
        const std::uint64_t i = std::uint64_t(std::int64_t{t} - target_from_);
        std::uint64_t j = (2 * i + 1) * source_length_ / (2 * target_length_);
        if (mirrored_) {
            j = source_length_ - 1 - j;
        }
        return static_cast<LONG>(source_from_ + static_cast<std::int64_t>(j));
    }

  private:
    LONG target_from_;
    std::uint64_t target_length_;
    LONG source_from_;
    std::uint64_t source_length_;
    bool mirrored_;
};

} // namespace kt739::engine
