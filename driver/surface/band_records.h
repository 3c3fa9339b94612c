// One entry of the band table and the band bitmap's geometry.
#pragma once

#include "host/win32_types.h"

struct BANDINFO {
    LONG Left;
    LONG Top;
    LONG Width;
    LONG Height;
    LONG ValidWidth;
    LONG ValidHeight;
    LONG Stride;
    LONG Flags;
};
static_assert(sizeof(BANDINFO) == 32);

constexpr LONG BAND_FLAG_ENCODE = 0x1;
constexpr int BAND_TABLE_ENTRIES = 129;
constexpr int MAX_BANDS = 128;

struct BandGeometry {
    LONG BandWidth;
    LONG BandHeight;
    LONG BandStride;
    RECTL EraseRect;
    RECTL PageRect;
    LONG PageWidth;
    LONG PageHeight;
};
