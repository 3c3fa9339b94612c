// Reading ellipses and drawing them as a path.
#include "elements/ellipse_element.h"

#include "elements/card_canvas.h"
#include "layout/properties.h"

namespace kt739::tools {

// Turns a box and a style into an ellipse path, keeping the edges in fractional dots.
ellipse_element ellipse_element::read(const json_object& object, const element_reading&) {
    return ellipse_element{required_box(object), read_style(object)};
}

void ellipse_element::draw(card_canvas& canvas, const std::string&) const {
    const card_space& space = canvas.space;
    double left = space.fx(area.x);
    double top = space.fy(area.y);
    double right = left + space.fx(area.width);
    double bottom = top + space.fy(area.height);
    if (style.stroke) {
        // A pen is centred on its path, so each edge moves in by half the pen's width to keep the
        // outline inside the box: with a 4-dot pen, edges at 10 and 50 become 12 and 48.
        inset(left, top, right, bottom, pen_for(space, style.stroke_width).width / 2);
    }
    gdi::path shape;
    shape.ellipse(left, top, right, bottom);
    draw_shape(canvas, shape, style, gdi::fill_mode::winding);
}

} // namespace kt739::tools
