// Text: a line in a font, placed by the top of the line, aligned in a box with a width, drawn
// through text output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "elements/layout_element.h"
#include "layout/layout_box.h"

namespace kt739::tools {

enum class text_align { left, center, right };

struct text_element {
    static constexpr const char* type = "text";
    static constexpr std::string_view properties[] = {"type",   "text",  "x",          "y",
                                                      "width",  "font",  "size",       "bold",
                                                      "italic", "color", "background", "align"};
    static text_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;

    std::string text; // UTF-8
    layout_point at;  // the top-left corner of the text's line, or of its box with a width
    std::optional<length> width;
    std::string font = "DejaVu Sans";
    length size = {10, length_unit::pt}; // the font's em height
    bool bold = false;
    bool italic = false;
    rgb color = make_rgb(0, 0, 0);
    std::optional<rgb> background;
    text_align align = text_align::left;
};

} // namespace kt739::tools
