// Dithering gray levels to printed dots: error diffusion, an ordered pattern and a plain
// threshold, each a pure function from a block of levels to a block of dots.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "host/win32_types.h"

namespace kt739::tools {

// How an image's gray levels become dots: by the program (the first three) or by the driver's
// own halftoning of the gray levels it is handed.
enum class dither_method { diffusion, ordered, threshold, printer };

// The methods by the names layouts and the command line give them.
const std::map<std::string, dither_method>& dither_methods();

// `levels` and `dots` hold width x height values row by row; a level runs from 0 (black) to 255
// (white), a dot is 1 where the printer prints. `origin` is where the block's first pixel lies
// on the page, so that patterns of neighbouring images meet without a seam.
void dither(dither_method method, std::span<const std::uint8_t> levels, LONG width, LONG height,
            POINTL origin, std::span<std::uint8_t> dots);

} // namespace kt739::tools
