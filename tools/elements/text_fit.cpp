// Text overflowing its box.
#include "elements/text_fit.h"

#include "layout/units.h"

namespace kt739::tools {
namespace {

std::string mm_text(double dots, double dpi) {
    return millimetre_text(dots, dpi) + " mm";
}

} // namespace

// With a room of 100 dots, 100.5 still fits and 100.6 does not.
bool past_room(double extent, std::optional<double> room) {
    return room && extent > *room + 0.5;
}

void warn_if_text_overflows(card_canvas& canvas, const std::string& where, double text_width,
                            double text_height, std::optional<double> box_width,
                            std::optional<double> box_height) {
    std::string overflow;
    // The box's width is read only when past_room is true, which it cannot be for an absent one.
    if (past_room(text_width, box_width)) {
        overflow = mm_text(text_width, canvas.space.dpi_x) + " wide, wider than its width of " +
                   mm_text(*box_width, canvas.space.dpi_x);
    }
    if (past_room(text_height, box_height)) {
        // Both sides can overflow at once and then share one warning, joined by a semicolon.
        // Heights are converted with the vertical resolution and widths with the horizontal, as
        // the two may differ.
        overflow += (overflow.empty() ? "" : "; ") + mm_text(text_height, canvas.space.dpi_y) +
                    " high, taller than its height of " + mm_text(*box_height, canvas.space.dpi_y);
    }
    if (!overflow.empty()) {
        canvas.warnings.warn(where + " overflows",
                             where + ": the text overflows its box: it is " + overflow);
    }
}

} // namespace kt739::tools
