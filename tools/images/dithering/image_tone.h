// The tones of an image as it is printed: the person's brightness, contrast and gamma, and the
// curve that makes up for the printer's dot gain, as tables from gray level to gray level.
#pragma once

#include <array>

#include <cstdint>

#include "images/decoding/image_file.h"

namespace kt739::tools {

// Gray levels run from 0 (black) to 255 (white), as the driver's are.
using tone_table = std::array<std::uint8_t, 256>;

struct tone_adjustment {
    double brightness = 0; // -1 .. 1: added to every level, as a share of white
    double contrast = 0;   // -1 .. 1: levels spread from mid gray by 1 + contrast
    double gamma = 1;      // above 0: a level's share of white raised to 1 / gamma

    bool neutral() const { return brightness == 0 && contrast == 0 && gamma == 1; }
};

// A printed dot spreads into the paper around it, so a pattern covering a share c of the
// dots darkens c + 4 g c (1 - c) of the card: g more at half cover, nothing at either end.
constexpr double dot_gain = 0.1;
double printed_darkness(double coverage);
// The share of dots to print for a darkness to come out as asked: the inverse of the above.
double dot_coverage(double darkness);

// The person's adjustment alone.
tone_table adjustment_table(const tone_adjustment& adjustment);
// The adjustment, then the dot gain made up for: the level a dither pattern is made from.
tone_table dithering_table(const tone_adjustment& adjustment);

// A copy of the image with the table applied to each of its colours (an alpha image's colours
// as they are before being weighted by it). input_error naming the image when there is no
// memory for the copy.
decoded_image toned_copy(const decoded_image& image, const tone_table& table,
                         const std::string& name);

} // namespace kt739::tools
