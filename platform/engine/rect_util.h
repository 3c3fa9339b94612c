// Plain rectangle arithmetic for the engine; rectangles have exclusive right and bottom edges.
#pragma once

#include <algorithm>

#include "host/win32_types.h"

namespace kt739::engine {

// Empty when it covers no pixel, which includes every inverted rectangle.
constexpr bool is_empty(const RECTL& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

constexpr bool same_rect(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

constexpr RECTL intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

// The least rectangle holding both; an empty one adds nothing.
constexpr RECTL united(const RECTL& a, const RECTL& b) {
    if (is_empty(a)) {
        return b;
    }
    if (is_empty(b)) {
        return a;
    }
    return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

// The rectangle with its edges swapped into order, for callers that pass mirrored ones.
constexpr RECTL ordered(const RECTL& r) {
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

constexpr RECTL offset(const RECTL& r, LONG dx, LONG dy) {
    return RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

constexpr RECTL surface_bounds(const SIZEL& size) {
    return RECTL{0, 0, size.cx, size.cy};
}

constexpr bool contains(const RECTL& r, LONG x, LONG y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace kt739::engine
