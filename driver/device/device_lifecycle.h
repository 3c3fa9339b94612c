// The steps of enabling a device instance.
#pragma once

#include "device/pdev.h"

// What the settings propose for the halftone pattern and description; the device state takes
// them or the built-in values.
struct DeviceCandidates {
    LONG PatternKind;
    BYTE Pattern[HALFTONE_PATTERN_BYTES];
    LONG SecondPatternKind;
    DEVHTINFO HalftoneInfo;
    COLORADJUSTMENT ColorAdjustment;
};

void SetupFromSettings(PDEV* pdev, DeviceCandidates* candidates);
// FALSE only when the palette cannot be created.
BOOL InitDeviceState(PDEV* pdev, LPCWSTR printerName, HANDLE printer,
                     const DeviceCandidates* candidates);
