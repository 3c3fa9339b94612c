// Reading and drawing the fill and outline of closed shapes.
#include "elements/shape_style.h"

#include "layout/properties.h"

namespace kt739::tools {

// Turns style properties into fill, outline and pen choices for closed shapes. Reading leaves at
// least one colour set, which drawing relies on: a style with neither draws nothing.
shape_style read_style(const json_object& object) {
    shape_style style;
    style.fill = read_colour(object, "fill");
    style.stroke = read_colour(object, "stroke");
    if (const auto width = read_length(object, "stroke_width", true)) {
        style.stroke_width = *width;
    }
    if (!style.fill && !style.stroke) {
        style.fill = make_rgb(0, 0, 0);
    }
    return style;
}

gdi::pen pen_for(const card_space& space, const length& width) {
    gdi::pen pen;
    // One pen width serves both axes, so unequal resolutions are averaged: 3 dots across and 5
    // down give 4.
    const double dots = (space.fx(width) + space.fy(width)) / 2;
    // Up to a dot wide, a line is the device's thinnest: a cosmetic one.
    pen.width = dots <= 1 ? 0 : dots;
    return pen;
}

void draw_shape(card_canvas& canvas, const gdi::path& shape, const shape_style& style,
                gdi::fill_mode rule) {
    if (style.fill && style.stroke) {
        canvas.dc.stroke_and_fill_path(
            shape, *style.stroke, pen_for(canvas.space, style.stroke_width), *style.fill, rule);
    } else if (style.fill) {
        canvas.dc.fill_path(shape, *style.fill, rule);
    } else if (style.stroke) {
        // An outline alone needs no fill rule, so `rule` goes unused here.
        canvas.dc.stroke_path(shape, *style.stroke, pen_for(canvas.space, style.stroke_width));
    }
}

// Changes the caller's edges in place; width and height each shrink by twice `by`.
void inset(double& left, double& top, double& right, double& bottom, double by) {
    left += by;
    top += by;
    right -= by;
    bottom -= by;
}

} // namespace kt739::tools
