// An image's gray levels and coverage, a byte a pixel each: what the dithering reads, taken
// from a decoded image (turned, cropped, keyed) and resampled to the dots it covers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/uninitialized.h"
#include "images/decoding/image_file.h"
#include "images/decoding/image_orientation.h"

namespace kt739::tools {

struct gray_image {
    LONG width = 0;
    LONG height = 0;
    uninitialized_vector<std::uint8_t> gray;  // 0 black .. 255 white, row by row
    uninitialized_vector<std::uint8_t> alpha; // 0 clear .. 255 opaque; empty when all opaque
};

// The gray levels of the image's pixels in `area`, turned to stand as `turn` says, with the
// driver's weights of red, green and blue. Pixels of the colour `key` (RGB, red in the low byte)
// are clear, and the image's own alpha is kept; their gray is weighted by their alpha.
gray_image gray_of(const decoded_image& image, const RECTL& area, image_orientation turn,
                   std::optional<std::uint32_t> key);

// The pixels of `window` of the image resampled to `size` (window inside 0, 0 .. size): each
// dot the average of the pixels it covers, so an enlarged pixel stays a sharp block. The gray
// of a partly clear dot is its colour's own, no longer weighted by its alpha.
gray_image resample(const gray_image& image, SIZEL size, const RECTL& window);

} // namespace kt739::tools
