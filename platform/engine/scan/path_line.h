// Cosmetic lines: one pixel wide, with their styles; the one line stepper, behind EngLineTo and
// the cosmetic strokes of paths.
//
// The 28.4 point (16 x, 16 y) stands for pixel (x, y), as EngLineTo's integer points do. A
// segment lights one pixel for each whole coordinate its major axis (x when |dx| >= |dy|)
// passes, from its first point up to but not including its last, so segments drawn end to end
// meet without a doubled pixel; the minor coordinate is the ideal one there rounded to the
// nearest, a tie going to the smaller coordinate (up for y, left for x) whichever way the line
// runs, so a line and its reverse light the same pixels apart from the end points.
#pragma once

#include <cstdint>
#include <span>

#include "engine/scan/path_scan.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// Which pixels of a cosmetic line are drawn. Positions count in 1/denominator style units from
// the start of the stroke; each pixel advances by the device's x or y style step, as the line
// is x- or y-major. The style array gives lengths in style units, dash and gap in turn (gap
// first with LA_STARTGAP); an odd count alternates through the array twice. LA_ALTERNATE draws
// every other pixel.
class cosmetic_style {
  public:
    static cosmetic_style solid() { return cosmetic_style(); }
    // The style of la on a device of those style steps (each at least 1, else 1). A style
    // array whose lengths add up to nothing, or to more than 64 bits can count, is solid.
    static cosmetic_style of(const LINEATTRS& la, LONG x_step, LONG y_step, LONG denominator);

    bool is_solid() const { return solid_; }
    // Where the stroke starts: elStyleState, whole style units in its high word and the
    // fraction in 1/denominator in its low word.
    std::int64_t start() const { return start_; }
    std::int64_t step(bool x_major) const { return x_major ? x_step_ : y_step_; }
    bool on(std::int64_t position) const;
    // The same position within one period of the style, so it stays small.
    std::int64_t wrapped(std::int64_t position) const;

  private:
    cosmetic_style() = default;

    bool solid_ = true;
    bool start_gap_ = false;
    std::span<const FLOAT_LONG> lengths_;
    std::int64_t period_ = 1; // in 1/denominator units, the array twice when its count is odd
    std::int64_t denominator_ = 1;
    std::int64_t x_step_ = 1;
    std::int64_t y_step_ = 1;
    std::int64_t start_ = 0;
};

// Draws segments one after the other, the style carried from each to the next.
class cosmetic_line {
  public:
    // visible: the pixels that can be drawn; nothing outside it is handed to out.
    cosmetic_line(blitter& out, const RECTL& visible, const cosmetic_style& style)
        : out_(out), visible_(visible), style_(style), position_(style.start()) {}

    // Points in 28.4 units: a styled line's within the FIX range, a solid line's within
    // +-2^36 (16 times any integer point).
    void segment(fx_point from, fx_point to);
    std::int64_t position() const { return position_; }

  private:
    void run(bool x_major, std::int64_t major_from, std::int64_t major_to, std::int64_t minor);

    blitter& out_;
    RECTL visible_;
    const cosmetic_style& style_;
    std::int64_t position_;
};

} // namespace kt739::engine
