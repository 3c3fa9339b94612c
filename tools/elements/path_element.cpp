// Reading paths from SVG path data and drawing them as one path call.
#include "elements/path_element.h"

#include <cmath>

#include "elements/card_canvas.h"
#include "layout/properties.h"

namespace kt739::tools {
namespace {

// Beyond this a layout is not a card any more, and drawing it would take minutes.
constexpr std::size_t max_path_segments = 10000;

// Only the exact evenodd rule maps to alternate filling, so nonzero becomes winding.
gdi::fill_mode fill_mode_of(fill_rule rule) {
    return rule == fill_rule::evenodd ? gdi::fill_mode::alternate : gdi::fill_mode::winding;
}

} // namespace

path_element path_element::read(const json_object& object, const element_reading&) {
    path_element path;
    const std::optional<std::string> data = object.string("d");
    if (!data) {
        object.fail("d", "is required: SVG path data in millimetres");
    }
    // The parser's error position counts from zero and the message from one: at() of 0 reads "at
    // character 1". The code below relies on fail not returning, as with `*data` here.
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
        // Control points are held to the same limit as end points, so a curve whose ends fit is
        // still refused when a handle reaches too far out. They are checked for every verb, even
        // those for which draw ignores them.
        for (const path_point& p : {step.c1, step.c2, step.to}) {
            // Written as a negated "within" test so that a NaN coordinate, for which every
            // comparison is false, is refused too.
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

void path_element::draw(card_canvas& canvas, const std::string&) const {
    // Each axis has its own factor, which keeps shapes true when the two resolutions differ.
    // Points stay fractional: at 300 dpi, 12.7 mm becomes 150 dots and 0.1 mm about 1.18.
    const double kx = canvas.space.dpi_x / mm_per_inch;
    const double ky = canvas.space.dpi_y / mm_per_inch;
    gdi::path shape;
    for (const path_step& step : steps) {
        switch (step.verb) {
        case path_verb::move:
            shape.move_to(step.to.x * kx, step.to.y * ky);
            break;
        case path_verb::line:
            shape.line_to(step.to.x * kx, step.to.y * ky);
            break;
        case path_verb::cubic:
            shape.bezier_to(step.c1.x * kx, step.c1.y * ky, step.c2.x * kx, step.c2.y * ky,
                            step.to.x * kx, step.to.y * ky);
            break;
        // Closing takes no coordinates: it joins the current figure back to its start.
        case path_verb::close:
            shape.close();
            break;
        }
    }
    draw_shape(canvas, shape, style, fill_mode_of(rule));
}

} // namespace kt739::tools
