// Reading text elements and drawing them: laid out through the job's fonts, then one glyph
// output per line and face, turned with the text.
#include "elements/text_element.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/text.h"
#include "elements/card_canvas.h"
#include "elements/text_fit.h"
#include "gdi/path.h"
#include "layout/properties.h"
#include "text/text_drawing.h"

namespace kt739::tools {
namespace {

// Beyond this a layout is not a card any more, and drawing it would take minutes.
constexpr std::size_t max_text_characters = 10000;
// Every glyph of a text is rendered whole, on the card or not, in time and memory that grow
// with the square of the size.
constexpr double max_font_mm = 100;
// In ems, the unit of `line_spacing`; read() refuses anything above it.
constexpr double max_line_spacing = 10;

// The key must be present: `value` is used without a null check, so read() calls this only after
// find() has returned something. A value that is not a bare number goes through length_value,
// which gets the key as well.
length font_size(const json_object& object, std::string_view key) {
    const nlohmann::json* value = object.find(key);
    // A bare number is in points, as type sizes are.
    const length size = value->is_number() ? length{value->get<double>(), length_unit::pt}
                                           : length_value(object, key, *value);
    if (size.value <= 0) {
        object.fail(key, "must be above zero");
    }
    // Written as a negated "at most" so that NaN, which passes the check above, is refused here
    // too. The comparison is in millimetres because the size may have come in another unit.
    if (!(in_millimetres(size) <= max_font_mm)) {
        object.fail(key, "must be at most " + number_text(max_font_mm) + " mm, not " +
                             length_text(size));
    }
    return size;
}

std::string code_point_name(char32_t c) {
    char name[16];
    // At least four hex digits, more when needed: U+0041, U+1F600. The longest result, eight
    // digits, still fits the buffer.
    std::snprintf(name, sizeof(name), "U+%04X", unsigned(c));
    return name;
}

// The angle as the front takes it: tenths of a degree counter-clockwise, -3599 .. 3599.
LONG escapement_of(double clockwise_degrees) {
    // fmod comes first so that lround gets a small number however many turns were asked for. The
    // remainder after rounding catches what rounds up to a full turn: 359.97 becomes 3600 tenths,
    // then 0. A clockwise 90 gives -900, and -45 gives 450.
    return LONG(-std::lround(std::fmod(clockwise_degrees, 360.0) * 10) % 3600);
}

// Where a point of the text's own space lands on the card: `along` its baseline's direction
// and `down` across it, from the anchor.
struct text_frame {
    // The anchor, in device dots; draw() fills it from `at`.
    double x = 0;
    double y = 0;
    double ux = 1; // the baseline's direction on the card (y down)
    double uy = 0;

