// Gradient fills: the 16-bit colours the engine interpolates, how each reaches a target pixel,
// and the rectangle and triangle fills behind EngGradientFill.
#pragma once

#include <cstdint>

#include "engine/blit/alpha_blend_colours.h"
#include "engine/clip_object.h"
#include "engine/pixel_access.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// A colour with 16 bits a channel; the 8-bit level is the high byte.
struct colour16 {
    ULONG red = 0;
    ULONG green = 0;
    ULONG blue = 0;
};

constexpr colour16 colour_of_vertex(const TRIVERTEX& v) {
    return colour16{v.Red, v.Green, v.Blue};
}

// Pixel i of a ramp of n pixels (0 <= i < n) from a to b: a at the first pixel, b at the last,
// the rest on the straight line between them at each pixel's centre, rounded to nearest.
constexpr ULONG ramp_value(ULONG a, ULONG b, std::int64_t i, std::int64_t n) {
    if (n <= 1) {
        return a;
    }
    const std::int64_t span = n - 1;
    return static_cast<ULONG>((std::int64_t{a} * (span - i) + std::int64_t{b} * i + span / 2) /
                              span);
}

constexpr colour16 ramp_colour(const colour16& a, const colour16& b, std::int64_t i,
                               std::int64_t n) {
    return colour16{ramp_value(a.red, b.red, i, n), ramp_value(a.green, b.green, i, n),
                    ramp_value(a.blue, b.blue, i, n)};
}

// Side of the ordered-dither cell of one-bit targets.
constexpr LONG gradient_dither_side = 8;

// Writes interpolated colours into a target. At 8, 24 and 32 bits a pixel takes the nearest
// index of the colour's high bytes. At one bit it is dithered: the colour's place between the
// two palette colours (by the sum of the channels, with all 16 bits) gives n of the 64 cells of
// an 8 x 8 ordered-dither matrix, and pixel (x, y) takes cell ((x - origin.x) mod 8,
// (y - origin.y) mod 8), so n / 64 of any 8 x 8 block of a flat colour is the second colour.
class gradient_shader {
  public:
    gradient_shader(const bitmap_view& target, const target_colours& colours,
                    const POINTL& dither_origin) noexcept;

    SIZEL size() const { return target_.size(); }
    void put(LONG x, LONG y, const colour16& c) const {
        target_.set_pixel(x, y, index_at(x, y, c));
    }
    ULONG index_at(LONG x, LONG y, const colour16& c) const;

    // Whether a colour takes one index wherever it lands: all but a dithered one-bit target.
    bool same_everywhere() const { return !dithered_; }
    // That index, and a span of pixels set to one.
    ULONG index_of(const colour16& c) const;
    void put_span(LONG y, LONG x0, LONG x1, ULONG index) const {
        fill_span(target_.row(y), x0, x1, target_.format(), index);
    }
    pixel_format format() const { return target_.format(); }
    BYTE* row(LONG y) const { return target_.row(y); }

    // Cells of the 64 that take index 1 for a colour on a one-bit target.
    LONG dither_level(const colour16& c) const;

  private:
    bitmap_view target_;
    colour_writer nearest_;
    POINTL origin_;
    bool dithered_ = false;
    std::int64_t sum0_ = 0; // channel sums of the two palette colours, in 16-bit units
    std::int64_t sum1_ = 0;
};

// Fills the rectangle between two vertices with a horizontal (columns) or vertical (rows) ramp
// between their colours, the colour of the vertex with the smaller coordinate first; only
// within bound and the clip.
void fill_gradient_rect(const TRIVERTEX& a, const TRIVERTEX& b, bool vertical, const RECTL& bound,
                        const clip_view& clip, const gradient_shader& shader);

// Fills the pixels whose centres lie inside the triangle, with the colours of its vertices
// interpolated at each centre; centres on an edge belong to it only when the edge is a top or
// left edge, so triangles sharing an edge never both draw a pixel of it, and never both miss
// one. Only within bound and the clip; a triangle without area draws nothing.
void fill_gradient_triangle(const TRIVERTEX& a, const TRIVERTEX& b, const TRIVERTEX& c,
                            const RECTL& bound, const clip_view& clip,
                            const gradient_shader& shader);

} // namespace kt739::engine
