// How one axis of a stretch maps target pixels onto source pixels: the nearest source pixel of
// each target pixel's centre, the source area each target pixel covers, and the source pixels
// whose centres fall in it, all exactly in integers.
#pragma once

#include <cstdint>
#include <optional>

#include "host/win32_types.h"

namespace kt739::engine {

// The source pixels one target pixel covers along an axis, with their coverage: pixel first
// (and last, when they differ) partly, the ones between fully. Coverages are integers in a
// unit that makes them exact; total is their sum.
struct axis_footprint {
    LONG first = 0;
    LONG last = 0;
    double first_weight = 0;
    double inner_weight = 0;
    double last_weight = 0;
    double total = 0;
};

// Source pixels begin .. end - 1.
struct axis_run {
    LONG begin = 0;
    LONG end = 0;
};

// One axis of a stretch. The destination pixels d_lo .. d_hi - 1 (the ordered rectangle) show
// the source pixels s_lo .. s_hi - 1, mirrored when exactly one of the two rectangles is given
// right to left (or bottom to top). Target pixel t is drawn when the centre of its share of the
// source falls on a pixel of the source bitmap; drawn() gives those target pixels.
class stretch_axis {
  public:
    // Nothing when either rectangle is empty along the axis or no target pixel is drawn.
    // bitmap: the source bitmap's extent along the axis.
    static std::optional<stretch_axis> make(LONG dest_a, LONG dest_b, LONG source_a, LONG source_b,
                                            LONG bitmap);

    // The target pixels drawn: lo .. hi - 1.
    axis_run drawn() const { return drawn_; }
    // The source pixels of the bitmap the rectangle reaches.
    axis_run source_inside() const { return {c_lo_, c_hi_}; }
    // The ordered source rectangle's first pixel.
    LONG source_lo() const { return s_lo_; }
    bool shrinks() const { return sw_ > dw_; }
    // Each target pixel shows one source pixel, in the same order: nearest(t) is t plus a
    // constant.
    bool one_to_one() const { return sw_ == dw_ && !mirrored_; }

    // For a drawn target pixel t: the source pixel under its centre.
    LONG nearest(LONG t) const;
    // The source area it covers, cut to the bitmap.
    axis_footprint footprint(LONG t) const;
    // The source pixels whose centres fall in that area, cut to the bitmap; never empty, and
    // holding nearest(t). When the axis enlarges, just nearest(t).
    axis_run owned(LONG t) const;

  private:
    // The target pixel's position counted from the source's first pixel: 0 at the end that
    // shows s_lo.
    std::uint64_t step_of(LONG t) const {
        return static_cast<std::uint64_t>(mirrored_ ? std::int64_t{d_hi_} - 1 - t
                                                    : std::int64_t{t} - d_lo_);
    }

    LONG d_lo_ = 0;
    LONG d_hi_ = 0;
    LONG s_lo_ = 0;
    LONG c_lo_ = 0;
    LONG c_hi_ = 0;
    bool mirrored_ = false;
    std::uint64_t sw_ = 0; // source width
    std::uint64_t dw_ = 0; // destination width
    std::uint64_t sr_ = 0; // both divided by their greatest common divisor
    std::uint64_t dr_ = 0;
    axis_run drawn_;
};

} // namespace kt739::engine
