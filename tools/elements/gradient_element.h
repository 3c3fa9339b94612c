// Gradients: a box whose colour runs from one edge to the other, drawn as a gradient fill.
#pragma once

#include <string>
#include <string_view>

#include "elements/layout_element.h"
#include "layout/layout_box.h"

namespace kt739::tools {

enum class gradient_direction { horizontal, vertical };

struct gradient_element {
    static constexpr const char* type = "gradient";
    static constexpr std::string_view properties[] = {"type",   "x",    "y",  "width",
                                                      "height", "from", "to", "direction"};
    static gradient_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;

    layout_box area;
    rgb from = make_rgb(0, 0, 0);
    rgb to = make_rgb(255, 255, 255);
    gradient_direction direction = gradient_direction::horizontal;
};

} // namespace kt739::tools
