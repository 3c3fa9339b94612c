// The frame every drawing hook runs in: instance check, bounds recorded, the band bitmap as
// target, origins and brushes adapted to the band's pixel format.
#pragma once

#include "device/pdev.h"

struct DrawFrame {
    PDEV* Pdev;
    SURFOBJ* Target;
};

// Steps one to four of a drawing hook. FALSE when the destination names no live instance: the
// hook then passes the call unchanged to the engine. Records the clip bounds, or without a clip
// object the fallback rectangle (edges put in order) when one is given.
BOOL BeginDrawing(SURFOBJ* pso, CLIPOBJ* pco, const RECTL* fallback, DrawFrame* frame);

// The band bitmap of the instance the destination names.
SURFOBJ* SelectDrawTarget(SURFOBJ* pso);
// A brush, dither or halftone origin in band coordinates; a point with a negative coordinate
// is left as it is.
POINTL TranslateToBand(const PDEV* pdev, POINTL point);
// The origin argument for the engine: translated on eight- and 24-bit bands, as received on the
// one-bit band, null when null. `storage` holds a translated point.
POINTL* BandOrigin(const PDEV* pdev, POINTL* origin, POINTL* storage);
// The caller's brush reduced to its gray level, as a value copy in `storage`; the caller's own
// brush when it has no gray level.
BRUSHOBJ* MakeGrayBrush(PDEV* pdev, BRUSHOBJ* brush, BRUSHOBJ* storage);
// The same with the level forced to black unless it is white: lines on the gray band.
BRUSHOBJ* MakeLineBrush(PDEV* pdev, BRUSHOBJ* brush, BRUSHOBJ* storage);

// Writes the gray level's dither pattern into an inclusive rectangle of a one-bit band bitmap.
void FillBandPattern(SURFOBJ* band, LONG left, LONG top, LONG right, LONG bottom, ULONG gray);

inline bool IsOneBitBand(const PDEV* pdev) {
    return pdev->SurfaceMode == SURFACE_MODE_1BPP;
}
inline bool IsGrayBand(const PDEV* pdev) {
    return pdev->SurfaceMode == SURFACE_MODE_GRAY8;
}

// Examines a string's glyphs for the drawn-region list (see the text hook).
BOOL TrackTextGlyphs(SURFOBJ* target, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco);
