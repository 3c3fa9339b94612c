// The levels of the dots an image covers, made a row at a time as the dithering reaches them,
// so that an upright image needs no more than a few rows of them at once.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/uninitialized.h"
#include "images/dithering/gray_image.h"
#include "images/dithering/level_rows.h"

namespace kt739::tools {

// One row of levels and their coverage.
struct level_row {
    const std::uint8_t* gray;
    const std::uint8_t* alpha; // null when every dot of the row is opaque
};

// The rows of `window` of resample(gray_of(image, area, turn, key), size, window), one at a
// time, top to bottom, the same bytes. An upright image's rows of pixels are read as the first
// dot row that needs them is asked for: a dot that is one whole pixel (drawn at its own size,
// or enlarged by whole pixels) is picked from its row, any other is summed from the rows it
// covers, each row resampled across once and kept only while a dot row needs it. A turned
// image is taken and resampled whole first.
class window_levels {
  public:
    window_levels(const decoded_image& image, const RECTL& area, image_orientation turn,
                  std::optional<std::uint32_t> key, SIZEL size, const RECTL& window);

    LONG width() const { return window_.right - window_.left; }
    LONG height() const { return window_.bottom - window_.top; }
    // Whether the dots have a coverage: the image's own alpha or a key.
    bool has_alpha() const { return has_alpha_; }
    // Row y of the window (0 its top), rows asked for in order: width() levels and, with
    // coverage, as many coverages. Good until the next call.
    level_row row(LONG y);

  private:
    enum class way { whole, picked, summed };

    void read_row(LONG source, std::uint8_t* gray, std::uint8_t* alpha);
    void pick_row(LONG source);
    void sum_row(LONG y);
    std::size_t across_of(LONG source);

    const decoded_image& image_;
    RECTL area_;
    std::optional<std::uint32_t> key_;
    RECTL window_;
    bool has_alpha_;
    way way_ = way::whole;
    gray_image whole_;
    // Which of the area's pixels each dot covers; the columns read, from the image's column
    // `first_column_` (the area's across_.lowest), into `source_gray_` and `source_alpha_`.
    axis_map across_;
    axis_map down_;
    LONG first_column_ = 0;
    uninitialized_vector<std::uint8_t> source_gray_;
    uninitialized_vector<std::uint8_t> source_alpha_;
    // Picked: each dot's column counted from the first read, the area's row picked last, and
    // whether the row's levels are read straight into the dots' (opaque, columns in order).
    std::vector<LONG> columns_;
    LONG picked_ = -1;
    bool direct_ = false;
    // Summed: the rows resampled across, row r of the area in slot r % ring_rows_, and the sums
    // of the row being made.
    std::size_t ring_rows_ = 0;
    std::vector<LONG> ring_held_;
    uninitialized_vector<float> ring_gray_;
    uninitialized_vector<float> ring_alpha_;
    std::vector<float> sum_gray_;
    std::vector<float> sum_alpha_;
    // The row handed out.
    uninitialized_vector<std::uint8_t> gray_;
    uninitialized_vector<std::uint8_t> alpha_;
};

} // namespace kt739::tools
