// Text: lines in a font, placed by the top of the first line, wrapped at spaces or shrunk to
// fit a box, turned by any angle about its top-left corner, shaped by HarfBuzz and drawn
// through glyph output with the shaped positions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "elements/layout_element.h"
#include "layout/layout_box.h"
#include "text/text_layout.h"

namespace kt739::tools {

struct card_space;

enum class text_align { left, center, right };
enum class text_fit { wrap, shrink };

struct text_element {
    static constexpr const char* type = "text";
    static constexpr std::string_view properties[] = {
        "type",  "text",         "x",    "y",        "width", "height",
        "font",  "size",         "bold", "italic",   "color", "background",
        "align", "line_spacing", "fit",  "min_size", "rotate"};
    static text_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;

    // The lines as they are drawn, at the size the fit chose, in device pixels; a box is
    // overflowed when a line is wider than `width` or the block taller than `height`.
    text_block lay_out(card_canvas& canvas) const;
    bool overflows(const text_block& block, const card_space& space) const;

    std::string text; // UTF-8; "\n" starts a new line
    layout_point at;  // the top-left corner of the text's first line, or of its box
    std::optional<length> width;
    std::optional<length> height;
    std::string font = "DejaVu Sans";
    length size = {10, length_unit::pt};    // the font's em height
    length min_size = {4, length_unit::pt}; // the smallest a shrinking text gets
    double line_spacing = 1.2;              // baseline to baseline, in ems
    text_fit fit = text_fit::wrap;
    double rotate = 0; // degrees clockwise about `at`
    bool bold = false;
    bool italic = false;
    rgb color = make_rgb(0, 0, 0);
    std::optional<rgb> background;
    text_align align = text_align::left;
};

} // namespace kt739::tools
