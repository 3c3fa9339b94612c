// The steps from an image's pixels to the levels of its dots, a row at a time, that whole
// images and streamed windows share: a row's levels and coverage, the maps of which pixels make
// up each dot, and a row's resampling along each axis.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "images/decoding/image_file.h"

namespace kt739::tools {

// The driver's weights of the bytes red, green and blue, so a gray the program dithers is the
// gray the driver would have halftoned.
std::uint8_t gray_level(const BYTE* pixel);

// The levels of `count` pixels of row `y` of the image from column `left`, and with the image's
// alpha or a key their coverage (as gray_of gives them); `alpha` is written only then.
void gray_of_row(const decoded_image& image, LONG y, LONG left, LONG count,
                 std::optional<std::uint32_t> key, std::uint8_t* gray, std::uint8_t* alpha);

// Which source pixels make up each target pixel along one axis, and by how much.
struct axis_map {
    struct tap {
        LONG source;
        float weight;
    };
    std::vector<std::size_t> first; // taps of target pixel i: first[i] .. first[i + 1]
    std::vector<tap> taps;          // of each target pixel, its sources in order
    LONG lowest = 0;
    LONG highest = 0; // the source pixels used, lowest .. highest inclusive
};

// Target pixels from .. to of `source` pixels spread over `target`.
axis_map map_axis(LONG source, LONG target, LONG from, LONG to);

// Every target pixel along the axis is one source pixel, whole: the map of an image drawn at its
// own size, or enlarged by whole pixels.
bool one_to_one(const axis_map& map);
// The source pixel of each target pixel of a map that is one to one.
std::vector<LONG> sources(const axis_map& map);
// Whether the sources are one run of pixels in order, as an upright image's columns are.
bool consecutive(const std::vector<LONG>& sources);

// The pixels `columns` of a row of levels and coverage (null when opaque), one a dot; the gray
// of a partly clear pixel as its colour's own.
void pick_dots(const std::uint8_t* gray, const std::uint8_t* coverage,
               const std::vector<LONG>& columns, std::uint8_t* out_gray, std::uint8_t* out_alpha);

// A row of levels and coverage (null when opaque) whose first pixel is source pixel `first`,
// resampled across into sums of levels `g` and coverage `a`, one a target pixel.
void across_row(const std::uint8_t* gray, const std::uint8_t* coverage, LONG first,
                const axis_map& across, float* g, float* a);
// A row resampled across added to the sums of a target row by its weight down (alpha null when
// opaque).
void add_down(float weight, const float* row_gray, const float* row_alpha, std::size_t width,
              float* g, float* a);
// The levels and coverage of a target row from its sums (`a` null when opaque).
void finish_row(const float* g, const float* a, std::size_t width, std::uint8_t* gray,
                std::uint8_t* alpha);

} // namespace kt739::tools
