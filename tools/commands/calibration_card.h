// The calibration card: scales at each edge and rulers along them, from which a person reads
// how far the printer's image sits off the card and which offsets bring it back.
#pragma once

#include <cstdint>
#include <string>

#include "layout/card_orientation.h"
#include "options/card_offsets.h"

namespace kt739::tools {

// Each edge's scale: lines parallel to the edge every quarter millimetre from the edge itself
// (line 0) to 3 mm in (line 12), at the middle of the edge.
inline constexpr int scale_lines = 13;
// Dots from the card's edge to the scale's line k.
std::int64_t scale_line_dots(int k);
// Dots of a length in millimetres on the card, rounded to the nearest.
std::int64_t card_dots(double mm);

// The card's layout (JSON) for a card of the orientation; `printed` is the offset it is printed
// with, which the card states.
std::string calibration_layout(card_orientation orientation, card_shift printed);

} // namespace kt739::tools
