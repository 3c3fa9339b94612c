// Polygons through three or more points, drawn as one closed path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "elements/layout_element.h"
#include "elements/shape_style.h"
#include "layout/layout_box.h"

namespace kt739::tools {

// A polygon is read into corner points in layout lengths, kept in the order given, and a style;
// drawing converts them to device dots, so one value can be drawn at different resolutions.
struct polygon_element {
    static constexpr const char* type = "polygon";
    static constexpr std::string_view properties[] = {"type", "points", "fill", "stroke",
                                                      "stroke_width"};
    static polygon_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;

    std::vector<layout_point> points;
    shape_style style;
};

} // namespace kt739::tools
