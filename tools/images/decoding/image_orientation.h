// The eight ways a picture can lie (the Exif orientations): quarter turns, each mirrored or not,
// and where an upright pixel is found in the stored picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "gdi/bitmap.h"

namespace kt739::tools {

// The values of the Exif orientation tag: how the stored rows must be turned or mirrored to
// stand upright. `turned_*` are clockwise quarter turns.
enum class image_orientation : std::uint8_t {
    upright = 1,
    mirrored = 2,
    turned_180 = 3,
    flipped = 4,
    transposed = 5,
    turned_90 = 6,
    transversed = 7,
    turned_270 = 8,
};

// Whether the upright picture's width is the stored picture's height.
constexpr bool swaps_axes(image_orientation o) {
    return static_cast<int>(o) >= 5;
}

// The turn clockwise by `quarters` quarter turns (any integer).
constexpr image_orientation quarter_turn(int quarters) {
    constexpr image_orientation turns[] = {image_orientation::upright, image_orientation::turned_90,
                                           image_orientation::turned_180,
                                           image_orientation::turned_270};
    return turns[((quarters % 4) + 4) % 4];
}

// The stored pixel shown at (x, y) of the upright picture, for a stored picture of
// width x height.
constexpr POINTL stored_point(image_orientation o, LONG x, LONG y, LONG width, LONG height) {
    switch (o) {
    case image_orientation::upright:
        break;
    case image_orientation::mirrored:
        return {width - 1 - x, y};
    case image_orientation::turned_180:
        return {width - 1 - x, height - 1 - y};
    case image_orientation::flipped:
        return {x, height - 1 - y};
    case image_orientation::transposed:
        return {y, x};
    case image_orientation::turned_90:
        return {y, height - 1 - x};
    case image_orientation::transversed:
        return {width - 1 - y, height - 1 - x};
    case image_orientation::turned_270:
        return {width - 1 - y, x};
    }
    return {x, y};
}

// The orientation an Exif block (an APP1 segment's data, "Exif\0\0" and a TIFF header) gives
// its picture; nothing when it has none or names a value other than 1 to 8. Never reads past
// the block.
std::optional<image_orientation> exif_orientation(std::span<const std::uint8_t> app1);

// The size of an image stored at `stored` once stood upright.
SIZEL upright_size(SIZEL stored, image_orientation o);
// The stored pixels stood upright into `upright`, of their format and their size stood upright.
void stand_upright(const engine::bitmap_view& stored, image_orientation o,
                   const engine::bitmap_view& upright);

} // namespace kt739::tools
