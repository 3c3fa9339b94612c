// An image's gray levels and coverage, a byte a pixel each: what the dithering reads, taken
// from a decoded image (turned, cropped, keyed) and resampled to the dots it covers, whole or a
// row at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/uninitialized.h"
#include "images/image_file.h"
#include "images/image_orientation.h"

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

// One row of levels and their coverage.
struct level_row {
    const std::uint8_t* gray;
    const std::uint8_t* alpha; // null when every dot of the row is opaque
};

// The rows of `window` of resample(gray_of(image, area, turn, key), size, window), one at a
// time, top to bottom. When every dot is one whole pixel of an upright image (drawn at its own
// size, or enlarged by whole pixels), each row is made from the image's pixels when it is
// asked for and no more than a row is kept; any other image is taken and resampled whole first.
class window_levels {
  public:
    window_levels(const decoded_image& image, const RECTL& area, image_orientation turn,
                  std::optional<std::uint32_t> key, SIZEL size, const RECTL& window);

    LONG width() const { return window_.right - window_.left; }
    LONG height() const { return window_.bottom - window_.top; }
    // Whether the dots have a coverage: the image's own alpha or a key.
    bool has_alpha() const { return has_alpha_; }
    // Row y of the window (0 its top): width() levels and, with coverage, as many coverages.
    // Good until the next call.
    level_row row(LONG y);

  private:
    void pick_row(LONG source);

    const decoded_image& image_;
    RECTL area_;
    std::optional<std::uint32_t> key_;
    RECTL window_;
    bool has_alpha_;
    bool streamed_ = false;
    gray_image whole_; // the window resampled, when it is not streamed
    // Streamed: the area's row each dot row shows; the image's column `first_column_` and the
    // columns after it that the dots show, counted from it (in order and opaque: `direct_`, the
    // pixels' levels are the dots'); the row picked last, its dots and the pixels picked from.
    std::vector<LONG> rows_;
    std::vector<LONG> columns_;
    LONG first_column_ = 0;
    bool direct_ = false;
    LONG picked_ = -1;
    uninitialized_vector<std::uint8_t> gray_;
    uninitialized_vector<std::uint8_t> alpha_;
    uninitialized_vector<std::uint8_t> source_gray_;
    uninitialized_vector<std::uint8_t> source_alpha_;
};

} // namespace kt739::tools
