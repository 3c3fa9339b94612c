// The layout reader: JSON to cards and elements, every property checked.
#include "layout/layout_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "base/command_error.h"
#include "base/text.h"
#include "layout/json_file.h"

namespace kt739::tools {
namespace {

constexpr int max_copies = 9999;
// Beyond these a layout is not a card any more, and drawing it would take minutes.
constexpr std::size_t max_text_characters = 10000;
constexpr std::size_t max_polygon_points = 10000;
constexpr std::size_t max_path_segments = 10000;
constexpr std::uintmax_t max_layout_bytes = 16 << 20;
// Every glyph of a text is rendered whole, on the card or not, in time and memory that grow
// with the square of the size.
constexpr double max_font_mm = 100;

std::string number_text(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

length checked_length(const json_object& object, std::string_view key, const length& value,
                      bool non_negative) {
    const double mm = in_millimetres(value);
    if (non_negative && mm < 0) {
        object.fail(key, "must not be negative");
    }
    if (!(std::fabs(mm) <= max_length_mm)) {
        object.fail(key, (non_negative ? "must be at most "
                                       : "must be from -" + number_text(max_length_mm) + " to ") +
                             number_text(max_length_mm) + " mm, not " + length_text(value));
    }
    return value;
}

template <typename Value>
std::optional<Value> read_choice(const json_object& object, std::string_view key,
                                 const std::map<std::string, Value>& choices) {
    const std::optional<std::string> text = object.string(key);
    if (!text) {
        return std::nullopt;
    }
    const auto it = choices.find(*text);
    if (it == choices.end()) {
        std::string names;
        for (const auto& [name, value] : choices) {
            names += (names.empty() ? "" : ", ") + name;
        }
        object.fail(key, "must be one of " + names + ", not " + quote(*text));
    }
    return it->second;
}

std::optional<card_orientation> read_orientation(const json_object& object) {
    return read_choice<card_orientation>(
        object, "orientation",
        {{"portrait", card_orientation::portrait}, {"landscape", card_orientation::landscape}});
}

// A length as written, checked to lie within reach (and not below zero for sizes).
length length_value(const json_object& object, std::string_view key, const nlohmann::json& value,
                    bool non_negative = false) {
    std::optional<length> result;
    if (value.is_number()) {
        result = millimetres(value.get<double>());
    } else if (value.is_string()) {
        result = parse_length(value.get<std::string>());
        if (!result) {
            object.fail(key, quote(value.get<std::string>()) +
                                 " is not a length: a number followed by mm, dot or pt");
        }
    } else {
        object.fail(key, "must be a number of millimetres or a string such as \"3.5mm\", "
                         "\"120dot\" or \"10pt\", not " +
                             json_type_name(value));
    }
    return checked_length(object, key, *result, non_negative);
}

std::optional<length> read_length(const json_object& object, std::string_view key,
                                  bool non_negative = false) {
    const nlohmann::json* value = object.find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return length_value(object, key, *value, non_negative);
}

length required_length(const json_object& object, std::string_view key, bool non_negative = false) {
    if (const auto value = read_length(object, key, non_negative)) {
        return *value;
    }
    object.fail(key, "is required");
}

std::optional<rgb> read_colour(const json_object& object, std::string_view key) {
    const std::optional<std::string> text = object.string(key);
    if (!text) {
        return std::nullopt;
    }
    if (const auto colour = parse_colour(*text)) {
        return colour;
    }
    object.fail(key, quote(*text) + " is not a colour of the form #rrggbb");
}

layout_box required_box(const json_object& object) {
    return {read_length(object, "x").value_or(length{}),
            read_length(object, "y").value_or(length{}), required_length(object, "width", true),
            required_length(object, "height", true)};
}

shape_style read_style(const json_object& object) {
    shape_style style;
    style.fill = read_colour(object, "fill");
    style.stroke = read_colour(object, "stroke");
    if (const auto width = read_length(object, "stroke_width", true)) {
        style.stroke_width = *width;
    }
    if (!style.fill && !style.stroke) {
        style.fill = make_rgb(0, 0, 0);
    }
    return style;
}

image_element read_image(const json_object& object, const std::filesystem::path& folder) {
    image_element image;
    const std::optional<std::string> source = object.string("src");
    if (!source || source->empty()) {
        object.fail("src", "is required: the image file");
    }
    // The file system would stop at the NUL and open another file than the one named.
    if (source->find('\0') != std::string::npos) {
        object.fail("src", "holds a NUL character, which no file name can");
    }
    image.source = folder / *source;
    if (object.has("x") || object.has("y") || object.has("width") || object.has("height")) {
        image.area = required_box(object);
    }
    image.fit = read_choice<image_fit>(object, "fit",
                                       {{"stretch", image_fit::stretch},
                                        {"contain", image_fit::contain},
                                        {"cover", image_fit::cover}})
                    .value_or(image_fit::contain);
    image.rotate = object.number("rotate").value_or(0);
    image.opacity = object.number("opacity").value_or(1);
    if (image.opacity < 0 || image.opacity > 1) {
        object.fail("opacity", "must be from 0 to 1");
    }
    image.transparent = read_colour(object, "transparent");
    // Each image is one drawing call, and no call rotates, blends and keys at once.
    const bool rotated = std::fmod(image.rotate, 360.0) != 0;
    if (rotated && image.opacity < 1) {
        object.fail("a rotated image cannot also have an opacity below 1");
    }
    if (rotated && image.transparent) {
        object.fail("a rotated image cannot also have a transparent colour");
    }
    if (image.opacity < 1 && image.transparent) {
        object.fail("an image with an opacity below 1 cannot also have a transparent colour");
    }
    return image;
}

text_element read_text(const json_object& object) {
    text_element text;
    const std::optional<std::string> content = object.string("text");
    if (!content) {
        object.fail("text", "is required");
    }
    text.text = *content;
    // UTF-8 continuation bytes do not start a character.
    const std::size_t characters =
        std::size_t(std::count_if(content->begin(), content->end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    if (characters > max_text_characters) {
        object.fail("text", "has " + std::to_string(characters) +
                                " characters, above the limit of " +
                                std::to_string(max_text_characters));
    }
    text.at = {read_length(object, "x").value_or(length{}),
               read_length(object, "y").value_or(length{})};
    text.width = read_length(object, "width", true);
    if (const auto font = object.string("font")) {
        if (font->empty()) {
            object.fail("font", "must name a font family");
        }
        text.font = *font;
    }
    if (const nlohmann::json* size = object.find("size")) {
        // A bare number is in points, as type sizes are.
        text.size = size->is_number() ? length{size->get<double>(), length_unit::pt}
                                      : length_value(object, "size", *size);
        if (text.size.value <= 0) {
            object.fail("size", "must be above zero");
        }
        if (!(in_millimetres(text.size) <= max_font_mm)) {
            object.fail("size", "must be at most " + number_text(max_font_mm) + " mm, not " +
                                    length_text(text.size));
        }
    }
    text.bold = object.boolean("bold").value_or(false);
    text.italic = object.boolean("italic").value_or(false);
    text.color = read_colour(object, "color").value_or(text.color);
    text.background = read_colour(object, "background");
    text.align = read_choice<text_align>(object, "align",
                                         {{"left", text_align::left},
                                          {"center", text_align::center},
                                          {"right", text_align::right}})
                     .value_or(text_align::left);
    if (text.align != text_align::left && !text.width) {
        object.fail("align", "needs a \"width\" to align within");
    }
    return text;
}

layout_point point_value(const json_object& object, const nlohmann::json& value,
                         std::size_t index) {
    const std::string key = "points[" + std::to_string(index) + "]";
    if (!value.is_array() || value.size() != 2) {
        object.fail(key, "must be a pair [x, y]");
    }
    return {length_value(object, key, value[0]), length_value(object, key, value[1])};
}

polygon_element read_polygon(const json_object& object) {
    polygon_element polygon;
    const nlohmann::json* points = object.find("points");
    if (points == nullptr || !points->is_array() || points->size() < 3) {
        object.fail("points", "is required: an array of at least three [x, y] pairs");
    }
    if (points->size() > max_polygon_points) {
        object.fail("points", "has " + std::to_string(points->size()) +
                                  " points, above the limit of " +
                                  std::to_string(max_polygon_points));
    }
    for (std::size_t i = 0; i < points->size(); ++i) {
        polygon.points.push_back(point_value(object, (*points)[i], i));
    }
    polygon.style = read_style(object);
    return polygon;
}

line_element read_line(const json_object& object) {
    line_element line;
    line.from = {required_length(object, "x1"), required_length(object, "y1")};
    line.to = {required_length(object, "x2"), required_length(object, "y2")};
    line.stroke = read_colour(object, "stroke").value_or(line.stroke);
    line.width = read_length(object, "stroke_width", true);
    return line;
}

path_element read_path(const json_object& object) {
    path_element path;
    const std::optional<std::string> data = object.string("d");
    if (!data) {
        object.fail("d", "is required: SVG path data in millimetres");
    }
    try {
        path.steps = parse_svg_path(*data);
    } catch (const path_syntax_error& error) {
        object.fail("d", "at character " + std::to_string(error.at() + 1) + ": " + error.what());
    }
    if (path.steps.size() > max_path_segments) {
        object.fail("d", "has " + std::to_string(path.steps.size()) +
                             " segments, above the limit of " + std::to_string(max_path_segments));
    }
    for (const path_step& step : path.steps) {
        for (const path_point& p : {step.c1, step.c2, step.to}) {
            if (!(std::fabs(p.x) <= max_length_mm && std::fabs(p.y) <= max_length_mm)) {
                object.fail("d", "reaches " + number_text(p.x) + ", " + number_text(p.y) +
                                     " mm: a path must stay within " + number_text(max_length_mm) +
                                     " mm either way");
            }
        }
    }
    path.style = read_style(object);
    path.rule =
        read_choice<fill_rule>(object, "fill_rule",
                               {{"nonzero", fill_rule::nonzero}, {"evenodd", fill_rule::evenodd}})
            .value_or(fill_rule::nonzero);
    return path;
}

gradient_element read_gradient(const json_object& object) {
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

element_kind read_kind(const std::string& type, const nlohmann::json& value,
                       const std::string& where, const std::filesystem::path& folder) {
    if (type == "image") {
        return read_image(json_object(value, where,
                                      {"type", "src", "x", "y", "width", "height", "fit", "rotate",
                                       "opacity", "transparent"}),
                          folder);
    }
    if (type == "text") {
        return read_text(json_object(value, where,
                                     {"type", "text", "x", "y", "width", "font", "size", "bold",
                                      "italic", "color", "background", "align"}));
    }
    if (type == "rect") {
        const json_object object(
            value, where,
            {"type", "x", "y", "width", "height", "fill", "stroke", "stroke_width", "radius"});
        return rect_element{required_box(object), read_style(object),
                            read_length(object, "radius", true).value_or(length{})};
    }
    if (type == "ellipse") {
        const json_object object(
            value, where, {"type", "x", "y", "width", "height", "fill", "stroke", "stroke_width"});
        return ellipse_element{required_box(object), read_style(object)};
    }
    if (type == "polygon") {
        return read_polygon(
            json_object(value, where, {"type", "points", "fill", "stroke", "stroke_width"}));
    }
    if (type == "line") {
        return read_line(
            json_object(value, where, {"type", "x1", "y1", "x2", "y2", "stroke", "stroke_width"}));
    }
    if (type == "path") {
        return read_path(json_object(value, where,
                                     {"type", "d", "fill", "stroke", "stroke_width", "fill_rule"}));
    }
    return read_gradient(json_object(
        value, where, {"type", "x", "y", "width", "height", "from", "to", "direction"}));
}

constexpr const char* element_types[] = {"image",   "text", "rect", "ellipse",
                                         "polygon", "line", "path", "gradient"};

element read_element(const nlohmann::json& value, const std::string& where,
                     const std::filesystem::path& folder) {
    if (!value.is_object()) {
        throw input_error(where + ": expected an object, found " + json_type_name(value));
    }
    const auto type = value.find("type");
    if (type == value.end() || !type->is_string()) {
        throw input_error(where + ": \"type\" is required: one of image, text, rect, ellipse, "
                                  "polygon, line, path, gradient");
    }
    const std::string name = type->get<std::string>();
    bool known = false;
    for (const char* candidate : element_types) {
        known = known || name == candidate;
    }
    if (!known) {
        throw input_error(where + ": unknown element type " + quote(name) +
                          " (expected image, text, rect, ellipse, polygon, line, path or "
                          "gradient)");
    }
    const std::string located = where + " (" + name + ")";
    return element{read_kind(name, value, located, folder), located};
}

} // namespace

const char* type_name(const element_kind& kind) {
    return element_types[kind.index()];
}

layout parse_layout(std::string_view text, const std::string& name,
                    const std::filesystem::path& folder) {
    const nlohmann::json value = parse_json(text, name, "a layout");
    const json_object file(value, name, {"cards", "orientation"});
    const std::optional<card_orientation> orientation = read_orientation(file);
    const nlohmann::json* cards = file.find("cards");
    if (cards == nullptr || !cards->is_array() || cards->empty()) {
        file.fail("cards", "is required: an array of at least one card");
    }
    layout result;
    for (std::size_t c = 0; c < cards->size(); ++c) {
        const std::string where = name + ": card " + std::to_string(c + 1);
        const json_object object((*cards)[c], where, {"elements", "copies", "orientation"});
        card card;
        card.where = where;
        card.orientation = read_orientation(object);
        if (!card.orientation) {
            card.orientation = orientation;
        }
        if (const auto copies = object.integer("copies", 1, max_copies)) {
            card.copies = int(*copies);
        }
        const nlohmann::json* elements = object.find("elements");
        if (elements == nullptr || !elements->is_array()) {
            object.fail("elements", "is required: an array of elements");
        }
        for (std::size_t e = 0; e < elements->size(); ++e) {
            card.elements.push_back(
                read_element((*elements)[e], where + ", element " + std::to_string(e + 1), folder));
        }
        result.cards.push_back(std::move(card));
    }
    return result;
}

layout read_layout_file(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (!error && bytes > max_layout_bytes) {
        throw input_error(path.string() + ": the layout is too large: " + std::to_string(bytes) +
                          " bytes, above the limit of " + std::to_string(max_layout_bytes) +
                          " bytes");
    }
    return parse_layout(read_file_text(path), path.string(), path.parent_path());
}

card image_card(const std::filesystem::path& image) {
    card card;
    card.where = image.string();
    image_element element;
    element.source = image;
    card.elements.push_back({std::move(element), image.string() + " (image)"});
    return card;
}

} // namespace kt739::tools
