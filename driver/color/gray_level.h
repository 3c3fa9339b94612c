// The gray level of a colour value or a 24-bit pixel, shared by dithering and the band encoder.
#pragma once

#include "host/win32_types.h"

// Bytes 0, 1 and 2 weighted 5, 9 and 2 (sixteenths): 0 is black, 255 white. For an RGB colour
// value the bytes are red, green and blue.
constexpr ULONG GrayOfBytes(ULONG b0, ULONG b1, ULONG b2) {
    return (5 * b0 + 9 * b1 + 2 * b2) >> 4;
}

constexpr ULONG GrayOfColor(ULONG color) {
    return GrayOfBytes(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

static_assert(GrayOfColor(0x00FFFFFF) == 255);
static_assert(GrayOfColor(0x000000FF) == 79);
static_assert(GrayOfColor(0x0000FF00) == 143);
static_assert(GrayOfColor(0x00FF0000) == 31);
