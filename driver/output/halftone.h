// Halftoning of gray rows to one bit per dot and the zero-run row compression.
#pragma once

#include "device/pdev.h"

constexpr int GRAY_ROW_BUFFER = 1;   // gray row, then the compressed row
constexpr int PACKED_ROW_BUFFER = 4; // packed one-bit row

// Zero-run encoding: a non-zero byte stands for itself, 00 k for k + 1 zero bytes (at most 256).
// Returns the bytes written to destination, at most CompressedRowLimit(length).
DWORD CompressRow(const BYTE* source, BYTE* destination, DWORD length);
constexpr DWORD CompressedRowLimit(DWORD length) {
    return length + length / 2 + 1;
}

// Each halftones pdev->GrayRow (RowPixels values) into pdev->PackedRow (RowBytes bytes),
// compresses it into the gray row's buffer, writes it, counts the row in RowCounter and answers
// WriteOutput's result. A row that does not fit the halftone buffers, or an invalid instance,
// is refused: FALSE, nothing written or counted.
BOOL HalftoneRowThreshold(PDEV* pdev);
BOOL HalftoneRowOrdered(PDEV* pdev, const BYTE (*matrix)[8]);
BOOL HalftoneRowAccumulate(PDEV* pdev);
// The ordered-dither matrices of halftone modes 2 and 3.
extern const BYTE HalftoneMatrixA[8][8];
extern const BYTE HalftoneMatrixB[8][8];

// Compresses the packed row (RowBytes bytes) into halftone buffer 1 with compress (CompressRow
// or a vector loop of its own), sends it, counts the row in RowCounter and answers WriteOutput's
// result. The caller has checked the row fits.
BOOL SendPackedRow(PDEV* pdev, DWORD (*compress)(const BYTE*, BYTE*, DWORD));

// The halftoning of rows of gray bytes (0..255), worked out once from HalftoneMode and
// Threshold: the same dots as the methods above give gray rows of those values.
struct ByteHalftone {
    BOOL RunningSum; // by the running sum, with Raise and Lower; otherwise by Limits
    BOOL NoDots;     // no pixel prints (a threshold below 0)
    // Pixel i of a row is a dot when its gray is at most Limits[RowCounter % 8][i % 8].
    BYTE Limits[8][8];
    BYTE Raise; // what grays other than 0 and 255 are raised or lowered by, before the limit
    BYTE Lower; // to 0..255
};
ByteHalftone ByteHalftoneOf(const PDEV* pdev);

// HalftoneBuffers entry index (0..4); null for an invalid instance or index.
BYTE* GetHalftoneBuffer(PDEV* pdev, int index);
