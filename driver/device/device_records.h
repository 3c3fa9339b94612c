// The card's page geometry and the band plan parameters derived from the settings.
#pragma once

#include "host/win32_types.h"

struct PageGeometry {
    LONG PaperWidth; // 0.1 mm
    LONG PaperHeight;
    LONG PrintableWidth;
    LONG PrintableHeight;
    LONG PaperWidthDots;
    LONG PaperHeightDots;
    LONG PrintableWidthDots;
    LONG PrintableHeightDots;
    LONG PrintableOffsetX;
    LONG PrintableOffsetY;
};
static_assert(sizeof(PageGeometry) == 40);

constexpr LONG BAND_LAYOUT_HORIZONTAL = 17;     // strips from the top
constexpr LONG BAND_LAYOUT_VERTICAL_LEFT = 18;  // strips from the left
constexpr LONG BAND_LAYOUT_VERTICAL_RIGHT = 34; // strips from the right

struct BandPlan {
    LONG InitialBands;
    LONG MaxBands;
    LONG RowAlign;
    LONG HeightAlign;
    LONG BandLayout;
};
