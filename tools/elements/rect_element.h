// Rectangles: square-cornered ones painted as regions, with their frame inside the box; rounded
// ones drawn as a path.
#pragma once

#include <string>
#include <string_view>

#include "elements/layout_element.h"
#include "elements/shape_style.h"
#include "layout/layout_box.h"

namespace kt739::tools {

struct rect_element {
    static constexpr const char* type = "rect";
    static constexpr std::string_view properties[] = {
        "type", "x", "y", "width", "height", "fill", "stroke", "stroke_width", "radius"};
    static rect_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;

    layout_box area;
    shape_style style;
    length radius; // rounded corners when above zero
};

} // namespace kt739::tools
