// Path objects: the PATHOBJ handed to drivers, the builder the front makes them with, and the
// enumeration of their records that PATHOBJ_vEnumStart and PATHOBJ_bEnum deliver.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "engine/engine_memory.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// A rectangle in 28.4 fixed point; the builder's shapes accept its edges in either order.
struct fix_rect {
    FIX left;
    FIX top;
    FIX right;
    FIX bottom;
};

// 28.4 fixed point from whole pixels or from a fractional value, saturated to what FIX holds.
FIX fix_from_pixels(LONG pixels) noexcept;
FIX fix_from(double pixels) noexcept;
POINTFIX fix_point(LONG x, LONG y) noexcept;

// One record of a path as PATHOBJ_bEnum delivers it: count points from first, with PD_* flags.
struct path_record {
    FLONG flags;
    std::size_t first;
    ULONG count;
};

// The points each Bezier curve of a path flattened to, kept for the copies moved from it: a
// curve k's points are points[first, first + count) with start its first control point when
// they were worked out; count 0 while they are not yet.
struct flat_curves {
    struct curve {
        POINTFIX start{0, 0};
        std::size_t first = 0;
        std::size_t count = 0;
    };
    engine_vector<curve> curves;
    engine_vector<POINTFIX> points;
};

class path_object {
  public:
    path_object() = default;
    // Leaves the record table.
    ~path_object();
    path_object(const path_object&) = delete;
    path_object& operator=(const path_object&) = delete;

    // The record drivers receive; its address is registered, so PATHOBJ_* and the engine's
    // path drawing find this object. fl has PO_BEZIERS when a figure has curves and
    // PO_ELLIPSE when the path is one ellipse; cCurves counts lines and curves drawn
    // explicitly (the closing line of a closed figure is implied, not counted).
    PATHOBJ po{};

    // All points, control points included, record after record.
    std::span<const POINTFIX> points() const { return points_; }
    std::span<const path_record> records() const { return records_; }
    std::span<const POINTFIX> points_of(const path_record& r) const {
        return std::span<const POINTFIX>(points_).subspan(r.first, r.count);
    }
    bool empty() const { return records_.empty(); }
    // The box around every point, control points included; nothing for an empty path.
    std::optional<fix_rect> bounds() const;

    // The path this one is an exact whole-pixel move of (see moved_path), whose flat_curves
    // its curves are flattened from; nullptr when it is none.
    const path_object* moved_from() const { return moved_from_; }
    flat_curves& kept_curves() const { return kept_curves_; }

    // PATHOBJ_vEnumStart: the next record delivered is the first.
    void start_enumeration() { cursor_ = 0; }
    // PATHOBJ_bEnum: the next record into out (count 0 once none is left); true while more
    // records follow it.
    bool enumerate(PATHDATA& out);

  private:
    friend class path_builder;
    friend object_ptr<path_object> moved_path(const path_object& path, LONG dx, LONG dy) noexcept;

    engine_vector<POINTFIX> points_;
    engine_vector<path_record> records_;
    std::size_t cursor_ = 0;
    const path_object* moved_from_ = nullptr;
    // Filled while copies moved from this path are drawn.
    mutable flat_curves kept_curves_;
};

// A copy of the path moved by (dx, dy) whole pixels: the same records and PATHOBJ, every point
// moved and saturated to what FIX holds. When no point saturated, the copy's curves are
// flattened once for the path and every copy (its moved_from() is path, which must outlive
// it), as fixed-point subdivision moves with its points. nullptr (last error
// ERROR_NOT_ENOUGH_MEMORY) when memory runs out.
object_ptr<path_object> moved_path(const path_object& path, LONG dx, LONG dy) noexcept;

// Builds a path figure by figure, as an application draws one. Coordinates are 28.4 fixed
// point device coordinates. The current point starts at (0, 0); a figure begins at the current
// point with its first line or curve, so a move_to followed by another move_to (or by nothing)
// leaves no figure. Every call is noexcept: when memory runs out the builder remembers it and
// finish() gives nullptr.
class path_builder {
  public:
    path_builder() = default;

    // Ends the current figure, open, and moves the current point.
    void move_to(POINTFIX p) noexcept;
    void line_to(POINTFIX p) noexcept;
    // A cubic Bezier curve from the current point through two control points to end.
    void bezier_to(POINTFIX c1, POINTFIX c2, POINTFIX end) noexcept;
    // Closes the current figure with an implied line back to its start, which becomes the
    // current point; nothing when no figure is open.
    void close_figure() noexcept;

    // A closed figure through the points, in their order; the current point is left at the
    // first.
    void polygon(std::span<const POINTFIX> points) noexcept;
    // An open figure through the points.
    void polyline(std::span<const POINTFIX> points) noexcept;
    // Closed figures of their own, each starting a new figure and leaving the current point at
    // its start. They run clockwise on the device (y down), taking their edges in either order:
    // the rectangles from the top edge rightwards, the ellipse from its rightmost point down.
    void rectangle(const fix_rect& r) noexcept;
    // Corners are quarter ellipses of radii rx and ry, each at most half the rectangle's size;
    // radii of 0 give the plain rectangle.
    void rounded_rectangle(const fix_rect& r, FIX rx, FIX ry) noexcept;
    // The ellipse inscribed in the rectangle, four Bezier curves from its rightmost point.
    void ellipse(const fix_rect& r) noexcept;

    // Memory ran out in an earlier call.
    bool failed() const { return failed_; }
    // The registered path, the open figure ended; the builder is then empty again. nullptr
    // (last error ERROR_NOT_ENOUGH_MEMORY) when memory ran out.
    object_ptr<path_object> finish() noexcept;

  private:
    enum class segment_kind { line, bezier };
    void add_segment(segment_kind kind, std::span<const POINTFIX> points);
    void end_figure(FLONG flags) noexcept;
    template <class Build> void guarded(Build&& build) noexcept;

    engine_vector<POINTFIX> points_;
    engine_vector<path_record> records_;
    POINTFIX start_{0, 0};
    POINTFIX current_{0, 0};
    bool figure_open_ = false;
    segment_kind last_kind_ = segment_kind::line;
    ULONG curves_ = 0;
    bool has_beziers_ = false;
    std::size_t figures_ = 0;
    std::size_t ellipses_ = 0;
    bool failed_ = false;
};

// The object behind a record the engine lent, or nullptr.
path_object* find_path(const PATHOBJ* ppo) noexcept;

} // namespace kt739::engine
