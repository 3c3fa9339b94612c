// The common PNG kinds decoded straight from memory: the image data inflated in one call by
// libdeflate, unfiltered row by row into the bitmap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "images/image_file.h"

namespace kt739::tools {

// The image as libpng's simplified reader gives it, its alpha not yet premultiplied: 8-bit or
// lower samples of any colour type, interlaced or not, with at most a gamma chunk that states
// sRGB's. nullopt for every other image, and for any image libpng would refuse or warn about
// (a checksum, a chunk or a size out of order), so that libpng reads those and says what is
// wrong in its own words.
std::optional<decoded_image> decode_png_directly(std::span<const std::uint8_t> bytes);

} // namespace kt739::tools
