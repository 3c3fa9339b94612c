// Bezier flattening by midpoint subdivision in fixed point, and the walk over a path's records
// that turns it into figures of points, taking a moved copy's curves from its original.
#include "engine/scan/path_flatten.h"

#include <algorithm>
#include <array>

#include "engine/int128.h"

namespace kt739::engine {
namespace {

// Subdivision works on 28.4 values with 8 more fractional bits, so halving loses nothing that
// matters before the points are rounded back.
constexpr int extra_bits = 8;
// Each halving cuts the distance between curve and chord by four; 16 levels bring a curve
// across the whole 28.4 range within the tolerance.
constexpr int max_depth = 16;

struct fine_point {
    std::int64_t x;
    std::int64_t y;
};

using fine_curve = std::array<fine_point, 4>;

fine_point fine(const POINTFIX& p) {
    return fine_point{std::int64_t{p.x} * (1 << extra_bits), std::int64_t{p.y} * (1 << extra_bits)};
}

POINTFIX coarse(const fine_point& p) {
    constexpr std::int64_t half = 1 << (extra_bits - 1);
    return POINTFIX{static_cast<FIX>((p.x + half) >> extra_bits),
                    static_cast<FIX>((p.y + half) >> extra_bits)};
}

fine_point middle(const fine_point& a, const fine_point& b) {
    return fine_point{(a.x + b.x) >> 1, (a.y + b.y) >> 1};
}

// The curve B(t) and the chord travelled at even speed L(t) differ by
// t (1 - t) ((1 - t) u + t v), with u = 3 p1 - 2 p0 - p3 and v = 3 p2 - p0 - 2 p3; as
// t (1 - t) <= 1/4, the distance stays within the tolerance when
// max(ux^2, vx^2) + max(uy^2, vy^2) <= 16 tolerance^2.
bool flat_enough(const fine_curve& c) {
    using wide = int128;
    const wide ux = wide{3} * c[1].x - wide{2} * c[0].x - c[3].x;
    const wide uy = wide{3} * c[1].y - wide{2} * c[0].y - c[3].y;
    const wide vx = wide{3} * c[2].x - c[0].x - wide{2} * c[3].x;
    const wide vy = wide{3} * c[2].y - c[0].y - wide{2} * c[3].y;
    constexpr wide tolerance = wide{flatness_tolerance} << extra_bits;
    return std::max(ux * ux, vx * vx) + std::max(uy * uy, vy * vy) <= 16 * tolerance * tolerance;
}

void subdivide(const fine_curve& c, int depth, engine_vector<POINTFIX>& out) {
    if (depth == max_depth || flat_enough(c)) {
        out.push_back(coarse(c[3]));
        return;
    }
    const fine_point ab = middle(c[0], c[1]);
    const fine_point bc = middle(c[1], c[2]);
    const fine_point cd = middle(c[2], c[3]);
    const fine_point abc = middle(ab, bc);
    const fine_point bcd = middle(bc, cd);
    const fine_point mid = middle(abc, bcd);
    subdivide(fine_curve{c[0], ab, abc, mid}, depth + 1, out);
    subdivide(fine_curve{mid, bcd, cd, c[3]}, depth + 1, out);
}

bool outside(const POINTFIX (&p)[4], const fix_box& box) {
    const auto all = [&](auto test) { return std::all_of(p, p + 4, test); };
    return all([&](const POINTFIX& q) { return q.x < box.left; }) ||
           all([&](const POINTFIX& q) { return q.x > box.right; }) ||
           all([&](const POINTFIX& q) { return q.y < box.top; }) ||
           all([&](const POINTFIX& q) { return q.y > box.bottom; });
}

// Curve k of a path moved from another, p, flattened from the points kept for the other path's
// curve k, worked out now when they are not yet. The two curves differ by a move, which
// subdivision carries through exactly: midpoints of values moved by an even amount move by
// half of it, and the rounding back moves by whole units.
void flatten_kept(const POINTFIX (&p)[4], flat_curves& kept, std::size_t k,
                  engine_vector<POINTFIX>& out) {
    if (k >= kept.curves.size()) {
        kept.curves.resize(k + 1);
    }
    flat_curves::curve& curve = kept.curves[k];
    if (curve.count == 0) {
        const std::size_t first = kept.points.size();
        subdivide(fine_curve{fine(p[0]), fine(p[1]), fine(p[2]), fine(p[3])}, 0, kept.points);
        kept.points.back() = p[3];
        curve = flat_curves::curve{p[0], first, kept.points.size() - first};
    }
    const std::int64_t dx = std::int64_t{p[0].x} - curve.start.x;
    const std::int64_t dy = std::int64_t{p[0].y} - curve.start.y;
    const std::span<const POINTFIX> points =
        std::span<const POINTFIX>(kept.points).subspan(curve.first, curve.count);
    for (const POINTFIX& q : points) {
        out.push_back(POINTFIX{static_cast<FIX>(q.x + dx), static_cast<FIX>(q.y + dy)});
    }
}

} // namespace

void flatten_bezier(const POINTFIX (&p)[4], const fix_box& interest, engine_vector<POINTFIX>& out) {
    if (outside(p, interest)) {
        out.push_back(p[3]);
        return;
    }
    const fine_curve curve{fine(p[0]), fine(p[1]), fine(p[2]), fine(p[3])};
    subdivide(curve, 0, out);
    // The end point is the curve's own, not a rounded subdivision.
    out.back() = p[3];
}

flat_path flatten_path(const path_object& path, const fix_box& interest) {
    flat_path flat;
    bool open = false;
    std::size_t begin = 0;
    const path_object* original = path.moved_from();
    std::size_t curves = 0; // before this one
    for (const path_record& r : path.records()) {
        const std::span<const POINTFIX> points = path.points_of(r);
        std::size_t i = 0;
        if ((r.flags & PD_BEGINSUBPATH) != 0 || !open) {
            if (points.empty()) {
                continue;
            }
            begin = flat.points.size();
            flat.points.push_back(points[0]);
            open = true;
            i = 1;
        }
        if ((r.flags & PD_BEZIERS) != 0) {
            for (; i + 3 <= points.size(); i += 3, ++curves) {
                const POINTFIX curve[4] = {flat.points.back(), points[i], points[i + 1],
                                           points[i + 2]};
                if (original == nullptr || outside(curve, interest)) {
                    flatten_bezier(curve, interest, flat.points);
                } else {
                    flatten_kept(curve, original->kept_curves(), curves, flat.points);
                }
            }
        } else {
            flat.points.insert(flat.points.end(), points.begin() + static_cast<std::ptrdiff_t>(i),
                               points.end());
        }
        if ((r.flags & PD_ENDSUBPATH) != 0) {
            flat.figures.push_back(
                flat_figure{begin, flat.points.size(), (r.flags & PD_CLOSEFIGURE) != 0});
            open = false;
        }
    }
    if (open) {
        flat.figures.push_back(flat_figure{begin, flat.points.size(), false});
    }
    return flat;
}

} // namespace kt739::engine
