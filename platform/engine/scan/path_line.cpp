// Cosmetic line stepping with exact integer arithmetic, and cosmetic line styles.
#include "engine/scan/path_line.h"

#include <algorithm>

#include "engine/int128.h"

namespace kt739::engine {
namespace {

using wide = int128;

// LA_ALTERNATE: one pixel on, one off.
constexpr FLOAT_LONG alternate_lengths[2] = {{.l = 1}, {.l = 1}};

// Widened before the negation, because the most negative LONG has no positive counterpart in its
// own type.
std::int64_t magnitude(LONG v) {
    return v < 0 ? -std::int64_t{v} : std::int64_t{v};
}

std::int64_t at_least_one(LONG v) {
    return v >= 1 ? v : 1;
}

// Whole pixels p with 16 p in [v, ...): the first at or after v, and the last at or before v.
std::int64_t first_pixel_from(std::int64_t v) {
    // Division truncates towards zero, so each sign is handled apart: 17 gives 32 / 16 = 2, and
    // -17 gives -(17 / 16) = -1, whose point -16 is the first at or after -17.
    return v >= 0 ? (v + 15) / 16 : -((-v) / 16);
}
std::int64_t last_pixel_to(std::int64_t v) {
    return v >= 0 ? v / 16 : -((-v + 15) / 16);
}

} // namespace

cosmetic_style cosmetic_style::of(const LINEATTRS& la, LONG x_step, LONG y_step, LONG denominator) {
    cosmetic_style style;
    if ((la.fl & LA_ALTERNATE) != 0) {
        style.lengths_ = alternate_lengths;
    } else if ((la.fl & LA_STYLED) != 0 && la.pstyle != nullptr && la.cstyle > 0) {
        // The span only refers to the caller's array, so that array must outlive the style and its
        // copies.
        style.lengths_ = std::span<const FLOAT_LONG>(la.pstyle, la.cstyle);
        style.start_gap_ = (la.fl & LA_STARTGAP) != 0;
        style.denominator_ = at_least_one(denominator);
        style.x_step_ = at_least_one(x_step);
        style.y_step_ = at_least_one(y_step);
    } else {
        return style;
    }
    wide units = 0;
    for (const FLOAT_LONG& length : style.lengths_) {
        units += magnitude(length.l);
    }
    // With an odd count, dash and gap swap on the second pass, so the pattern repeats only after
    // two: a single length of 3 is 3 on, 3 off, period 6 at denominator 1.
    const wide period = units * (style.lengths_.size() % 2 == 1 ? 2 : 1) * style.denominator_;
    // A style too long to count in 64 bits is drawn solid.
    if (units == 0 || period > (wide{1} << 60)) {
        return cosmetic_style();
    }
    style.solid_ = false;
    style.period_ = static_cast<std::int64_t>(period);
    if (style.lengths_.data() != alternate_lengths) {
        const auto state = static_cast<ULONG>(la.elStyleState.l);
        // wrapped() divides by period_, so this must follow its assignment. A state of 0x00020001
        // at denominator 3 starts at 2 * 3 + 1 = 7, before wrapping.
        style.start_ =
            style.wrapped(std::int64_t{state >> 16} * style.denominator_ + (state & 0xFFFF));
    }
    return style;
}

std::int64_t cosmetic_style::wrapped(std::int64_t position) const {
    const std::int64_t r = position % period_;
    return r < 0 ? r + period_ : r;
}

bool cosmetic_style::on(std::int64_t position) const {
    if (solid_) {
        return true;
    }
    std::int64_t unit = wrapped(position) / denominator_;
    const std::size_t n = lengths_.size();
    // Ends because the wrapped unit is less than the sum of the lengths walked in one period. i
    // keeps counting through a second pass, so its parity tells dash from gap; entries of zero
    // length are passed over.
    for (std::size_t i = 0;; ++i) {
        const std::int64_t length = magnitude(lengths_[i % n].l);
        if (unit < length) {
            return (i % 2 == 0) != start_gap_;
        }
        unit -= length;
    }
}

// Both major ends are included and may come in either order. Only the minor coordinate is tested
// here, as segment() has already cut the major range to the visible pixels.
void cosmetic_line::run(bool x_major, std::int64_t major_from, std::int64_t major_to,
                        std::int64_t minor) {
    const std::int64_t low = std::min(major_from, major_to);
    const std::int64_t high = std::max(major_from, major_to) + 1;
    if (x_major) {
        if (minor >= visible_.top && minor < visible_.bottom) {
            out_.blit_h(static_cast<LONG>(minor), static_cast<LONG>(low), static_cast<LONG>(high));
        }
        return;
    }
    if (minor < visible_.left || minor >= visible_.right) {
        return;
    }
    for (std::int64_t m = low; m < high; ++m) {
        out_.blit_h(static_cast<LONG>(m), static_cast<LONG>(minor), static_cast<LONG>(minor + 1));
    }
}

void cosmetic_line::segment(fx_point from, fx_point to) {
    const std::int64_t dx = to.x - from.x;
    const std::int64_t dy = to.y - from.y;
    const bool x_major = std::max(dx, -dx) >= std::max(dy, -dy);
    const std::int64_t major0 = x_major ? from.x : from.y;
    const std::int64_t minor0 = x_major ? from.y : from.x;
    const std::int64_t d_major = x_major ? dx : dy;
    const std::int64_t d_minor = x_major ? dy : dx;
    // The major delta is zero only when both are, so a single point draws nothing and leaves the
    // style position alone.
    if (d_major == 0) {
        return;
    }
    // The pixels the major axis passes, from the first point on, the last point excluded.
    const int sign = d_major > 0 ? 1 : -1;
    const std::int64_t first = sign > 0 ? first_pixel_from(major0) : last_pixel_to(major0);
    // From 0 to 48 this counts pixels 0, 1, 2; from 48 to 0 it counts 3, 2, 1.
    const std::int64_t count = sign > 0 ? first_pixel_from(major0 + d_major) - first
                                        : first - last_pixel_to(major0 + d_major);
    if (count <= 0) {
        return;
    }
    const std::int64_t step = style_.step(x_major);
    const std::int64_t low = x_major ? visible_.left : visible_.top;
    const std::int64_t high = x_major ? visible_.right : visible_.bottom;
    // Steps outside the visible range are skipped by arithmetic, not walked. Running backwards
    // from first = 12 with visible pixels 0 .. 9, k starts at 12 - 10 + 1 = 3, which is pixel 9.
    const std::int64_t k_begin =
        std::max<std::int64_t>(0, sign > 0 ? low - first : first - high + 1);
    const std::int64_t k_end = std::min(count, sign > 0 ? high - first : first - low + 1);
    if (k_begin < k_end) {
        // The minor pixel at major pixel m is ceil(N / D) with
        // N = sign ((minor0 - 8) d_major + (16 m - major0) d_minor) and D = 16 |d_major|: the
        // ideal coordinate rounded half down. Each step of m by sign adds 16 d_minor to N.
        const std::int64_t m0 = first + sign * k_begin;
        // Taking 8 off before rounding up sends ties down: on a level line, minor0 = 8 gives pixel
        // 0 and 9 gives pixel 1. The products can pass 64 bits, hence the wide type.
        const wide n = sign * ((wide{minor0} - 8) * d_major + (wide{16} * m0 - major0) * d_minor);
        ceil_stepper minor(n, 16 * (d_major * sign), 16 * d_minor);
        std::int64_t run_from = 0;
        std::int64_t run_minor = 0;
        bool in_run = false;
        for (std::int64_t k = k_begin; k < k_end; ++k, minor.advance()) {
            const std::int64_t m = first + sign * k;
            // k counts from the segment's first pixel, not the first visible one, so clipping does
            // not shift the dashes.
            const bool lit = style_.is_solid() || style_.on(position_ + k * step);
            // A run closes at the previous pixel, m - sign; when only the minor coordinate
            // changed, the next test opens a new run at this same pixel.
            if (in_run && (!lit || minor.value() != run_minor)) {
                run(x_major, run_from, m - sign, run_minor);
                in_run = false;
            }
            if (lit && !in_run) {
                run_from = m;
                run_minor = minor.value();
                in_run = true;
            }
        }
        if (in_run) {
            run(x_major, run_from, first + sign * (k_end - 1), run_minor);
        }
    }
    // Advances by the full count, hidden pixels included, so the next segment continues the
    // pattern as if everything had been drawn.
    position_ = style_.is_solid() ? position_ : style_.wrapped(position_ + count * step);
}

} // namespace kt739::engine
