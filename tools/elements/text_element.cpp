// Reading text elements and drawing them: measured through the front, then one text output.
#include "elements/text_element.h"

#include <algorithm>

#include "base/text.h"
#include "elements/card_canvas.h"
#include "elements/text_fit.h"
#include "gdi/text_measure.h"
#include "layout/properties.h"

namespace kt739::tools {
namespace {

// Beyond this a layout is not a card any more, and drawing it would take minutes.
constexpr std::size_t max_text_characters = 10000;
// Every glyph of a text is rendered whole, on the card or not, in time and memory that grow
// with the square of the size.
constexpr double max_font_mm = 100;

} // namespace

text_element text_element::read(const json_object& object, const element_reading&) {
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

void text_element::draw(card_canvas& canvas, const std::string& where) const {
    const card_space& space = canvas.space;
    gdi::font_spec font_choice;
    font_choice.family = font;
    font_choice.points = size.dots(space.dpi_y) * points_per_inch / space.dpi_y;
    font_choice.bold = bold;
    font_choice.italic = italic;
    const gdi::text_extent extent = gdi::measure_text(text, font_choice, LONG(space.dpi_y));
    if (extent.fell_back) {
        canvas.warnings.warn("font family " + font, where + ": font family " + quote(font) +
                                                        " is not installed; drawn with " +
                                                        extent.family + " " + extent.style +
                                                        " instead");
    }
    warn_if_text_overflows(canvas, where, extent.width, extent.ascent + extent.descent,
                           width ? std::optional(space.fx(*width)) : std::nullopt, std::nullopt);
    double left = space.fx(at.x);
    if (width) {
        const double room = space.fx(*width) - extent.width;
        left += align == text_align::center ? room / 2 : align == text_align::right ? room : 0;
    }
    // The element's y is the top of the line; the front places text by its baseline.
    const LONG baseline = space.y(at.y) + extent.ascent;
    canvas.dc.text_out(round_dots(left), baseline, text, font_choice, color, background);
}

} // namespace kt739::tools
