// The patterns behind brushes that are not one index: a device's dither of a colour, the
// engine's own ordered halftone, and the hatch styles.
#pragma once

#include "engine/brush_object.h"

namespace kt739::engine {

// A colour as a pattern of target indices, width x height, row by row.
struct colour_pattern {
    colour_match match = colour_match::nearest;
    LONG width = 1;
    LONG height = 1;
    engine_vector<ULONG> cells;
};

// Largest dither cell side the engine accepts from a device's DEVINFO.
constexpr LONG largest_dither_side = 256;

// How the device of target draws rgb, which its indexed palette does not hold: through
// DrvDitherColor when the device offers dithering (the driver's pattern, the engine's halftone,
// or the nearest entry as it answers), else the nearest entry. Throws std::bad_alloc.
colour_pattern dither_colour(ULONG rgb, const surface_object& target,
                             const target_colours& colours);

// The engine's ordered halftone of rgb onto an indexed palette: an 8 x 8 cell where each pixel
// is the nearest entry to the colour moved by its threshold. Throws std::bad_alloc.
colour_pattern halftone_colour(ULONG rgb, const target_colours& colours);

// Thresholds 0 .. 63 of the 8 x 8 ordered-dither (Bayer) matrix, built from the 2 x 2 one.
constexpr int bayer_threshold(int x, int y, int size = 8) {
    constexpr int base[2][2] = {{0, 2}, {3, 1}};
    if (size == 1) {
        return 0;
    }
    const int half = size / 2;
    return 4 * bayer_threshold(x % half, y % half, half) + base[y / half][x / half];
}

// Side of a hatch pattern.
constexpr LONG hatch_side = 8;

// Whether pixel (x, y) of an 8 x 8 hatch of that style is foreground. Lines run through the
// first row and column, so hatches of one style line up when tiled.
constexpr bool hatch_bit(ULONG style, LONG x, LONG y) {
    const bool horizontal = y == 0;
    const bool vertical = x == 0;
    const bool down = x == y;                // "\" from the top left
    const bool up = x + y == hatch_side - 1; // "/" from the bottom left
    switch (style) {
    case HS_HORIZONTAL:
        return horizontal;
    case HS_VERTICAL:
        return vertical;
    case HS_FDIAGONAL:
        return down;
    case HS_BDIAGONAL:
        return up;
    case HS_CROSS:
        return horizontal || vertical;
    case HS_DIAGCROSS:
        return down || up;
    default:
        return false;
    }
}

} // namespace kt739::engine
