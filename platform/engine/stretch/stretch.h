// The engine's stretching behind EngStretchBlt and EngStretchBltROP: the request as the DDI
// passes it, checked, mapped axis by axis, sampled or averaged in the chosen mode and written
// to the target directly or through a ROP4 with a brush.
#pragma once

#include "engine/pixel_access.h"
#include "host/ddi_types.h"
#include "host/devmode.h"

namespace kt739::engine {

// The mask's implicit ROP4: the source where the mask is 1, the target kept where it is 0.
constexpr ROP4 rop4_masked_copy = 0xAACC;

// The arguments of EngStretchBltROP, unchanged. EngStretchBlt is the same with SRCCOPY, or with
// rop4_masked_copy when it is given a mask.
struct stretch_request {
    SURFOBJ* target = nullptr;
    SURFOBJ* source = nullptr;
    SURFOBJ* mask = nullptr;
    CLIPOBJ* clip = nullptr;
    XLATEOBJ* xlate = nullptr;
    const COLORADJUSTMENT* adjustment = nullptr;
    const POINTL* halftone_origin = nullptr;
    const RECTL* dest = nullptr;
    const RECTL* source_rect = nullptr;
    const POINTL* mask_origin = nullptr;
    ULONG mode = COLORONCOLOR;
    BRUSHOBJ* brush = nullptr;
    ROP4 rop4 = 0xCCCC;
};

// Draws the request. The rules:
// - The target must be an engine bitmap of 1, 8, 24 or 32 bits, the destination rectangle
//   given and the mode BLACKONWHITE, WHITEONBLACK, COLORONCOLOR or HALFTONE. A ROP4 that reads
//   the source, or a mask that the ROP4's halves tell apart, needs the source bitmap and its
//   rectangle; the mask must be a 1-bit bitmap. Else FALSE with ERROR_INVALID_PARAMETER;
//   memory running out gives FALSE with ERROR_NOT_ENOUGH_MEMORY.
// - Either rectangle may be mirrored (left > right, top > bottom); the image is mirrored along
//   each axis on which exactly one of them is. Empty rectangles draw nothing and succeed.
// - The source rectangle is cut to the source bitmap and only that part is mapped: a target
//   pixel is drawn when the centre of its share of the source rectangle lies on a source pixel,
//   so no pixel outside the bitmap is read. The target is cut to the surface and the clip.
// - COLORONCOLOR takes the source pixel under each target pixel's centre; BLACKONWHITE and
//   WHITEONBLACK, when shrinking, AND or OR the indices of the source pixels whose centres
//   fall in the target pixel's area; all three then translate through the colour translation.
// - HALFTONE averages the source area of each target pixel in colour, each source pixel
//   weighted by the exact share of it the area covers (gray targets average gray levels and
//   keep 1/256 of a level), after the colour adjustment (see colour_adjustment; null or
//   default: exactly none; the other modes ignore it). Targets with gray palettes halftone the
//   average with the 16 x 16 matrix (1 bit: black and white dots; a level that is a palette
//   gray stays that entry), phased so that target pixel (x, y) reads cell ((x - org.x) mod 16,
//   (y - org.y) mod 16) of the halftone origin (null: (0, 0)); other targets store the
//   average's nearest index.
// - The mask pixel of a target pixel is the one matching its centre's source pixel, the mask
//   origin (null: (0, 0)) meeting the ordered source rectangle's top left corner.
// - The ROP4 then combines the stretched source (S) with the brush (P, phased by the halftone
//   origin) and the target (D) as EngBitBlt does: the low byte where the mask is 1.
BOOL stretch_blt(const stretch_request& request) noexcept;

// The bytes of two bitmaps overlap, so drawing one while reading the other needs a copy of
// the source first.
bool shares_bits(const bitmap_view& a, const bitmap_view& b);

} // namespace kt739::engine
