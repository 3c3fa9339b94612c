// The driver's own pattern fill of a one-bit band: the gray level's dither pattern written
// straight into the band bitmap.
#include "color/dithering.h"
#include "render/draw_frame.h"

void FillBandPattern(SURFOBJ* band, LONG left, LONG top, LONG right, LONG bottom, ULONG gray) {
    auto* pdev = band != nullptr ? reinterpret_cast<PDEV*>(band->dhpdev) : nullptr;
    if (!ValidatePdev(pdev) || pdev->WorkBuffers[DITHER_TABLE_BUFFER] == nullptr || gray > 255) {
        return;
    }
    const BANDINFO& current = pdev->Bands[pdev->BandIndex];
    // Clamped to the part of the band on the page; left and top too, so that no caller's
    // rectangle writes before the bitmap.
    right = right < current.ValidWidth - 1 ? right : current.ValidWidth - 1;
    bottom = bottom < current.ValidHeight - 1 ? bottom : current.ValidHeight - 1;
    left = left > 0 ? left : 0;
    top = top > 0 ? top : 0;
    if (left > right || top > bottom) {
        return;
    }
    const BYTE* pattern = pdev->WorkBuffers[DITHER_TABLE_BUFFER] + gray * DITHER_PATTERN_BYTES;
    const LONG first = left / 8;
    const LONG last = right / 8;
    const BYTE firstMask = BYTE(0xFF >> (left % 8));
    const BYTE lastMask = BYTE(0xFF00 >> (right % 8 + 1));
    // The pattern's phase is tied to the band: 16 rows and 16 columns from its top-left pixel.
    for (LONG y = top; y <= bottom; ++y) {
        const BYTE* row = pattern + 2 * (y % 16);
        BYTE* line = static_cast<BYTE*>(band->pvScan0) + std::ptrdiff_t(y) * band->lDelta;
        for (LONG c = first; c <= last; ++c) {
            BYTE mask = 0xFF;
            if (c == first) {
                mask &= firstMask;
            }
            if (c == last) {
                mask &= lastMask;
            }
            line[c] = BYTE((line[c] & ~mask) | (row[c % 2] & mask));
        }
    }
}
