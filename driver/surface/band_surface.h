// The band plan, the band bitmap behind the hooked device surface, and the work buffers.
#pragma once

#include "device/pdev.h"

// Size functions of the band bitmap for an extent split `ways` ways, by the surface mode.
// They answer 0 for a size the band bitmap cannot have.
LONG BandWidthFor(const PDEV* pdev, LONG extent, LONG ways);
LONG BandStrideFor(const PDEV* pdev, LONG extent, LONG ways);
LONG BandHeightFor(const PDEV* pdev, LONG extent, LONG ways);
LONG PixelsPerScanLine(const PDEV* pdev, LONG stride);

// Lays out the band table for n bands; FALSE when the page has no valid band size.
BOOL BuildBandPlan(PDEV* pdev, LONG bands);
HSURF CreateBandSurface(PDEV* pdev, SIZEL size, LONG stride);
void FreeSurfaceResources(PDEV* pdev);
void EraseBand(SURFOBJ* pso);

constexpr int OUTPUT_BUFFER_INDEX = 10;
