// What the closed shapes (rectangles, ellipses, polygons, paths) share: a fill, an outline or
// both, read the same way and drawn in one path call.
#pragma once

#include <optional>

#include "elements/card_canvas.h"
#include "gdi/path.h"
#include "layout/units.h"

namespace kt739::tools {

class json_object;

struct shape_style {
    std::optional<rgb> fill;
    std::optional<rgb> stroke;
    length stroke_width = millimetres(0.25);
};

// fill, stroke and stroke_width; a shape with neither colour is filled black.
shape_style read_style(const json_object& object);

// The pen of an outline `width` wide on the card.
gdi::pen pen_for(const card_space& space, const length& width);

// The fill, the outline or both of a closed shape, in one path call.
void draw_shape(card_canvas& canvas, const gdi::path& shape, const shape_style& style,
                gdi::fill_mode rule);

// A box shrunk on every side, for outlines that stay inside their element's box.
void inset(double& left, double& top, double& right, double& bottom, double by);

} // namespace kt739::tools
