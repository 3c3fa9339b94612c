// The engine's bit-block transfer behind EngBitBlt and EngCopyBits: the request as the DDI
// passes it, checked, clipped and drawn through the plain per-pixel path or a fast one.
#pragma once

#include <string_view>

#include "host/ddi_types.h"

namespace kt739::engine {

// The arguments of EngBitBlt, unchanged. EngCopyBits is the same with SRCCOPY and no mask or
// brush.
struct blit_request {
    SURFOBJ* target = nullptr;
    SURFOBJ* source = nullptr;
    SURFOBJ* mask = nullptr;
    CLIPOBJ* clip = nullptr;
    XLATEOBJ* xlate = nullptr;
    const RECTL* rect = nullptr;
    const POINTL* source_origin = nullptr;
    const POINTL* mask_origin = nullptr;
    BRUSHOBJ* brush = nullptr;
    const POINTL* brush_origin = nullptr;
    ROP4 rop4 = 0xCCCC;
};

// Which way to draw: the fast path the table picks for the request when one fits, or always
// the plain one (tests compare the two).
enum class blit_route { automatic, plain };

struct blit_outcome {
    BOOL result = FALSE;
    // "plain", the name of the fast path that drew, or "none" when nothing was to be drawn or
    // the request failed.
    std::string_view path = "none";
};

// Draws the request. The rules:
// - The target must be a bitmap of 1, 8, 24 or 32 bits per pixel that the engine made (a
//   device surface has no bits); the rectangle must be given. A ROP4 whose halves read the
//   source needs a source bitmap of 1, 8, 24 or 32 bits; one that reads the pattern needs a
//   brush that can be drawn on the target. Any of these missing: FALSE, ERROR_INVALID_PARAMETER.
// - Where the mask bit is 1 the low byte of the ROP4 applies, where it is 0 the high byte. The
//   mask is the 1-bpp psoMask at the mask origin; without psoMask, a brush with background
//   pixels (a hatch) is the mask; with neither, the low byte applies everywhere. Equal halves
//   need no mask at all.
// - ROP3s work on the bits of the indices: the 1- or 8-bit index, the three colour bytes.
// - Source pixels are translated to target indices by the colour translation (null: index
//   kept); a null source or mask origin is (0, 0).
// - The target rectangle is cut to the surface, the clip object, the source bitmap and the mask
//   bitmap (each shifted to the rectangle's origin), so no pixel outside a bitmap is read or
//   written. An empty, inverted or fully clipped rectangle draws nothing and succeeds.
// - Source and target may be the same bitmap, overlapping in any direction: the result is the
//   one copying from a snapshot of the source would give.
blit_outcome bit_blt(const blit_request& request,
                     blit_route route = blit_route::automatic) noexcept;

} // namespace kt739::engine
