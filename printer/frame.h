// What the printer can print at all: its one resolution, its square frame, and the largest
// raster block that fits in it.
#pragma once

#include <cstddef>

namespace kt739::printer {

inline constexpr unsigned default_resolution = 305; // dots per inch of the only resolution

// The card's long side (85.6 mm) and an inch, in tenths of a millimetre.
inline constexpr unsigned card_long_side = 856;
inline constexpr unsigned inch = 254;

// F, the side of the printer's square frame: the card's long side in dots, 1027 at 305 dpi.
// No page the settings allow is longer: the card form is 54 x 85.6 mm and the only
// user-defined size the settings accept is 85.6 x 54 mm, in either orientation.
inline constexpr std::size_t frame_side = default_resolution * card_long_side / inch;

// The largest block a size command may claim: a row as wide as the frame and as many rows as
// fill it, each rounded up to whole bytes and whole groups of eight rows, as the driver pads a
// block. A larger block cannot lie inside the frame.
inline constexpr std::size_t max_bytes_per_row = (frame_side + 7) / 8; // 129
inline constexpr std::size_t max_row_groups = (frame_side + 7) / 8;    // 129

} // namespace kt739::printer
