// Reading rectangles and drawing them as paint or, with rounded corners, as a path.
#include "elements/rect_element.h"

#include <algorithm>

#include "elements/card_canvas.h"
#include "layout/properties.h"

namespace kt739::tools {

// Reads a box, a style and an optional radius, then draws by one of two routes chosen by the
// radius. Above zero, the box becomes a path in fractional dots, handed to the shared shape
// drawing. Otherwise it is painted as whole-dot rectangles, the fill first and the frame over it,
// so the frame stays visible.
rect_element rect_element::read(const json_object& object, const element_reading&) {
    return rect_element{required_box(object), read_style(object),
                        read_length(object, "radius", true).value_or(length{})};
}

void rect_element::draw(card_canvas& canvas, const std::string&) const {
    const card_space& space = canvas.space;
    if (radius.value > 0) {
        double left = space.fx(area.x);
        double top = space.fy(area.y);
        double right = left + space.fx(area.width);
        double bottom = top + space.fy(area.height);
        double rx = space.fx(radius);
        double ry = space.fy(radius);
        if (style.stroke) {
            // A pen straddles its path, so the path moves in by half the pen and the radii shrink
            // alike: a 4-dot pen with radius 10 gives an inset of 2 and radius 8. A cosmetic pen
            // has width 0 and moves nothing.
            const double half = pen_for(space, style.stroke_width).width / 2;
            inset(left, top, right, bottom, half);
            rx = std::max(0.0, rx - half);
            ry = std::max(0.0, ry - half);
        }
        gdi::path shape;
        shape.rounded_rectangle(left, top, right, bottom, rx, ry);
        draw_shape(canvas, shape, style, gdi::fill_mode::winding);
        return;
    }
    const RECTL box = space.rect(area);
    if (style.fill) {
        canvas.dc.paint(engine::region(box), *style.fill);
    }
    if (style.stroke) {
        // The frame lies inside the box, at least one dot wide.
        const LONG wx = std::max<LONG>(1, space.x(style.stroke_width));
        const LONG wy = std::max<LONG>(1, space.y(style.stroke_width));
        // Top, bottom, left and right strips, overlapping at the corners. The clamps keep them
        // inside a small box: with top 10, bottom 12 and wy 5, both horizontal strips run from 10
        // to 12.
        const RECTL frame[] = {
            {box.left, box.top, box.right, std::min(box.bottom, box.top + wy)},
            {box.left, std::max(box.top, box.bottom - wy), box.right, box.bottom},
            {box.left, box.top, std::min(box.right, box.left + wx), box.bottom},
            {std::max(box.left, box.right - wx), box.top, box.right, box.bottom},
        };
        canvas.dc.paint(frame, *style.stroke);
    }
}

} // namespace kt739::tools
