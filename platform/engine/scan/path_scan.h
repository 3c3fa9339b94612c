// Scan conversion of polygons at pixel centres: edges are built from polylines, walked row by
// row and handed as spans to a blitter (clipping is a blitter that wraps another).
//
// Rules: pixel (x, y) is inside when its centre (x + 1/2, y + 1/2) is. A centre exactly on an
// edge belongs to the shape on the edge's right or lower side: an edge starting at a row's centre
// counts for that row and one ending there does not, and a crossing at a centre begins a span
// there while one ending at a centre leaves that pixel out. Shapes that share an edge therefore
// neither double its pixels nor leave a gap.
#pragma once

#include <cstdint>
#include <span>

#include "engine/engine_memory.h"
#include "engine/int128.h"
#include "engine/scan/blitter.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// A point in 28.4 units with room beyond FIX for the outlines of wide strokes.
struct fx_point {
    std::int64_t x;
    std::int64_t y;
};

// A FIX point as a point of the wider range.
constexpr fx_point fx_of(const POINTFIX& p) {
    return fx_point{p.x, p.y};
}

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
void scan_fill(const edge_list& edges, fill_rule rule, const RECTL& bounds, blitter& out);

} // namespace kt739::engine
