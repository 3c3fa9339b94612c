// Reading lines and drawing them as a line or a stroked path.
#include "elements/line_element.h"

#include "elements/card_canvas.h"
#include "elements/shape_style.h"
#include "layout/properties.h"

namespace kt739::tools {

line_element line_element::read(const json_object& object, const element_reading&) {
    line_element line;
    line.from = {required_length(object, "x1"), required_length(object, "y1")};
    line.to = {required_length(object, "x2"), required_length(object, "y2")};
    line.stroke = read_colour(object, "stroke").value_or(line.stroke);
    line.width = read_length(object, "stroke_width", true);
    return line;
}

void line_element::draw(card_canvas& canvas, const std::string&) const {
    const card_space& space = canvas.space;
    if (!width) {
        canvas.dc.line(space.x(from.x), space.y(from.y), space.x(to.x), space.y(to.y), stroke);
        return;
    }
    gdi::path shape;
    shape.move_to(space.fx(from.x), space.fy(from.y)).line_to(space.fx(to.x), space.fy(to.y));
    gdi::pen pen = pen_for(space, *width);
    // A line ends where it says, not half its width further.
    pen.cap = gdi::line_cap::flat;
    canvas.dc.stroke_path(shape, stroke, pen);
}

} // namespace kt739::tools
