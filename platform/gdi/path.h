// The path an application builds for fill_path, stroke_path and stroke_and_fill_path: figures
// of lines and Bezier curves and closed shapes, in page coordinates.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "engine/engine_memory.h"
#include "engine/path_object.h"
#include "gdi/drawing_types.h"
#include "host/ddi_types.h"

namespace kt739::gdi {

// Coordinates are page pixels, whole or fractional, rounded to the nearest sixteenth (the
// engine's 28.4 fixed point) as they are added, and saturated to what that holds. Like an
// application's path: the current point starts at (0, 0); a figure begins at the current point
// with its first line or curve; move_to ends the open figure, open. The shapes are closed
// figures of their own that run clockwise on the page (y down) and accept their edges in either
// order. Every call returns the path, so calls chain.
class path {
  public:
    path& move_to(double x, double y);
    path& line_to(double x, double y);
    // A cubic Bezier curve from the current point through two control points to (x3, y3).
    path& bezier_to(double x1, double y1, double x2, double y2, double x3, double y3);
    // Closes the open figure with a line back to its start; nothing when none is open.
    path& close();

    // An open figure through the points, and the same figure closed.
    path& polyline(std::span<const page_point> points);
    path& polygon(std::span<const page_point> points);
    path& rectangle(double left, double top, double right, double bottom);
    path& rectangle(const RECTL& r);
    // Corners are quarter ellipses of radii rx and ry, each cut to half the rectangle's size;
    // a radius of 0 gives the plain rectangle.
    path& rounded_rectangle(double left, double top, double right, double bottom, double rx,
                            double ry);
    path& rounded_rectangle(const RECTL& r, double rx, double ry);
    // The ellipse inscribed in the rectangle, four Bezier curves.
    path& ellipse(double left, double top, double right, double bottom);
    path& ellipse(const RECTL& r);

    // Nothing has been added.
    bool empty() const { return commands_.empty(); }
    void clear() { commands_.clear(); }

    // The path as an engine path object in page coordinates; nullptr when memory runs out.
    engine::object_ptr<engine::path_object> build() const;

  private:
    enum class kind { move, line, bezier, close, rectangle, rounded_rectangle, ellipse };
    struct command {
        kind what;
        POINTFIX points[3];
        engine::fix_rect box;
        FIX rx;
        FIX ry;
    };
    path& add(kind what, std::initializer_list<POINTFIX> points);
    path& add_shape(kind what, const engine::fix_rect& box, FIX rx = 0, FIX ry = 0);

    std::vector<command> commands_;
};

} // namespace kt739::gdi
