// What the device reports to the engine: page geometry, band plan parameters, fonts, palette,
// GDIINFO and DEVINFO.
#pragma once

#include "device/pdev.h"

PageGeometry ComputePageGeometry(const DRVDEVMODE* settings, LONG orientation);
BandPlan ComputeBandPlan(const DRVDEVMODE* settings, LONG orientation);
// Bands needed to keep one eight-bit band bitmap of the printable area within 16 MiB.
LONG EstimateBandCount(LONG width, LONG height);
void FillDefaultFonts(const DRVDEVMODE* settings, LOGFONTW* defaultFont, LOGFONTW* ansiVarFont,
                      LOGFONTW* ansiFixFont);
BOOL CreateDevicePalette(PDEV* pdev);
void FillGdiInfo(void* buffer, ULONG size, const PDEV* pdev);
void FillDevInfo(void* buffer, ULONG size, const PDEV* pdev);
