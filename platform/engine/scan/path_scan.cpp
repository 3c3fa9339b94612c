// The edge list and the active-edge scan converter. Each edge keeps its crossing with the
// current row as an exact fraction, stepped from row to row by integer division, so no rounding
// accumulates and the pixel rules hold however long the edge. Edges are grouped by the row they
// enter on, and each row's group, sorted by crossing, is merged into the sorted active list, so
// a path of n edges costs O(n log n) plus the rows' crossings and the swaps of edges that cross.
#include "engine/scan/path_scan.h"

#include <algorithm>

namespace kt739::engine {
namespace {

using wide = int128;

// Quotients rounded down and up, for a positive divisor.
std::int64_t floor_div(wide a, std::int64_t b) {
    wide q = a / b;
    if (a % b != 0 && a < 0) {
        --q;
    }
    return static_cast<std::int64_t>(q);
}

std::int64_t ceil_div(wide a, std::int64_t b) {
    wide q = a / b;
    if (a % b != 0 && a > 0) {
        ++q;
    }
    return static_cast<std::int64_t>(q);
}

// The first row whose centre (16 y + 8 in 28.4 units) lies at or below v.
std::int64_t first_row_from(std::int64_t v) {
    return ceil_div(wide{v} - 8, 16);
}

fx_point clamped(fx_point p) {
    return fx_point{std::clamp(p.x, -fx_limit, fx_limit), std::clamp(p.y, -fx_limit, fx_limit)};
}

// An edge on the rows it crosses. Its crossing with row y is X = x0 + (Y - y0) dx / dy at the
// row's centre Y = 16 y + 8; the pixels from x on have their centres at or right of it, where
// x = ceil(N / D) with N = (x0 - 8) dy + (Y - y0) dx and D = 16 dy; the next row adds 16 dx
// to N.
struct active_edge {
    ceil_stepper x;
    std::int64_t end_row; // first row it no longer crosses
    int direction;

    static active_edge at_row(const edge_list::edge& e, std::int64_t row, std::int64_t end_row) {
        const std::int64_t dx = e.x1 - e.x0;
        const std::int64_t dy = e.y1 - e.y0;
        const wide n = wide{e.x0 - 8} * dy + (wide{16} * row + 8 - e.y0) * dx;
        return active_edge{ceil_stepper(n, 16 * dy, 16 * dx), end_row, e.direction};
    }
};

// Calls visit(edge, first, end) for each edge crossing rows of the bounds, first .. end - 1
// being those rows.
template <class Visit>
void for_each_crossing(const edge_list& edges, const RECTL& bounds, Visit&& visit) {
    edges.for_each([&](const edge_list::edge& e) {
        const std::int64_t first = std::max<std::int64_t>(first_row_from(e.y0), bounds.top);
        const std::int64_t end = std::min<std::int64_t>(first_row_from(e.y1), bounds.bottom);
        if (first < end) {
            visit(e, first, end);
        }
    });
}

// An edge and the first row it no longer crosses within the bounds.
struct pending_edge {
    edge_list::edge edge;
    std::int64_t end_row;
};

// The edges crossing rows of the bounds, grouped by the first of those rows and within a row in
// the edge list's order: a counting sort, linear in the edges and in the rows they start on.
class entering_edges {
  public:
    entering_edges(const edge_list& edges, const RECTL& bounds) {
        std::int64_t top = bounds.bottom;
        std::int64_t bottom = bounds.top;
        for_each_crossing(edges, bounds,
                          [&](const edge_list::edge&, std::int64_t first, std::int64_t) {
                              top = std::min(top, first);
                              bottom = std::max(bottom, first + 1);
                          });
        if (top >= bottom) {
            return;
        }
        top_ = top;
        // Each row's edges are counted one place on, and the sums of the counts say where each
        // row's group begins.
        starts_.assign(static_cast<std::size_t>(bottom - top) + 1, 0);
        for_each_crossing(edges, bounds,
                          [&](const edge_list::edge&, std::int64_t first, std::int64_t) {
                              ++starts_[group(first) + 1];
                          });
        for (std::size_t i = 1; i < starts_.size(); ++i) {
            starts_[i] += starts_[i - 1];
        }
        pending_.resize(starts_.back());
        engine_vector<std::size_t> placed(starts_.begin(), starts_.end() - 1);
        for_each_crossing(edges, bounds,
                          [&](const edge_list::edge& e, std::int64_t first, std::int64_t end) {
                              pending_[placed[group(first)]++] = pending_edge{e, end};
                          });
    }

    bool empty() const { return pending_.empty(); }
    std::size_t size() const { return pending_.size(); }
    // The first row where edges enter, and the row after the last.
    std::int64_t top() const { return top_; }
    std::int64_t bottom() const { return top_ + static_cast<std::int64_t>(starts_.size()) - 1; }
    std::size_t largest_group() const {
        std::size_t largest = 0;
        for (std::size_t i = 1; i < starts_.size(); ++i) {
            largest = std::max(largest, starts_[i] - starts_[i - 1]);
        }
        return largest;
    }
    // The edges entering at row y.
    std::span<const pending_edge> at(std::int64_t y) const {
        if (y < top_ || y >= bottom()) {
            return {};
        }
        const std::size_t g = group(y);
        return std::span(pending_).subspan(starts_[g], starts_[g + 1] - starts_[g]);
    }
    // The first row from y on where edges enter; y must be before bottom().
    std::int64_t next_row(std::int64_t y) const {
        while (at(y).empty()) {
            ++y;
        }
        return y;
    }

  private:
    std::size_t group(std::int64_t row) const { return static_cast<std::size_t>(row - top_); }

