// The table of hook functions handed to the engine by DrvEnableDriver.
#pragma once

#include "host/ddi_types.h"

constexpr ULONG HOOK_TABLE_ENTRIES = 36;

extern const DRVFN HookTable[HOOK_TABLE_ENTRIES];
