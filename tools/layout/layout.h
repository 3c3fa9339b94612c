// Card layouts: cards, each a list of elements drawn in order, with lengths as written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "layout/card_orientation.h"
#include "layout/svg_path.h"
#include "layout/units.h"

namespace kt739::tools {

struct layout_point {
    length x;
    length y;
};

// A rectangle on the card: its top-left corner and size.
struct layout_box {
    length x;
    length y;
    length width;
    length height;
};

enum class image_fit { stretch, contain, cover };

struct image_element {
    std::filesystem::path source;   // as resolved against the layout's folder
    std::optional<layout_box> area; // nothing: the whole card
    image_fit fit = image_fit::contain;
    double rotate = 0; // degrees, clockwise on the card
    double opacity = 1;
    std::optional<rgb> transparent;
};

enum class text_align { left, center, right };

struct text_element {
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

struct shape_style {
    std::optional<rgb> fill;
    std::optional<rgb> stroke;
    length stroke_width = millimetres(0.25);
};

struct rect_element {
    layout_box area;
    shape_style style;
    length radius; // rounded corners when above zero
};

struct ellipse_element {
    layout_box area; // the ellipse is inscribed in it
    shape_style style;
};

struct polygon_element {
    std::vector<layout_point> points;
    shape_style style;
};

struct line_element {
    layout_point from;
    layout_point to;
    rgb stroke = make_rgb(0, 0, 0);
    std::optional<length> width; // nothing: a one-dot (cosmetic) line
};

enum class fill_rule { nonzero, evenodd };

struct path_element {
    std::vector<path_step> steps; // millimetres on the card
    shape_style style;
    fill_rule rule = fill_rule::nonzero;
};

enum class gradient_direction { horizontal, vertical };

struct gradient_element {
    layout_box area;
    rgb from = make_rgb(0, 0, 0);
    rgb to = make_rgb(255, 255, 255);
    gradient_direction direction = gradient_direction::horizontal;
};

using element_kind = std::variant<image_element, text_element, rect_element, ellipse_element,
                                  polygon_element, line_element, path_element, gradient_element>;

struct element {
    element_kind kind;
    std::string where; // "card.json: card 1, element 3 (text)", for messages
};

struct card {
    std::vector<element> elements;
    std::optional<int> copies;
    std::optional<card_orientation> orientation;
    std::string where; // "card.json: card 1"
};

struct layout {
    std::vector<card> cards;
};

// The element type's name as layouts write it.
const char* type_name(const element_kind& kind);

} // namespace kt739::tools
