// The engine's parallelogram blit behind EngPlgBlt: a source rectangle mapped onto the
// parallelogram of three 28.4 fixed-point points, which covers rotation, shear and mirroring.
#pragma once

#include "host/ddi_types.h"
#include "host/devmode.h"

namespace kt739::engine {

// The arguments of EngPlgBlt, unchanged.
struct plg_request {
    SURFOBJ* target = nullptr;
    SURFOBJ* source = nullptr;
    SURFOBJ* mask = nullptr;
    CLIPOBJ* clip = nullptr;
    XLATEOBJ* xlate = nullptr;
    const COLORADJUSTMENT* adjustment = nullptr;
    const POINTL* halftone_origin = nullptr; // EngPlgBlt's brush origin
    const POINTFIX* points = nullptr;        // upper left, upper right, lower left
    const RECTL* source_rect = nullptr;
    const POINTL* mask_origin = nullptr;
    ULONG mode = COLORONCOLOR;
};

// Draws the request. The rules:
// - Target, source and mask (when given, 1 bit) must be engine bitmaps as for EngStretchBlt,
//   the points and the source rectangle given and the mode one of the four; else FALSE with
//   ERROR_INVALID_PARAMETER. Memory running out gives ERROR_NOT_ENOUGH_MEMORY.
// - The source rectangle's top left corner (left, top, even when mirrored) goes to the first
//   point, its top right corner to the second and its bottom left corner to the third; the
//   fourth corner is implied. Three points on one line, or an empty rectangle, draw nothing.
// - A target pixel is drawn when its centre lies inside the parallelogram; a centre exactly on
//   an edge counts when that edge is a left edge or a horizontal top edge, so parallelograms
//   that share an edge never both draw a pixel. The centre is mapped back exactly (integer
//   arithmetic) to the source pixel under it; a pixel that falls outside the source bitmap is
//   not drawn and never read.
// - COLORONCOLOR, BLACKONWHITE and WHITEONBLACK take that source pixel, translated. HALFTONE
//   takes its adjusted colour or, where the mapping shrinks the source, the mean of the source
//   pixels whose centres lie in the box the target pixel's footprint spans in the source, then
//   halftones it as EngStretchBlt does, phased by the brush origin.
// - The mask pixel matching the source pixel (the mask origin meeting the ordered source
//   rectangle's top left corner) must be 1 for the target pixel to be drawn; 0 outside the mask.
BOOL plg_blt(const plg_request& request) noexcept;

} // namespace kt739::engine
