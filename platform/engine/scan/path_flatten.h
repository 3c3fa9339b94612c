// Flattening: a path's Bezier curves replaced by lines within a quarter pixel of the curve,
// worked out in fixed point, so fills and strokes only ever see polylines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "engine/engine_memory.h"
#include "engine/path_object.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// A box in 28.4 units; curves entirely outside it do not need their detail.
struct fix_box {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;

    static constexpr fix_box everywhere() {
        constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max() / 4;
        return fix_box{-big, -big, big, big};
    }
};

// How far a flattened curve may stray from the true one: a quarter pixel, in 28.4 units.
constexpr std::int64_t flatness_tolerance = 4;

// One figure of a flattened path: points begin .. end - 1 of its path, closed or open.
struct flat_figure {
    std::size_t begin;
    std::size_t end;
    bool closed;
};

struct flat_path {
    engine_vector<POINTFIX> points;
    engine_vector<flat_figure> figures;

    std::span<const POINTFIX> points_of(const flat_figure& f) const {
        return std::span<const POINTFIX>(points).subspan(f.begin, f.end - f.begin);
    }
};

// Appends the points after p[0] of the curve p[0] .. p[3]: its end points exactly and points in
// between so that the lines stay within the tolerance. A curve whose control points all lie on
// one side outside interest becomes its chord: curve and chord differ by a loop outside the box,
// which winds around no point inside it, so fills inside are the same. Throws std::bad_alloc.
void flatten_bezier(const POINTFIX (&p)[4], const fix_box& interest, engine_vector<POINTFIX>& out);

// The path as figures of points, in the path's order. A path moved from another has its curves
// subdivided once for both, kept with the other. Throws std::bad_alloc.
flat_path flatten_path(const path_object& path, const fix_box& interest);

} // namespace kt739::engine