    gdi::page_point at(double along, double down) const {
        // The down direction is the baseline's turned a quarter clockwise, (-uy, ux). With the
        // baseline pointing down the card (ux 0, uy 1), at(10, 0) is 10 dots below the anchor and
        // at(0, 5) is 5 dots to its left.
        return {x + along * ux - down * uy, y + along * uy + down * ux};
    }
};

} // namespace

// Single properties are read first, and those that depend on each other are checked once both are
// known: `fit` and `align` against `width`, `min_size` against `fit` and `size`. The code relies
// on fail() not returning, as the use of `content` after its check shows.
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
    text.height = read_length(object, "height", true);
    if (const auto font = object.string("font")) {
        if (font->empty()) {
            object.fail("font", "must name a font family");
        }
        text.font = *font;
    }
    if (object.find("size") != nullptr) {
        text.size = font_size(object, "size");
    }
    if (object.find("min_size") != nullptr) {
        text.min_size = font_size(object, "min_size");
    }
    if (const std::optional<double> spacing = object.number("line_spacing")) {
        // The negated form refuses NaN along with zero, negative and too large values.
        if (!(*spacing > 0 && *spacing <= max_line_spacing)) {
            object.fail("line_spacing", "must be above 0 and at most " +
                                            number_text(max_line_spacing) + " (ems), not " +
                                            number_text(*spacing));
        }
        text.line_spacing = *spacing;
    }
    text.fit = read_choice<text_fit>(object, "fit",
                                     {{"wrap", text_fit::wrap}, {"shrink", text_fit::shrink}})
                   .value_or(text_fit::wrap);
    // Any stated `fit` needs a width, "wrap" included; only the default wrap does without one.
    if (object.has("fit") && !text.width) {
        object.fail("fit", "needs a \"width\" to fit within");
    }
    if (object.has("min_size") && text.fit != text_fit::shrink) {
        object.fail("min_size", "is for \"fit\": \"shrink\"");
    }
    // The default minimum must not exceed a small size: a shrinking text of 3 pt with no
    // `min_size` gets a minimum of 3 pt instead of 4.
    if (text.fit == text_fit::shrink && !object.has("min_size") &&
        in_millimetres(text.size) < in_millimetres(text.min_size)) {
        text.min_size = text.size;
    }
    // A minimum the layout states itself is refused rather than lowered; one equal to the size is
    // accepted.
    if (object.has("min_size") && in_millimetres(text.min_size) > in_millimetres(text.size)) {
        object.fail("min_size", "must be at most the size, " + length_text(text.size) + ", not " +
                                    length_text(text.min_size));
    }
    text.rotate = object.number("rotate").value_or(0);
    // escapement_of needs a finite angle, since fmod of an infinity is NaN and lround has no
    // defined result for that.
    if (!std::isfinite(text.rotate)) {
        object.fail("rotate", "must be a number of degrees");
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
    // Without a width draw() takes the room as 0, which would put centred and right-aligned lines
    // left of the anchor.
    if (text.align != text_align::left && !text.width) {
        object.fail("align", "needs a \"width\" to align within");
    }
    return text;
}

// Works in device pixels and converts back to points for the font. Wrapping text is laid out once;
// shrinking text is laid out again for each size tried, so its cost grows with the number of
// tries.
text_block text_element::lay_out(card_canvas& canvas) const {
    const card_space& space = canvas.space;
    text_setting setting;
    setting.font.family = font;
    setting.font.bold = bold;
    setting.font.italic = italic;
    setting.line_spacing = line_spacing;
    // 50 pixels at 300 dpi are 12 points. The vertical resolution is used throughout, as the size
    // is an em height.
    const auto points_of = [&](double pixels) { return pixels * points_per_inch / space.dpi_y; };
    // Captures `setting` by reference, so it also sees the wrap width set further down; only the
    // copy's size changes.
    const auto at_pixels = [&](LONG pixels) {
        text_setting sized = setting;
        sized.font.points = points_of(double(pixels));
        return lay_out_text(canvas.dc, canvas.fonts, text, sized);
    };
    setting.font.points = points_of(size.dots(space.dpi_y));
    if (fit == text_fit::wrap || !width) {
        setting.wrap_width = width ? std::optional(space.fx(*width)) : std::nullopt;
        return lay_out_text(canvas.dc, canvas.fonts, text, setting);
    }
    // Shrinking: without a height the lines stay as written and must fit the width; with one
    // they wrap and must fit the height without breaking a word.
    const double room = space.fx(*width);
    if (height) {
        setting.wrap_width = room;
    }
    // Stricter than past_room, with no half dot of tolerance. With a height the width is not
    // compared, because the lines were wrapped to it and a word too long for it shows as
    // broken_word.
    const auto fits = [&](const text_block& block) {
        return height ? block.height <= space.fy(*height) && !block.broken_word
                      : block.width <= room;
    };
    text_block block = lay_out_text(canvas.dc, canvas.fonts, text, setting);
    if (fits(block)) {
        return block;
    }
    // The largest whole pixel size that fits, found by halving: a smaller size never needs
    // more room.
    LONG low = std::max<LONG>(1, LONG(std::lround(min_size.dots(space.dpi_y))));
    // The full size has just failed, so the search starts one pixel below it. If that is already
    // under the minimum, the loop does not run.
    LONG high = block.font.pixel_size - 1;
    std::optional<text_block> best;
    // From 10 to 41 the first try is 25: if it fits, the search goes on in 26 to 41, otherwise in
    // 10 to 24. Each later fit is larger than the one before, so `best` ends as the largest found.
    while (low <= high) {
        const LONG middle = low + (high - low) / 2;
        text_block tried = at_pixels(middle);
        if (fits(tried)) {
            best = std::move(tried);
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (best) {
        return std::move(*best);
    }
    // Nothing fitted, so the text is laid out at its minimum and may run past its box, which
    // draw() then warns about.
    return at_pixels(std::max<LONG>(1, LONG(std::lround(min_size.dots(space.dpi_y)))));
}

// Uses the same test as the warning in draw(), so the two agree on what counts as an overflow.
bool text_element::overflows(const text_block& block, const card_space& space) const {
    return past_room(block.width, width ? std::optional(space.fx(*width)) : std::nullopt) ||
           past_room(block.height, height ? std::optional(space.fy(*height)) : std::nullopt);
}

void text_element::draw(card_canvas& canvas, const std::string& where) const {
    const card_space& space = canvas.space;
    const text_block block = lay_out(canvas);
    if (block.font.fell_back) {
        canvas.warnings.warn("font family " + font, where + ": font family " + quote(font) +
                                                        " is not installed; drawn with " +
                                                        block.font.family + " " + block.font.style +
                                                        " instead");
    }
    warn_if_text_overflows(canvas, where, block.width, block.height,
                           width ? std::optional(space.fx(*width)) : std::nullopt,
                           height ? std::optional(space.fy(*height)) : std::nullopt);
    for (const char32_t missing : block.missing) {
        if (canvas.fonts.first_missing(missing)) {
            canvas.warnings.warn("character " + code_point_name(missing),
                                 where + ": " + code_point_name(missing) +
                                     " is in no installed font; drawn as the font's missing "
                                     "glyph");
        }
    }
    const LONG escapement = escapement_of(rotate);
    // The turn the glyphs are drawn with, so positions and glyphs agree to the tenth degree.
    const double radians = -double(escapement) * std::numbers::pi / 1800;
    text_frame frame{space.fx(at.x), space.fy(at.y), std::cos(radians), std::sin(radians)};
    // cos and sin of these angles are not exactly 0 in floating point, so quarter turns take exact
    // directions from a table.
    if (escapement % 900 == 0) {
        constexpr double quarter_turns[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        // The remainder keeps its sign, hence the added 4: an escapement of 900 gives -1, then
        // index 3, a baseline pointing up.
        const int turn = int(((-escapement / 900) % 4 + 4) % 4);
        frame.ux = quarter_turns[turn][0];
        frame.uy = quarter_turns[turn][1];
    }
    const double room = width ? space.fx(*width) : 0;
    // Negative when a line is wider than the room: 120 dots in 100 start at -10 centred and at -20
    // right-aligned.
    const auto line_start = [&](const text_line& line) {
        return align == text_align::center  ? (room - line.width) / 2
               : align == text_align::right ? room - line.width
                                            : 0.0;
    };
    // Covers the lines from the leftmost start to the rightmost end, not the element's box.
    if (background && !block.lines.empty()) {
        double left = line_start(block.lines.front());
        double right = left;
        for (const text_line& line : block.lines) {
            left = std::min(left, line_start(line));
            right = std::max(right, line_start(line) + line.width);
        }
        if (escapement == 0) {
            canvas.dc.fill_rect({round_dots(frame.x + left), round_dots(frame.y),
                                 round_dots(frame.x + right), round_dots(frame.y + block.height)},
                                *background);
        } else {
            const gdi::page_point corners[] = {frame.at(left, 0), frame.at(right, 0),
                                               frame.at(right, block.height),
                                               frame.at(left, block.height)};
            canvas.dc.fill_path(gdi::path().polygon(corners), *background);
        }
    }
    std::vector<gdi::font_spec> faces = block.faces;
    // Each face must carry the turn, or upright glyphs would be set along a slanted baseline.
    for (gdi::font_spec& face : faces) {
        face.escapement = escapement;
    }
    for (std::size_t k = 0; k < block.lines.size(); ++k) {
        const text_line& line = block.lines[k];
        const double start = line_start(line);
        // The first baseline lies one ascent below the anchor, which keeps the anchor at the
        // text's top. With an ascent of 40 and an advance of 50 the baselines are at 40, 90 and
        // 140.
        const double baseline = double(block.font.ascent) + double(k) * block.line_advance;
        draw_text_line(canvas.dc, line, faces, color, [&](std::size_t i) {
            // An index past the last glyph gives the end of the line. Positions are rounded only
            // after the turn, each on its own, so rounding errors do not add up along the line.
            const gdi::page_point p =
                i < line.glyphs.size()
                    ? frame.at(start + line.glyphs[i].along, baseline + line.glyphs[i].down)
                    : frame.at(start + line.width, baseline);
            return POINTL{round_dots(p.x), round_dots(p.y)};
        });
    }
}

} // namespace kt739::tools
