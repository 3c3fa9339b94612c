// The print processor's capabilities as the driver keeps them.
#pragma once

#include "host/win32_types.h"

struct PRINTPROCCAPS {
    DWORD PagesPerSheet[32]; // supported values, ascending
    DWORD PagesPerSheetCount;
    DWORD PageOrderFlags;
    DWORD BookletSupported;
    DWORD CopiesLimit;
};
static_assert(sizeof(PRINTPROCCAPS) == 144);

#define PRINT_PROC_CAPS_VALUE_NAME u"PrintProcCaps_NT EMF 1.006"
