// A drawn rectangle of the band: inclusive left, top, right and bottom in band pixels.
#pragma once

#include "host/win32_types.h"

struct DRAWNRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
static_assert(sizeof(DRAWNRECT) == 16);
