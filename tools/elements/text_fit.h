// Whether a text fits the box it was given, told as a warning when it does not.
#pragma once

#include <optional>
#include <string>

#include "elements/card_canvas.h"

namespace kt739::tools {

// Whether a text's extent along one side (dots) is past its box's room on that side; a side
// with no room given holds any text. Half a dot is the rounding of the box's edges, not an
// overflow.
bool past_room(double extent, std::optional<double> room);

// Warns once for the element when the text's measured extent (dots, as laid out) is wider than
// its box's width or taller than its height, for the sides the box has.
void warn_if_text_overflows(card_canvas& canvas, const std::string& where, double text_width,
                            double text_height, std::optional<double> box_width,
                            std::optional<double> box_height);

} // namespace kt739::tools
