// Dithering gray levels to printed dots: error diffusion, an ordered pattern and a plain
// threshold, a block's rows one after the other or a whole block at once.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "host/win32_types.h"
#include "images/dithering/image_tone.h"

namespace kt739::tools {

// How an image's gray levels become dots: by the program (the first three) or by the driver's
// own halftoning of the gray levels it is handed.
enum class dither_method { diffusion, ordered, threshold, printer };

// The methods by the names layouts and the command line give them.
const std::map<std::string, dither_method>& dither_methods();

// The rows of a block of `width` levels dithered top to bottom, one at a time: what a row hands
// on to the rows below it is kept here, so no more than a row of levels need exist at once.
// Each level is put through `tone` as it is read. `origin` is where the block's first pixel lies
// on the page.
class row_dither {
  public:
    row_dither(dither_method method, const tone_table& tone, LONG width, POINTL origin);

    // The next row's `width` levels (0 black .. 255 white) to its dots, 1 where the printer
    // prints.
    void next_row(const std::uint8_t* levels, std::uint8_t* dots);

  private:
    dither_method method_;
    tone_table tone_;
    LONG width_;
    POINTL origin_;
    LONG row_ = 0;
    std::vector<int> errors_; // diffusion's three rows of errors, the current one first
};

// `levels` and `dots` hold width x height values row by row; a level runs from 0 (black) to 255
// (white), a dot is 1 where the printer prints. `origin` is where the block's first pixel lies
// on the page, so that patterns of neighbouring images meet without a seam.
void dither(dither_method method, std::span<const std::uint8_t> levels, LONG width, LONG height,
            POINTL origin, std::span<std::uint8_t> dots);

} // namespace kt739::tools
