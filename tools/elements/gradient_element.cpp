// Reading gradients and drawing them as a gradient fill of one rectangle.
#include "elements/gradient_element.h"

#include "elements/card_canvas.h"
#include "layout/properties.h"

namespace kt739::tools {

// Shades one rectangle between two colours: reading falls back to the element's default colours
// and to horizontal, and drawing rounds the box to whole dots and passes it on as a mesh of two
// corners.
gradient_element gradient_element::read(const json_object& object, const element_reading&) {
    gradient_element gradient;
    gradient.area = required_box(object);
    gradient.from = read_colour(object, "from").value_or(gradient.from);
    gradient.to = read_colour(object, "to").value_or(gradient.to);
    gradient.direction =
        read_choice<gradient_direction>(object, "direction",
                                        {{"horizontal", gradient_direction::horizontal},
                                         {"vertical", gradient_direction::vertical}})
            .value_or(gradient_direction::horizontal);
    return gradient;
}

void gradient_element::draw(card_canvas& canvas, const std::string&) const {
    const RECTL box = canvas.space.rect(area);
    // A very thin box can round to nothing: edges at 0.1 and 0.4 dots both become 0, and there is
    // no area to shade.
    if (is_empty(box)) {
        return;
    }
    const gdi::gradient_vertex corners[] = {{box.left, box.top, from}, {box.right, box.bottom, to}};
    // The numbers are indexes into corners: 0 is the top left with the starting colour, 1 the
    // bottom right with the final one. Their order must match that array.
    const GRADIENT_RECT mesh[] = {{0, 1}};
    canvas.dc.gradient_fill(corners, mesh,
                            direction == gradient_direction::vertical
                                ? gdi::gradient_direction::vertical
                                : gdi::gradient_direction::horizontal);
}

} // namespace kt739::tools
