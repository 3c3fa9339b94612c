// Application paths: commands kept in 28.4 fixed point and replayed into the engine's builder.
#include "gdi/path.h"

#include <algorithm>

namespace kt739::gdi {
namespace {

// Records figures as a flat list of commands, turning each coordinate to fixed point as it is
// added, and makes an engine path from them on demand. The drawing methods feed add or add_shape,
// which append to commands_ and return the path so that calls can be chained. build replays the
// list in order through a new builder and leaves it unchanged, so a path can be built again or
// extended afterwards.
POINTFIX fix(double x, double y) {
    return POINTFIX{engine::fix_from(x), engine::fix_from(y)};
}

engine::fix_rect fix_box(double left, double top, double right, double bottom) {
    return engine::fix_rect{engine::fix_from(left), engine::fix_from(top), engine::fix_from(right),
                            engine::fix_from(bottom)};
}

// Whole pixels need no rounding: an edge at 10 becomes 160 in 28.4.
engine::fix_rect fix_box(const RECTL& r) {
    return engine::fix_rect{engine::fix_from_pixels(r.left), engine::fix_from_pixels(r.top),
                            engine::fix_from_pixels(r.right), engine::fix_from_pixels(r.bottom)};
}

} // namespace

path& path::add(kind what, std::initializer_list<POINTFIX> points) {
    command c{what, {}, {}, 0, 0};
    // The length is not checked, so a caller must not pass more points than a command holds;
    // bezier_to passes the most, three, and close passes none.
    std::copy(points.begin(), points.end(), c.points);
    commands_.push_back(c);
    return *this;
}

// The radii matter only to rounded rectangles; build ignores them for the other shapes.
path& path::add_shape(kind what, const engine::fix_rect& box, FIX rx, FIX ry) {
    commands_.push_back(command{what, {}, box, rx, ry});
    return *this;
}

path& path::move_to(double x, double y) {
    return add(kind::move, {fix(x, y)});
}

path& path::line_to(double x, double y) {
    return add(kind::line, {fix(x, y)});
}

path& path::bezier_to(double x1, double y1, double x2, double y2, double x3, double y3) {
    return add(kind::bezier, {fix(x1, y1), fix(x2, y2), fix(x3, y3)});
}

path& path::close() {
    return add(kind::close, {});
}

path& path::polyline(std::span<const page_point> points) {
    // Needed before points[0] is read; an empty span records nothing.
    if (points.empty()) {
        return *this;
    }
    move_to(points[0].x, points[0].y);
    // Three points give a move and two lines, and a single point only a move.
    for (const page_point& p : points.subspan(1)) {
        line_to(p.x, p.y);
    }
    return *this;
}

path& path::polygon(std::span<const page_point> points) {
    // The first point need not be repeated at the end, since closing the figure joins back to it:
    // four corners give a move, three lines and a close.
    return polyline(points).close();
}

path& path::rectangle(double left, double top, double right, double bottom) {
    return add_shape(kind::rectangle, fix_box(left, top, right, bottom));
}

path& path::rectangle(const RECTL& r) {
    return add_shape(kind::rectangle, fix_box(r));
}

path& path::rounded_rectangle(double left, double top, double right, double bottom, double rx,
                              double ry) {
    return add_shape(kind::rounded_rectangle, fix_box(left, top, right, bottom),
                     engine::fix_from(rx), engine::fix_from(ry));
}

path& path::rounded_rectangle(const RECTL& r, double rx, double ry) {
    return add_shape(kind::rounded_rectangle, fix_box(r), engine::fix_from(rx),
                     engine::fix_from(ry));
}

path& path::ellipse(double left, double top, double right, double bottom) {
    return add_shape(kind::ellipse, fix_box(left, top, right, bottom));
}

path& path::ellipse(const RECTL& r) {
    return add_shape(kind::ellipse, fix_box(r));
}

engine::object_ptr<engine::path_object> path::build() const {
    engine::path_builder builder;
    for (const command& c : commands_) {
        // There is no default, so a new kind needs its own case here or build passes over it.
        switch (c.what) {
        case kind::move:
            builder.move_to(c.points[0]);
            break;
        case kind::line:
            builder.line_to(c.points[0]);
            break;
        case kind::bezier:
            builder.bezier_to(c.points[0], c.points[1], c.points[2]);
            break;
        case kind::close:
            builder.close_figure();
            break;
        case kind::rectangle:
            builder.rectangle(c.box);
            break;
        case kind::rounded_rectangle:
            builder.rounded_rectangle(c.box, c.rx, c.ry);
            break;
        case kind::ellipse:
            builder.ellipse(c.box);
            break;
        }
    }
    // The result is handed on untested, so a null from the builder would reach the caller.
    return builder.finish();
}

} // namespace kt739::gdi
