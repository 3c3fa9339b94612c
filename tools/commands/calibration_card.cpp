// The calibration card, drawn as rectangles a dot wide and lines of text.
#include "commands/calibration_card.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "layout/units.h"
#include "printer/geometry.h"

namespace kt739::tools {
namespace {

constexpr double quarter_mm = 0.25;
constexpr double label_points = 5;
// A 5-point digit's ink is about 15 dots high and starts about 4 dots below its line's top:
// a label whose top is this far above a line is centred on it.
constexpr std::int64_t label_lift = 12;
constexpr std::int64_t label_half_width = 6;
constexpr std::int64_t label_height = 20; // the line's box, top to the descent
// The rulers leave the corners to the corner marks and the middle to the scale.
constexpr double ruler_end_mm = 5;
constexpr double scale_zone_mm = 6;

nlohmann::json dots(std::int64_t value) {
    return std::to_string(value) + "dot";
}

nlohmann::json bar(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    return {{"type", "rect"},       {"x", dots(x)},           {"y", dots(y)},
            {"width", dots(width)}, {"height", dots(height)}, {"fill", "black"}};
}

nlohmann::json label(const std::string& text, std::int64_t x, std::int64_t y) {
    return {
        {"type", "text"}, {"text", text}, {"x", dots(x)}, {"y", dots(y)}, {"size", label_points}};
}

// One edge of the card: where it lies and which way is inward.
struct edge {
    bool horizontal;     // the top or bottom edge, whose scale lines run across
    bool far;            // the bottom or right edge
    std::int64_t length; // dots along the edge
    std::int64_t across; // dots of the card's other side
};

// A bar `depth` dots in from the edge and `thickness` thick, from `from` along it for `span`.
nlohmann::json edge_bar(const edge& e, std::int64_t depth, std::int64_t thickness,
                        std::int64_t from, std::int64_t span) {
    const std::int64_t in = e.far ? e.across - depth - thickness : depth;
    return e.horizontal ? bar(from, in, span, thickness) : bar(in, from, thickness, span);
}

// A label `depth` dots in from the edge: for the top and bottom edges its ink centred on that
// line and starting at `along`; for the sides centred across it, its top at `along`.
nlohmann::json edge_label(const edge& e, const std::string& text, std::int64_t depth,
                          std::int64_t along) {
    const std::int64_t in = e.far ? e.across - 1 - depth : depth;
    return e.horizontal ? label(text, along, in - label_lift)
                        : label(text, in - label_half_width, along);
}

void add_scale(nlohmann::json& elements, const edge& e) {
    const std::int64_t middle = e.length / 2;
    for (int k = 0; k < scale_lines; ++k) {
        const double mm = k % 4 == 0 ? 5 : k % 2 == 0 ? 3.5 : 2;
        const std::int64_t span = card_dots(mm);
        elements.push_back(edge_bar(e, scale_line_dots(k), 1, middle - span / 2, span));
    }
    // The whole millimetres just past the lines' ends, on alternate sides so that neighbours
    // do not touch; a label before the lines ends where a label after them would start.
    const std::int64_t past = card_dots(3);
    const std::int64_t label_length = e.horizontal ? 2 * label_half_width : label_height;
    for (int mm = 1; mm <= 3; ++mm) {
        const std::int64_t along = mm % 2 == 1 ? middle + past : middle - past - label_length;
        elements.push_back(edge_label(e, std::to_string(mm), scale_line_dots(mm * 4), along));
    }
}

// Ticks every millimetre from the edge inward, longer every 5 and numbered every 10, counted
// from the top or left corner.
void add_ruler(nlohmann::json& elements, const edge& e) {
    const double length_mm = double(e.length) * mm_per_inch / printer::default_resolution;
    const double middle_mm = length_mm / 2;
    for (int mm = int(ruler_end_mm); mm <= int(length_mm - ruler_end_mm); ++mm) {
        if (std::abs(mm - middle_mm) < scale_zone_mm) {
            continue;
        }
        const double tick_mm = mm % 10 == 0 ? 2.5 : mm % 5 == 0 ? 1.5 : 1;
        elements.push_back(edge_bar(e, 0, card_dots(tick_mm), card_dots(mm), 1));
        if (mm % 10 == 0) {
            const std::string number = std::to_string(mm);
            const std::int64_t half = label_half_width * std::int64_t(number.size());
            elements.push_back(
                e.horizontal
                    ? edge_label(e, number, card_dots(4), card_dots(mm) - half)
                    : label(number, e.far ? e.across - card_dots(3) - 2 * half : card_dots(3),
                            card_dots(mm) - label_lift));
        }
    }
}

// An L at each corner, 1.5 mm in from both edges, its arms 3 mm.
void add_corner_marks(nlohmann::json& elements, std::int64_t width, std::int64_t height) {
    const std::int64_t inset = card_dots(1.5);
    const std::int64_t arm = card_dots(3);
    const std::int64_t thick = 2;
    for (const bool right : {false, true}) {
        for (const bool bottom : {false, true}) {
            const std::int64_t x = right ? width - inset - thick : inset;
            const std::int64_t y = bottom ? height - inset - thick : inset;
            elements.push_back(bar(right ? x - arm + thick : x, y, arm, thick));
            elements.push_back(bar(x, bottom ? y - arm + thick : y, thick, arm));
        }
    }
}

std::string millimetres_text(std::int64_t tenths) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f mm", double(tenths) / 10);
    return text;
}

void add_instructions(nlohmann::json& elements, std::int64_t width, std::int64_t height,
                      card_shift printed) {
    const std::string lines[] = {
        "Each edge scale: a line every",
        "0.25 mm, from 0 at the edge.",
        "Cut at N mm: the image runs",
        "N mm off that side. Move it:",
        "left cut  --offset-x N",
        "right cut  --offset-x -N",
        "top cut  --offset-y N",
        "bottom cut  --offset-y -N",
        "added to the offsets printed:",
        "x " + millimetres_text(printed.x) + ", y " + millimetres_text(printed.y),
    };
    const std::int64_t left = card_dots(7);
    const std::int64_t box = width - 2 * left;
    const std::int64_t line = card_dots(2.6);
    std::int64_t y = height / 2 - line * (std::size(lines) + 2) / 2;
    elements.push_back({{"type", "text"},
                        {"text", "Calibration card"},
                        {"x", dots(left)},
                        {"y", dots(y)},
                        {"width", dots(box)},
                        {"align", "center"},
                        {"size", 8},
                        {"bold", true}});
    y += 2 * line;
    for (const std::string& text : lines) {
        elements.push_back({{"type", "text"},
                            {"text", text},
                            {"x", dots(left)},
                            {"y", dots(y)},
                            {"width", dots(box)},
                            {"align", "center"},
                            {"size", 6}});
        y += line;
    }
}

} // namespace

std::int64_t card_dots(double mm) {
    return std::llround(mm * printer::default_resolution / mm_per_inch);
}

std::int64_t scale_line_dots(int k) {
    return card_dots(k * quarter_mm);
}

std::string calibration_layout(card_orientation orientation, card_shift printed) {
    const printer::frame_geometry card = printer::card_geometry(
        orientation == card_orientation::portrait ? printer::orientation::portrait
                                                  : printer::orientation::landscape);
    const std::int64_t width = card.paper_width;
    const std::int64_t height = card.paper_height;
    nlohmann::json elements = nlohmann::json::array();
    const edge edges[] = {
        {true, false, width, height},  // top
        {true, true, width, height},   // bottom
        {false, false, height, width}, // left
        {false, true, height, width},  // right
    };
    for (const edge& e : edges) {
        add_scale(elements, e);
        add_ruler(elements, e);
    }
    add_corner_marks(elements, width, height);
    add_instructions(elements, width, height, printed);
    const nlohmann::json layout = {
        {"orientation", orientation == card_orientation::portrait ? "portrait" : "landscape"},
        {"cards", {{{"elements", elements}}}}};
    return layout.dump();
}

} // namespace kt739::tools
