// Paths written as SVG path data in millimetres, filled by either rule and outlined.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "elements/layout_element.h"
#include "elements/shape_style.h"
#include "layout/svg_path.h"

namespace kt739::tools {

enum class fill_rule { nonzero, evenodd };

struct path_element {
    static constexpr const char* type = "path";
    static constexpr std::string_view properties[] = {"type",         "d",        "fill", "stroke",
                                                      "stroke_width", "fill_rule"};
    static path_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;

    std::vector<path_step> steps; // millimetres on the card
    shape_style style;
    fill_rule rule = fill_rule::nonzero;
};

} // namespace kt739::tools
