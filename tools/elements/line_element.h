// Lines between two points: one dot wide as a cosmetic line, wider as a stroked path with flat
// ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "elements/layout_element.h"
#include "layout/layout_box.h"

namespace kt739::tools {

struct line_element {
    static constexpr const char* type = "line";
    static constexpr std::string_view properties[] = {"type", "x1",     "y1",          "x2",
                                                      "y2",   "stroke", "stroke_width"};
    static line_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;

    layout_point from;
    layout_point to;
    rgb stroke = make_rgb(0, 0, 0);
    std::optional<length> width; // nothing: a one-dot (cosmetic) line
};

} // namespace kt739::tools