    std::int64_t top_ = 0;
    engine_vector<std::size_t> starts_; // row top_ + i: pending_[starts_[i] .. starts_[i + 1])
    engine_vector<pending_edge> pending_;
};

bool crosses_before(const active_edge& a, const active_edge& b) {
    return a.x.value() < b.x.value();
}

// The edges crossing the current row, sorted by their crossings left to right. All its memory
// is taken before the first row, so running out of it never leaves a fill half drawn.
class active_list {
  public:
    // Room for that many edges in all, and for that many entering on one row.
    active_list(std::size_t edges, std::size_t entering) {
        edges_.reserve(edges);
        entering_.reserve(entering);
    }

    std::span<const active_edge> edges() const { return edges_; }
    bool empty() const { return edges_.empty(); }

    // Sorts the edges entering at row y by their crossings and merges them into the list from
    // its end: linear in both, where inserting them one by one would be quadratic when many
    // enter together, as the pieces of a wide stroke do.
    void enter(std::span<const pending_edge> pending, std::int64_t y) {
        if (pending.empty()) {
            return;
        }
        entering_.clear();
        for (const pending_edge& p : pending) {
            entering_.push_back(active_edge::at_row(p.edge, y, p.end_row));
        }
        std::sort(entering_.begin(), entering_.end(), crosses_before);
        std::size_t kept = edges_.size();
        std::size_t added = entering_.size();
        edges_.insert(edges_.end(), entering_.begin(), entering_.end());
        // Filled from the back, each place takes the larger of the two last ones left; on a
        // tie the entering edge goes after the one already there.
        for (std::size_t to = kept + added; added > 0 && kept > 0;) {
            if (crosses_before(entering_[added - 1], edges_[kept - 1])) {
                edges_[--to] = edges_[--kept];
            } else {
                edges_[--to] = entering_[--added];
            }
        }
        std::copy_n(entering_.begin(), added, edges_.begin());
    }

    // Drops the edges ending before row y and steps the others to it, keeping them sorted.
    // Crossings move little from row to row, so most stay where they are; an edge moves left
    // past only the edges it crossed.
    void step_to(std::int64_t y) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < edges_.size(); ++i) {
            if (edges_[i].end_row <= y) {
                continue;
            }
            active_edge e = edges_[i];
            e.x.advance();
            std::size_t j = kept++;
            for (; j > 0 && crosses_before(e, edges_[j - 1]); --j) {
                edges_[j] = edges_[j - 1];
            }
            edges_[j] = e;
        }
        edges_.erase(edges_.begin() + static_cast<std::ptrdiff_t>(kept), edges_.end());
    }

  private:
    engine_vector<active_edge> edges_;
    engine_vector<active_edge> entering_;
};

// Hands out the spans of one row from its crossings sorted left to right.
void emit_row(std::span<const active_edge> active, fill_rule rule, LONG y, const RECTL& bounds,
              blitter& out) {
    int winding = 0;
    std::int64_t start = 0;
    for (const active_edge& e : active) {
        const bool was_inside = winding != 0;
        winding = rule == fill_rule::alternate ? winding ^ 1 : winding + e.direction;
        const bool inside = winding != 0;
        if (!was_inside && inside) {
            start = e.x.value();
        } else if (was_inside && !inside) {
            const std::int64_t x0 = std::max<std::int64_t>(start, bounds.left);
            const std::int64_t x1 = std::min<std::int64_t>(e.x.value(), bounds.right);
            if (x0 < x1) {
                out.blit_h(y, static_cast<LONG>(x0), static_cast<LONG>(x1));
            }
        }
    }
}

} // namespace

ceil_stepper::ceil_stepper(int128 numerator, std::int64_t denominator, std::int64_t step)
    : value_(ceil_div(numerator, denominator)),
      remainder_(static_cast<std::int64_t>(wide{value_} * denominator - numerator)),
      denominator_(denominator), step_quotient_(floor_div(step, denominator)),
      step_remainder_(step - step_quotient_ * denominator) {}

void edge_list::add_line(fx_point a, fx_point b) {
    a = clamped(a);
    b = clamped(b);
    if (a.y == b.y) {
        return;
    }
    if (blocks_.empty() || blocks_.back().size() == block_edges) {
        engine_vector<edge> block;
        block.reserve(block_edges);
        blocks_.push_back(std::move(block));
    }
    if (a.y < b.y) {
        blocks_.back().push_back(edge{a.x, a.y, b.x, b.y, 1});
    } else {
        blocks_.back().push_back(edge{b.x, b.y, a.x, a.y, -1});
    }
}

void edge_list::add_polygon(std::span<const fx_point> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        add_line(points[i], points[(i + 1) % points.size()]);
    }
}

void edge_list::add_polygon(std::span<const POINTFIX> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        add_line(fx_of(points[i]), fx_of(points[(i + 1) % points.size()]));
    }
}

void scan_fill(const edge_list& edges, fill_rule rule, const RECTL& bounds, blitter& out) {
    if (is_empty(bounds)) {
        return;
    }
    const entering_edges pending(edges, bounds);
    if (pending.empty()) {
        return;
    }
    active_list active(pending.size(), pending.largest_group());
    std::int64_t y = pending.top();
    while (y < pending.bottom() || !active.empty()) {
        if (active.empty()) {
            y = pending.next_row(y);
        }
        active.enter(pending.at(y), y);
        emit_row(active.edges(), rule, static_cast<LONG>(y), bounds, out);
        ++y;
        active.step_to(y);
    }
}

} // namespace kt739::engine
