// Scan conversion of polygons at pixel centres: edges are built from polylines, walked row by
// row and handed as spans to a blitter. Clipping is a blitter that wraps another, so the scan
// converter knows nothing of clip regions.
//
// Rules: pixel (x, y) is inside when its centre (x + 1/2, y + 1/2) is. A centre exactly on an
// edge belongs to the shape on the edge's right or lower side: an edge starting at a row's centre
// counts for that row and one ending there does not, and a crossing at a centre begins a span
// there while one ending at a centre leaves that pixel out. Shapes that share an edge therefore
// neither double its pixels nor leave a gap.
#pragma once

#include <cstdint>
#include <span>

#include "engine/brush_fill.h"
#include "engine/clip_object.h"
#include "engine/engine_memory.h"
#include "engine/int128.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// A point in 28.4 units with room beyond FIX for the outlines of wide strokes.
struct fx_point {
    std::int64_t x;
    std::int64_t y;
};

// Coordinates are kept within +-2^40 (2^36 pixels), so the scan converter's products fit.
constexpr std::int64_t fx_limit = std::int64_t{1} << 40;

// ceil(N / D) for a numerator N that grows by a fixed step, kept exact: value and the remainder
// r = value D - N (0 <= r < D). D must be positive; |step| and D below 2^62.
class ceil_stepper {
  public:
    ceil_stepper(int128 numerator, std::int64_t denominator, std::int64_t step);

    std::int64_t value() const { return value_; }
    void advance() {
        value_ += step_quotient_;
        remainder_ -= step_remainder_;
        if (remainder_ < 0) {
            remainder_ += denominator_;
            ++value_;
        }
    }

  private:
    std::int64_t value_;
    std::int64_t remainder_;
    std::int64_t denominator_;
    std::int64_t step_quotient_;  // step = step_quotient D + step_remainder
    std::int64_t step_remainder_; // 0 <= step_remainder < D
};

// The receiver of spans: pixels x0 .. x1 - 1 of row y, x0 < x1.
class span_blitter {
  public:
    virtual void blit_h(LONG y, LONG x0, LONG x1) = 0;

  protected:
    ~span_blitter() = default;
};

// Writes spans with a brush under a mix.
class brush_blitter final : public span_blitter {
  public:
    explicit brush_blitter(brush_filler& filler) : filler_(filler) {}
    void blit_h(LONG y, LONG x0, LONG x1) override { filler_.span(y, x0, x1); }

  private:
    brush_filler& filler_;
};

// Passes on the parts of each span inside a clip region and a surface.
class clipping_blitter final : public span_blitter {
  public:
    clipping_blitter(const clip_view& clip, SIZEL surface, span_blitter& inner)
        : clip_(clip), surface_(surface), inner_(inner) {}
    void blit_h(LONG y, LONG x0, LONG x1) override {
        clip_.for_each_span(y, x0, x1, surface_, [&](LONG a, LONG b) { inner_.blit_h(y, a, b); });
    }

  private:
    const clip_view& clip_;
    SIZEL surface_;
    span_blitter& inner_;
};

enum class fill_rule : std::uint8_t {
    alternate, // inside where a ray from the point crosses the outline an odd number of times
    winding,   // inside where the outline winds around the point a non-zero number of times
};

// The edges of one or more closed polygons, with the direction each runs in. They are kept in
// blocks of a fixed size, so a list of a million edges (a long wide stroke) grows without
// copying them.
class edge_list {
  public:
    struct edge {
        std::int64_t x0, y0, x1, y1; // y0 < y1
        int direction;               // +1 downwards in the polygon's order, -1 upwards
    };

    // The line from a to b; coordinates beyond fx_limit are clamped to it, horizontal lines
    // are dropped (they cross no row). Throws std::bad_alloc.
    void add_line(fx_point a, fx_point b);
    // A polygon through the points, closed back to the first. Throws std::bad_alloc.
    void add_polygon(std::span<const fx_point> points);
    void add_polygon(std::span<const POINTFIX> points);

    // Calls visit(const edge&) for each edge in the order they were added.
    template <class Visit> void for_each(Visit&& visit) const {
        for (const engine_vector<edge>& block : blocks_) {
            for (const edge& e : block) {
                visit(e);
            }
        }
    }
    bool empty() const { return blocks_.empty(); }
    void clear() { blocks_.clear(); }

  private:
    static constexpr std::size_t block_edges = 1024;

    engine_vector<engine_vector<edge>> blocks_;
};

// Fills the polygons under the rule, handing out each row's spans, within the pixels of bounds
// only (which callers keep inside the surface). Throws std::bad_alloc.
void scan_fill(const edge_list& edges, fill_rule rule, const RECTL& bounds, span_blitter& out);

} // namespace kt739::engine
