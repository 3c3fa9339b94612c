// The driver's realization of a dithered solid colour, stored in the engine's brush.
#pragma once

#include "host/win32_types.h"

struct REALIZEDBRUSH {
    DWORD Color; // iHatch as the engine passed it, RB_DITHERCOLOR included
    DWORD Gray;  // 0..255 in the low 16 bits
    DWORD Valid;
};
static_assert(sizeof(REALIZEDBRUSH) == 12);
