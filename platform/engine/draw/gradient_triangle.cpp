// Gradient triangles: which pixel centres a triangle covers (edge functions with the top-left
// rule) and the barycentric colour at each.
#include <algorithm>
#include <utility>

#include "engine/draw/gradient.h"
#include "engine/int128.h"
#include "engine/scan/blitter.h"

namespace kt739::engine {
namespace {

// Edge functions of vertices anywhere in the LONG range reach 2^67, beyond 64 bits.
using wide = int128;

// A point with doubled coordinates, so that pixel centres (x + 1/2, y + 1/2) are odd integers
// and every quantity stays exact.
struct point2 {
    std::int64_t x;
    std::int64_t y;
};

point2 doubled(const TRIVERTEX& v) {
    return point2{2 * std::int64_t{v.x}, 2 * std::int64_t{v.y}};
}

// The line from one vertex to the next, as the function that is positive on the triangle's
// side once the vertices run the right way round.
struct edge {
    point2 from;
    std::int64_t dx;
    std::int64_t dy;
    // A centre exactly on the edge is inside when the edge is a left edge (the triangle lies to
    // its right: dy < 0) or a top edge (horizontal with the triangle below it: dx > 0). Two
    // triangles sharing an edge run it in opposite directions, so exactly one of them has it.
    bool owns_centres_on_it;

    edge(const point2& a, const point2& b)
        : from(a), dx(b.x - a.x), dy(b.y - a.y), owns_centres_on_it(dy < 0 || (dy == 0 && dx > 0)) {
    }

    wide at(std::int64_t px, std::int64_t py) const {
        return wide{dx} * (py - from.y) - wide{dy} * (px - from.x);
    }
    // The change of at() from one pixel centre to the next one on the right.
    wide step() const { return -2 * wide{dy}; }
    bool covers(wide value) const { return value > 0 || (value == 0 && owns_centres_on_it); }
};

// Weights below 2^46 let the colour sums (three weights times 16-bit channels) use 64 bits.
constexpr wide narrow_limit = wide{1} << 46;

// The weighted mean of three channels, rounded to nearest; the weights are not negative and
// add up to total.
ULONG weighted_channel(const wide (&w)[3], const ULONG (&c)[3], wide total) {
    if (total < narrow_limit) {
        const auto t = static_cast<std::uint64_t>(total);
        const std::uint64_t sum = static_cast<std::uint64_t>(w[0]) * c[0] +
                                  static_cast<std::uint64_t>(w[1]) * c[1] +
                                  static_cast<std::uint64_t>(w[2]) * c[2];
        return static_cast<ULONG>((sum + t / 2) / t);
    }
    const wide sum = w[0] * c[0] + w[1] * c[1] + w[2] * c[2];
    return static_cast<ULONG>((sum + total / 2) / total);
}

// Writes the pixels it is given that the triangle covers, with their barycentric colours.
class triangle_blitter final : public blitter {
  public:
    // The edges face the vertices whose channels are given, in that order; area is their sum.
    triangle_blitter(const gradient_shader& shader, const edge (&edges)[3], const ULONG (&reds)[3],
                     const ULONG (&greens)[3], const ULONG (&blues)[3], wide area)
        : shader_(shader), edges_(edges), reds_(reds), greens_(greens), blues_(blues), area_(area) {
    }

    void blit_h(LONG y, LONG x0, LONG x1) override {
        const std::int64_t py = 2 * std::int64_t{y} + 1;
        const std::int64_t px = 2 * std::int64_t{x0} + 1;
        wide w[3] = {edges_[0].at(px, py), edges_[1].at(px, py), edges_[2].at(px, py)};
        for (LONG x = x0; x < x1; ++x) {
            if (edges_[0].covers(w[0]) && edges_[1].covers(w[1]) && edges_[2].covers(w[2])) {
                shader_.put(x, y,
                            colour16{weighted_channel(w, reds_, area_),
                                     weighted_channel(w, greens_, area_),
                                     weighted_channel(w, blues_, area_)});
            }
            for (int i = 0; i < 3; ++i) {
                w[i] += edges_[i].step();
            }
        }
    }

  private:
    const gradient_shader& shader_;
    const edge (&edges_)[3];
    const ULONG (&reds_)[3];
    const ULONG (&greens_)[3];
    const ULONG (&blues_)[3];
    wide area_;
};

} // namespace

void fill_gradient_triangle(const TRIVERTEX& a, const TRIVERTEX& b, const TRIVERTEX& c,
                            const RECTL& bound, const clip_view& clip,
                            const gradient_shader& shader) {
    const TRIVERTEX* v[3] = {&a, &b, &c};
    point2 p[3] = {doubled(a), doubled(b), doubled(c)};
    wide area = edge(p[0], p[1]).at(p[2].x, p[2].y);
    if (area == 0) {
        return;
    }
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(p[1], p[2]);
        area = -area;
    }
    // Edge i is the one facing vertex i, so its function is vertex i's barycentric weight.
    const edge edges[3] = {edge(p[1], p[2]), edge(p[2], p[0]), edge(p[0], p[1])};
    const ULONG reds[3] = {v[0]->Red, v[1]->Red, v[2]->Red};
    const ULONG greens[3] = {v[0]->Green, v[1]->Green, v[2]->Green};
    const ULONG blues[3] = {v[0]->Blue, v[1]->Blue, v[2]->Blue};

    // Centres x + 1/2 inside [min x, max x] belong to pixels min x .. max x - 1.
    const RECTL box{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                    std::max({a.y, b.y, c.y})};
    triangle_blitter triangle(shader, edges, reds, greens, blues, area);
    clipping_blitter(clip, shader.size(), triangle).blit_rect(intersect(box, bound));
}

} // namespace kt739::engine
