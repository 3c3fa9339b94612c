// Ellipses inscribed in a box, their outline inside it, drawn as a path.
#pragma once

#include <string>
#include <string_view>

#include "elements/layout_element.h"
#include "elements/shape_style.h"
#include "layout/layout_box.h"

namespace kt739::tools {

struct ellipse_element {
    static constexpr const char* type = "ellipse";
    static constexpr std::string_view properties[] = {"type",   "x",    "y",      "width",
                                                      "height", "fill", "stroke", "stroke_width"};
    static ellipse_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;

    layout_box area; // the ellipse is inscribed in it
    shape_style style;
};

} // namespace kt739::tools
