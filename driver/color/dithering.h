// Dither patterns for gray levels and the gray level of the engine's brushes.
#pragma once

#include "device/pdev.h"

constexpr int DITHER_PATTERN_BYTES = 32; // sixteen rows of one 16-bit word
constexpr int DITHER_TABLE_BYTES = 256 * DITHER_PATTERN_BYTES;
constexpr int DITHER_TABLE_BUFFER = 7; // work buffer that holds the table

// Whether a pattern kind is one the driver dithers with.
BOOL IsDitherKind(LONG kind);
void BuildDitherPattern(BYTE* output, ULONG gray, const BYTE* patternBytes, LONG kind);
// Gray level and colour of a brush; FALSE when the brush has no usable solid colour.
BOOL GetBrushColor(PDEV* pdev, BRUSHOBJ* brush, BYTE* grayOut, ULONG* colorOut);
