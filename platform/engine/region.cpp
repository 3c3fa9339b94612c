// Region arithmetic by horizontal bands: every operation cuts both operands at all their top and
// bottom edges and combines the spans of each band, which is plain and obviously correct.
#include "engine/region.h"

#include <algorithm>

#include "engine/rect_util.h"

namespace kt739::engine {
namespace {

// Computes unions, intersections and differences of pixel sets with one sweep, combine, that the
// set operations share. It cuts the plane into bands at every top and bottom edge, has add_edges
// collect the left and right edges of each operand for a band, and counts along x how many
// rectangles of each operand are open. Spans that pass the operation's test are joined sideways,
// then equal bands are joined downwards, which yields the one form that operator== relies on.
struct span_edge {
    LONG x;
    int a; // +1 where a span of the first operand starts, -1 where it ends
    int b; // the same for the second operand
};

struct band {
    LONG top;
    LONG bottom;
    std::vector<std::pair<LONG, LONG>> spans;
};

// Adds the spans of the rectangles that cover the rows top .. bottom - 1.
void add_edges(std::span<const RECTL> rects, LONG top, LONG bottom, bool first,
               std::vector<span_edge>& edges) {
    // Bands are cut at every edge, so a rectangle either covers a band's full height or misses it;
    // none covers part of one.
    for (const RECTL& r : rects) {
        if (!is_empty(r) && r.top <= top && r.bottom >= bottom) {
            edges.push_back(span_edge{r.left, first ? 1 : 0, first ? 0 : 1});
            edges.push_back(span_edge{r.right, first ? -1 : 0, first ? 0 : -1});
        }
    }
}

} // namespace

region::region(const RECTL& r) {
    if (!is_empty(r)) {
        rects_.push_back(r);
    }
}

// With an empty second operand the union merely normalises the input, so overlapping or unsorted
// rectangles come out as ordered bands.
region region::from_rects(std::span<const RECTL> rects) {
    return combine(rects, {}, op::unite);
}

region region::united(const region& other) const {
    return combine(rects_, other.rects_, op::unite);
}

region region::intersected(const region& other) const {
    return combine(rects_, other.rects_, op::intersect);
}

region region::subtracted(const region& other) const {
    return combine(rects_, other.rects_, op::subtract);
}

region region::translated(LONG dx, LONG dy) const {
    region moved = *this;
    // Moving every rectangle by the same amount keeps their order and gaps, so no new sweep is
    // needed.
    for (RECTL& r : moved.rects_) {
        r = offset(r, dx, dy);
    }
    return moved;
}

RECTL region::bounds() const {
    if (rects_.empty()) {
        return RECTL{0, 0, 0, 0};
    }
    RECTL box = rects_.front();
    for (const RECTL& r : rects_) {
        box = RECTL{std::min(box.left, r.left), std::min(box.top, r.top),
                    std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    }
    return box;
}

bool region::contains(LONG x, LONG y) const {
    return std::any_of(rects_.begin(), rects_.end(),
                       [&](const RECTL& r) { return engine::contains(r, x, y); });
}

bool operator==(const region& a, const region& b) {
    return std::equal(a.rects_.begin(), a.rects_.end(), b.rects_.begin(), b.rects_.end(),
                      same_rect);
}

region region::combine(std::span<const RECTL> a, std::span<const RECTL> b, op how) {
    std::vector<LONG> ys;
    for (std::span<const RECTL> side : {a, b}) {
        for (const RECTL& r : side) {
            if (!is_empty(r)) {
                ys.push_back(r.top);
                ys.push_back(r.bottom);
            }
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<band> bands;
    std::vector<span_edge> edges;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG top = ys[i];
        const LONG bottom = ys[i + 1];
        edges.clear();
        add_edges(a, top, bottom, true, edges);
        add_edges(b, top, bottom, false, edges);
        std::sort(edges.begin(), edges.end(),
                  [](const span_edge& l, const span_edge& r) { return l.x < r.x; });

        std::vector<std::pair<LONG, LONG>> spans;
        int in_a = 0;
        int in_b = 0;
        for (std::size_t e = 0; e < edges.size();) {
            const LONG x = edges[e].x;
            // All edges at one x are summed before the test, so the order of ties in the sort does
            // not matter and a span ending where another starts leaves no gap.
            for (; e < edges.size() && edges[e].x == x; ++e) {
                in_a += edges[e].a;
                in_b += edges[e].b;
            }
            if (e == edges.size()) {
                break;
            }
            // Counts can exceed one because rectangles given to from_rects may overlap. For a =
            // [0, 10) and b = [5, 15), unite is inside from 0 to 15, intersect from 5 to 10 and
            // subtract from 0 to 5.
            const bool inside = how == op::unite       ? (in_a > 0 || in_b > 0)
                                : how == op::intersect ? (in_a > 0 && in_b > 0)
                                                       : (in_a > 0 && in_b == 0);
            if (!inside) {
                continue;
            }
            const LONG next = edges[e].x;
            if (!spans.empty() && spans.back().second == x) {
                spans.back().second = next;
            } else {
                spans.emplace_back(x, next);
            }
        }
        if (spans.empty()) {
            continue;
        }
        // The bottom == top test stops equal bands from merging across empty rows between them.
        if (!bands.empty() && bands.back().bottom == top && bands.back().spans == spans) {
            bands.back().bottom = bottom;
        } else {
            bands.push_back(band{top, bottom, std::move(spans)});
        }
    }

    region result;
    for (const band& row : bands) {
        for (const auto& [left, right] : row.spans) {
            result.rects_.push_back(RECTL{left, row.top, right, row.bottom});
        }
    }
    return result;
}

} // namespace kt739::engine
