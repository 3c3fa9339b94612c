// Regions: sets of pixels held as non-overlapping rectangles, the shape behind clip objects.
#pragma once

#include <span>
#include <vector>

#include "host/win32_types.h"

namespace kt739::engine {

// A region is kept in bands: rectangles sorted from top to bottom and, within a band (rows that
// share top and bottom), from left to right, never overlapping or touching sideways, with
// vertically equal neighbouring bands merged. Edges are exclusive on the right and bottom. Two
// regions covering the same pixels therefore hold the same rectangles.
class region {
  public:
    region() = default;
    // The pixels of one rectangle; an empty or inverted rectangle gives the empty region.
    explicit region(const RECTL& r);
    // The union of any rectangles, overlapping or not; empty ones add nothing.
    static region from_rects(std::span<const RECTL> rects);

    region united(const region& other) const;
    region intersected(const region& other) const;
    region intersected(const RECTL& r) const { return intersected(region(r)); }
    region subtracted(const region& other) const;
    region subtracted(const RECTL& r) const { return subtracted(region(r)); }
    region translated(LONG dx, LONG dy) const;

    bool empty() const { return rects_.empty(); }
    // The smallest rectangle around the region; (0, 0, 0, 0) when it is empty.
    RECTL bounds() const;
    std::span<const RECTL> rects() const { return rects_; }
    bool contains(LONG x, LONG y) const;

    friend bool operator==(const region& a, const region& b);

  private:
    enum class op { unite, intersect, subtract };
    static region combine(std::span<const RECTL> a, std::span<const RECTL> b, op how);

    std::vector<RECTL> rects_;
};

} // namespace kt739::engine
