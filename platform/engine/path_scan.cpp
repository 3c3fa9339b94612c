// The edge list and the active-edge scan converter. Each edge keeps its crossing with the
// current row as an exact fraction, stepped from row to row by integer division, so no rounding
// accumulates and the pixel rules hold however long the edge.
#include "engine/path_scan.h"

#include <algorithm>

namespace kt739::engine {
namespace {

using wide = __int128;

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

struct pending_edge {
    std::int64_t first_row;
    std::int64_t end_row;
    std::size_t index;
};

// Hands out the spans of one row from its crossings sorted left to right.
void emit_row(std::span<const active_edge> active, fill_rule rule, LONG y, const RECTL& bounds,
              span_blitter& out) {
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

ceil_stepper::ceil_stepper(__int128 numerator, std::int64_t denominator, std::int64_t step)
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
    if (a.y < b.y) {
        edges_.push_back(edge{a.x, a.y, b.x, b.y, 1});
    } else {
        edges_.push_back(edge{b.x, b.y, a.x, a.y, -1});
    }
}

void edge_list::add_polygon(std::span<const fx_point> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        add_line(points[i], points[(i + 1) % points.size()]);
    }
}

void edge_list::add_polygon(std::span<const POINTFIX> points) {
    const auto fx = [](const POINTFIX& p) { return fx_point{p.x, p.y}; };
    for (std::size_t i = 0; i < points.size(); ++i) {
        add_line(fx(points[i]), fx(points[(i + 1) % points.size()]));
    }
}

void scan_fill(const edge_list& edges, fill_rule rule, const RECTL& bounds, span_blitter& out) {
    if (is_empty(bounds)) {
        return;
    }
    engine_vector<pending_edge> pending;
    for (std::size_t i = 0; i < edges.edges().size(); ++i) {
        const edge_list::edge& e = edges.edges()[i];
        const std::int64_t first = std::max<std::int64_t>(first_row_from(e.y0), bounds.top);
        const std::int64_t end = std::min<std::int64_t>(first_row_from(e.y1), bounds.bottom);
        if (first < end) {
            pending.push_back(pending_edge{first, end, i});
        }
    }
    if (pending.empty()) {
        return;
    }
    std::sort(pending.begin(), pending.end(), [](const pending_edge& a, const pending_edge& b) {
        return a.first_row < b.first_row;
    });
    engine_vector<active_edge> active;
    active.reserve(pending.size());
    std::size_t next = 0;
    std::int64_t y = pending[0].first_row;
    while (next < pending.size() || !active.empty()) {
        if (active.empty()) {
            y = std::max(y, pending[next].first_row);
        }
        for (; next < pending.size() && pending[next].first_row <= y; ++next) {
            active.push_back(
                active_edge::at_row(edges.edges()[pending[next].index], y, pending[next].end_row));
        }
        // Crossings move little from row to row, so insertion sort is nearly linear.
        for (std::size_t i = 1; i < active.size(); ++i) {
            for (std::size_t j = i; j > 0 && active[j].x.value() < active[j - 1].x.value(); --j) {
                std::swap(active[j], active[j - 1]);
            }
        }
        emit_row(active, rule, static_cast<LONG>(y), bounds, out);
        ++y;
        std::erase_if(active, [&](const active_edge& e) { return e.end_row <= y; });
        for (active_edge& e : active) {
            e.x.advance();
        }
    }
}

} // namespace kt739::engine
