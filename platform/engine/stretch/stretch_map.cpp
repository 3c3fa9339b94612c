// Axis mapping of stretches. Positions along the source are counted from the ordered source
// rectangle's first pixel in units of 1 / dr of a pixel, so target pixel i covers exactly
// i * sr .. (i + 1) * sr; with both widths below 2^32 every product fits 64 bits.
#include "engine/stretch/stretch_map.h"

#include <algorithm>
#include <numeric>

namespace kt739::engine {
namespace {

// floor((2i + 1) * num / (2 * den)): where the centre of step i of size num / den falls. i * num
// must fit 64 bits and den be below 2^32.
std::uint64_t centre_floor(std::uint64_t i, std::uint64_t num, std::uint64_t den) {
    const std::uint64_t a = i * num;
    // Whole steps (copies and whole-number reductions) need no division, which costs more
    // than the rest of a row's pixel here.
    if (den == 1) {
        return a + num / 2;
    }
    return a / den + (2 * (a % den) + num) / (2 * den);
}

// The least i in lo .. hi with at_least(i), or hi when there is none; at_least is monotone.
template <class Pred> std::uint64_t first_where(std::uint64_t lo, std::uint64_t hi, Pred at_least) {
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (at_least(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

} // namespace

std::optional<stretch_axis> stretch_axis::make(LONG dest_a, LONG dest_b, LONG source_a,
                                               LONG source_b, LONG bitmap) {
    stretch_axis axis;
    axis.d_lo_ = std::min(dest_a, dest_b);
    axis.d_hi_ = std::max(dest_a, dest_b);
    axis.s_lo_ = std::min(source_a, source_b);
    const LONG s_hi = std::max(source_a, source_b);
    axis.dw_ = static_cast<std::uint64_t>(std::int64_t{axis.d_hi_} - axis.d_lo_);
    axis.sw_ = static_cast<std::uint64_t>(std::int64_t{s_hi} - axis.s_lo_);
    axis.c_lo_ = std::max<LONG>(axis.s_lo_, 0);
    axis.c_hi_ = std::min(s_hi, bitmap);
    if (axis.dw_ == 0 || axis.sw_ == 0 || axis.c_lo_ >= axis.c_hi_) {
        return std::nullopt;
    }
    axis.mirrored_ = (dest_a > dest_b) != (source_a > source_b);
    const std::uint64_t common = std::gcd(axis.sw_, axis.dw_);
    axis.sr_ = axis.sw_ / common;
    axis.dr_ = axis.dw_ / common;

    // Steps whose centre sample lies inside the bitmap form one run, since samples only grow.
    const std::uint64_t k_lo = static_cast<std::uint64_t>(std::int64_t{axis.c_lo_} - axis.s_lo_);
    const std::uint64_t k_hi = static_cast<std::uint64_t>(std::int64_t{axis.c_hi_} - axis.s_lo_);
    auto sample = [&](std::uint64_t i) { return centre_floor(i, axis.sr_, axis.dr_); };
    const std::uint64_t i0 =
        first_where(0, axis.dw_, [&](std::uint64_t i) { return sample(i) >= k_lo; });
    const std::uint64_t i1 =
        first_where(0, axis.dw_, [&](std::uint64_t i) { return sample(i) >= k_hi; });
    if (i0 >= i1) {
        return std::nullopt;
    }
    // i0 < i1 <= dw, so both ends lie within the destination rectangle.
    const auto lo = static_cast<std::int64_t>(i0);
    const auto hi = static_cast<std::int64_t>(i1);
    axis.drawn_ =
        axis.mirrored_
            ? axis_run{static_cast<LONG>(axis.d_hi_ - hi), static_cast<LONG>(axis.d_hi_ - lo)}
            : axis_run{static_cast<LONG>(axis.d_lo_ + lo), static_cast<LONG>(axis.d_lo_ + hi)};
    return axis;
}

LONG stretch_axis::nearest(LONG t) const {
    return static_cast<LONG>(s_lo_ + static_cast<std::int64_t>(centre_floor(step_of(t), sr_, dr_)));
}

axis_footprint stretch_axis::footprint(LONG t) const {
    const std::uint64_t i = step_of(t);
    const std::uint64_t cut_lo = static_cast<std::uint64_t>(std::int64_t{c_lo_} - s_lo_) * dr_;
    const std::uint64_t cut_hi = static_cast<std::uint64_t>(std::int64_t{c_hi_} - s_lo_) * dr_;
    const std::uint64_t f0 = std::max(i * sr_, cut_lo);
    const std::uint64_t f1 = std::min(i * sr_ + sr_, cut_hi);
    const std::uint64_t first = dr_ == 1 ? f0 : f0 / dr_;
    const std::uint64_t last = dr_ == 1 ? f1 - 1 : (f1 - 1) / dr_;
    axis_footprint out;
    out.first = static_cast<LONG>(s_lo_ + static_cast<std::int64_t>(first));
    out.last = static_cast<LONG>(s_lo_ + static_cast<std::int64_t>(last));
    out.total = static_cast<double>(f1 - f0);
    if (first == last) {
        out.first_weight = out.total;
        return out;
    }
    out.first_weight = static_cast<double>((first + 1) * dr_ - f0);
    out.inner_weight = static_cast<double>(dr_);
    out.last_weight = static_cast<double>(f1 - last * dr_);
    return out;
}

axis_run stretch_axis::owned(LONG t) const {
    const LONG centre = nearest(t);
    if (!shrinks()) {
        return {centre, centre + 1};
    }
    // Source pixel j belongs to the target step its centre falls in.
    const std::uint64_t i = step_of(t);
    auto owner = [&](std::uint64_t j) { return centre_floor(j, dr_, sr_); };
    const std::uint64_t begin = first_where(0, sw_, [&](std::uint64_t j) { return owner(j) >= i; });
    const std::uint64_t end =
        first_where(begin, sw_, [&](std::uint64_t j) { return owner(j) >= i + 1; });
    const LONG lo = static_cast<LONG>(s_lo_ + static_cast<std::int64_t>(begin));
    const LONG hi = static_cast<LONG>(s_lo_ + static_cast<std::int64_t>(end));
    return {std::max(lo, c_lo_), std::min(hi, c_hi_)};
}

} // namespace kt739::engine
