// Colour dithering and brush realization for the one-bit and eight-bit surfaces.
#include "color/dithering.h"

#include <cstring>

#include "color/gray_level.h"

namespace {

// A pattern row is a 16-bit word: the low byte holds pixels 0..7, the high byte 8..15.
void PutRow(BYTE* output, int row, BYTE low, BYTE high) {
    output[2 * row] = low;
    output[2 * row + 1] = high;
}

// The 8 x 8 pattern tiled to 16 x 16: every row byte fills both halves of its word, and rows
// 0..7 repeat as 8..15.
void TileEightByEight(BYTE* output, const BYTE rows[8]) {
    for (int r = 0; r < 16; ++r) {
        PutRow(output, r, rows[r % 8], rows[r % 8]);
    }
}

// Bits of eight threshold cells, most significant first: white (1) unless gray is below it.
BYTE ThresholdByte(ULONG gray, const BYTE* cells) {
    BYTE bits = 0;
    for (int c = 0; c < 8; ++c) {
        if (gray >= cells[c]) {
            bits |= BYTE(0x80 >> c);
        }
    }
    return bits;
}

} // namespace

BOOL IsDitherKind(LONG kind) {
    return kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 10;
}

void BuildDitherPattern(BYTE* output, ULONG gray, const BYTE* patternBytes, LONG kind) {
    BYTE rows[8];
    switch (kind) {
    case 1:
        std::memset(output, gray >= patternBytes[0] ? 0xFF : 0x00, DITHER_PATTERN_BYTES);
        return;
    case 2:
    case 10:
        if (kind == 2 && gray == 255) {
            std::memset(output, 0xFF, DITHER_PATTERN_BYTES);
            return;
        }
        std::memcpy(rows, patternBytes + (gray / 8) * 8, 8);
        TileEightByEight(output, rows);
        return;
    case 3:
        for (int r = 0; r < 8; ++r) {
            rows[r] = ThresholdByte(gray, patternBytes + 8 * r);
        }
        TileEightByEight(output, rows);
        return;
    case 4:
        for (int r = 0; r < 16; ++r) {
            PutRow(output, r, ThresholdByte(gray, patternBytes + 16 * r),
                   ThresholdByte(gray, patternBytes + 16 * r + 8));
        }
        return;
    default:
        std::memset(output, 0x00, DITHER_PATTERN_BYTES);
        return;
    }
}

extern "C" ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG, ULONG rgb, ULONG* pul) {
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!ValidatePdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return DCR_SOLID;
    }
    if (pdev->DitherSource == 2) {
        return DCR_HALFTONE;
    }
    if (pdev->SurfaceMode >= SURFACE_MODE_RGB24) {
        return DCR_SOLID;
    }
    ULONG gray = GrayOfColor(rgb);
    if (!IsDitherKind(pdev->HalftonePatternKind)) {
        return DCR_SOLID;
    }
    if (pdev->SurfaceMode == SURFACE_MODE_GRAY8) {
        pul[0] = gray; // the palette index of that gray
        return DCR_DRIVER;
    }
    BYTE local[DITHER_PATTERN_BYTES];
    const BYTE* pattern = local;
    if (pdev->WorkBuffers[DITHER_TABLE_BUFFER] != nullptr) {
        pattern = pdev->WorkBuffers[DITHER_TABLE_BUFFER] + gray * DITHER_PATTERN_BYTES;
    } else {
        BuildDitherPattern(local, gray, pdev->HalftonePattern, pdev->HalftonePatternKind);
    }
    // Each 32-pixel row of the dither cell repeats the 16-pixel pattern row twice.
    for (int k = 0; k < 16; ++k) {
        ULONG word = ULONG(pattern[2 * k]) | ULONG(pattern[2 * k + 1]) << 8;
        pul[k] = word | word << 16;
    }
    return DCR_DRIVER;
}

extern "C" BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ*, SURFOBJ*,
                                         XLATEOBJ*, ULONG iHatch) {
    PDEV* pdev = psoTarget ? reinterpret_cast<PDEV*>(psoTarget->dhpdev) : nullptr;
    if (!ValidatePdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pdev->SurfaceMode >= SURFACE_MODE_RGB24) {
        return FALSE;
    }
    // Only dithered solid colours are realized; hatch and pattern brushes are refused.
    if (!(iHatch & RB_DITHERCOLOR) || iHatch == 0xFFFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* realized =
        static_cast<REALIZEDBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(REALIZEDBRUSH)));
    if (realized == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    realized->Color = iHatch;
    realized->Gray = GrayOfColor(iHatch) & 0xFFFF;
    realized->Valid = 1;
    return TRUE;
}

BOOL GetBrushColor(PDEV* pdev, BRUSHOBJ* brush, BYTE* grayOut, ULONG* colorOut) {
    if (brush == nullptr) {
        return FALSE;
    }
    const bool palette = pdev->SurfaceMode < SURFACE_MODE_RGB24;
    const bool solid = brush->iSolidColor != 0xFFFFFFFF;
    auto* realized = static_cast<REALIZEDBRUSH*>(brush->pvRbrush);
    if (!palette && solid) {
        if (grayOut) {
            *grayOut = BYTE(GrayOfColor(brush->iSolidColor));
        }
        if (colorOut) {
            *colorOut = brush->iSolidColor;
        }
        return TRUE;
    }
    if (realized == nullptr) {
        if (!palette) {
            return FALSE; // a 24-bit surface never asks for a realization
        }
        if (solid && brush->iSolidColor >= (pdev->SurfaceMode == SURFACE_MODE_1BPP ? 2u : 256u)) {
            return FALSE;
        }
        realized = static_cast<REALIZEDBRUSH*>(BRUSHOBJ_pvGetRbrush(brush));
        if (realized == nullptr) {
            return FALSE;
        }
    }
    if (realized->Valid == 0) {
        return FALSE;
    }
    if (grayOut) {
        *grayOut = BYTE(realized->Gray & 0xFF);
    }
    if (colorOut) {
        *colorOut = realized->Color;
    }
    return TRUE;
}
