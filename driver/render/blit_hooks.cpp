// The blit hooks: how colour and gray images reach a band of fewer bits, through the engine's
// stretching and halftoning services, and the one-bit band's own paths.
#include "color/dithering.h"
#include "render/draw_frame.h"
#include "settings/spooler_queries.h"

namespace {

// Palette entries are compared as whole 32-bit values, so a near-white such as 0x00FEFEFE does not
// count as white.
constexpr ULONG kWhite = 0x00FFFFFF;
constexpr ULONG kBlack = 0x00000000;

// A one-bit source whose two colours are black and white, in either order.
bool IsBlackAndWhiteSource(SURFOBJ* source, XLATEOBJ* pxlo) {
    // Without a translation object there is no source palette to read, so the answer is no and the
    // callers treat the bitmap like any other source.
    if (source == nullptr || source->iBitmapFormat != BMF_1BPP || pxlo == nullptr) {
        return false;
    }
    ULONG colours[2];
    // Both entries must come back; any other count leaves the array partly unset, so it is not
    // compared.
    if (XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 2, colours) != 2) {
        return false;
    }
    return (colours[0] == kWhite && colours[1] == kBlack) ||
           (colours[0] == kBlack && colours[1] == kWhite);
}

// The stretch mode of DrvStretchBlt and DrvStretchBltROP, chosen by the ink option.
ULONG StretchMode(const PDEV* pdev, SURFOBJ* source, XLATEOBJ* pxlo, ULONG callerMode) {
    // The order of the tests is the priority: the caller-mode flag wins over the halftone flag,
    // which wins over the colour-on-colour flag. Band depth and source content matter only when
    // none of the three is set.
    if (pdev->RenderFlags & RENDER_INK_CALLER_MODE) {
        return callerMode;
    }
    if (pdev->RenderFlags & RENDER_INK_HALFTONE) {
        return HALFTONE;
    }
    if (pdev->RenderFlags & RENDER_INK_COLORONCOLOR) {
        return COLORONCOLOR;
    }
    if (pdev->SurfaceMode >= SURFACE_MODE_RGB24) {
        return callerMode;
    }
    // A black and white source needs no gray simulated on a band of fewer bits, so the caller's
    // mode stands. When the caller asked for HALFTONE, both this test and the fall-through give
    // the same mode.
    if (IsBlackAndWhiteSource(source, pxlo) && callerMode != HALFTONE) {
        return callerMode;
    }
    return HALFTONE;
}

// A one-bit bitmap of w x h pixels that a halftoned source is stretched into first, released
// by its destructor on every path.
struct HalftoneBitmap {
    // Handle and Surface are filled one after the other, so a Create that stops halfway leaves the
    // later one null and the destructor undoes just the steps that succeeded.
    HSURF Handle = nullptr;
    SURFOBJ* Surface = nullptr;

    BOOL Create(SURFOBJ* target, LONG w, LONG h) {
        SIZEL size = {w, h};
        // One bit per pixel, rounded up to whole bytes: a width of 17 gives (17 + 7) / 8 = 3
        // bytes.
        Handle = reinterpret_cast<HSURF>(
            EngCreateBitmap(size, (w + 7) / 8, BMF_1BPP, BMF_TOPDOWN, nullptr));
        // The hook flags are 0, so the engine draws on this bitmap itself and does not come back
        // into the driver's drawing hooks.
        if (Handle == nullptr || !EngAssociateSurface(Handle, target->hdev, 0)) {
            return FALSE;
        }
        Surface = EngLockSurface(Handle);
        return Surface != nullptr;
    }

    ~HalftoneBitmap() {
        // The lock is released before the surface is deleted, because the engine does not delete a
        // surface that is still locked.
        if (Surface != nullptr) {
            EngUnlockSurface(Surface);
        }
        if (Handle != nullptr) {
            EngDeleteSurface(Handle);
        }
    }
};

// Mirrored rectangles have right below left or bottom below top; a left of 100 and a right of 40
// still give a size of 60.
LONG Magnitude(LONG v) {
    return v < 0 ? -v : v;
}

// Stretches the source into a one-bit bitmap with HALFTONE, then puts that bitmap on the
// target with the raster operation.
BOOL HalftoneInTwoSteps(const DrawFrame& frame, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                        RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, DWORD rop4) {
    if (prclDest == nullptr) {
        return FALSE;
    }
    // The temporary bitmap has the destination's size with mirroring taken out. prclDest itself
    // keeps its edge order, so a mirrored destination is flipped in the second step.
    const LONG w = Magnitude(prclDest->right - prclDest->left);
    const LONG h = Magnitude(prclDest->bottom - prclDest->top);
    HalftoneBitmap temporary;
    if (!temporary.Create(frame.Target, w, h)) {
        return FALSE;
    }
    RECTL whole = {0, 0, w, h};
    // No clip object goes with this step: pco is in the target's coordinates, while the temporary
    // bitmap starts at 0, 0. Clipping is left to the second step. The colour translation belongs
    // here, where the source still has its own colours.
    if (!EngStretchBlt(temporary.Surface, psoSrc, psoMask, nullptr, pxlo, pca, pptlHTOrg, &whole,
                       prclSrc, pptlMask, HALFTONE)) {
        return FALSE;
    }
    RECTL source = {0, 0, w, h};
    // Source and destination now have equal sizes, so the dots made in the first step are copied
    // one to one and not scaled. The null translation keeps the bits as they are, and rop4 meets
    // the band's pixels only here.
    return EngStretchBltROP(frame.Target, temporary.Surface, psoMask, pco, nullptr, pca, pptlHTOrg,
                            prclDest, &source, pptlMask, HALFTONE, pbo, rop4);
}

// Gives back a pointer into the instance, not a copy, when the caller has no adjustment of its
// own.
COLORADJUSTMENT* AdjustmentOrDevice(PDEV* pdev, COLORADJUSTMENT* pca) {
    return pca != nullptr ? pca : &pdev->DeviceColorAdjustment;
}

// These are the operations that OneBitBlt sends through the two halftone steps; a source with
// another operation goes to the engine unchanged.
bool IsHalftonedRop(ROP4 rop4) {
    return rop4 == ROP4_SRCAND || rop4 == ROP4_SRCCOPY || rop4 == ROP4_SRCPAINT;
}

// The one-bit band's own paths of DrvBitBlt; FALSE from `handled` leaves the call to the
// engine.
BOOL OneBitBlt(const DrawFrame& frame, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
               POINTL* pptlBrush, ROP4 rop4, BOOL* handled) {
    PDEV* pdev = frame.Pdev;
    *handled = TRUE;
    if (rop4 == ROP4_PATCOPY && pbo != nullptr && pco != nullptr) {
        // A trivial clip means the whole rectangle is visible, so the band can be written directly
        // without walking clip rectangles.
        if (pco->iDComplexity == DC_TRIVIAL) {
            BYTE gray;
            // When no gray level can be had from the brush, control drops out of this block, and
            // as PATCOPY is not a halftoned operation the call ends with handled FALSE.
            if (prclTrg != nullptr && GetBrushColor(pdev, pbo, &gray, nullptr)) {
                // The engine's rectangle excludes its right and bottom edges while FillBandPattern
                // includes them, hence the minus one: left 8 and right 24 fill pixels 8 to 23.
                FillBandPattern(frame.Target, prclTrg->left, prclTrg->top, prclTrg->right - 1,
                                prclTrg->bottom - 1, gray);
                return TRUE;
            }
        } else if (pbo->iSolidColor != 0xFFFFFFFF) {
            // 0xFFFFFFFF marks a brush that is not a solid colour. Only solid brushes under a
            // complex clip take the paint hook; patterned ones are left to the engine.
            return DrvPaint(frame.Target, pco, pbo, pptlBrush, MIX_COPYPEN);
        }
    }
    if (psoSrc != nullptr && psoSrc->iBitmapFormat != BMF_1BPP && IsHalftonedRop(rop4)) {
        if (prclTrg == nullptr || pptlSrc == nullptr) {
            // handled is still TRUE here, so DrvBitBlt returns this failure and does not retry
            // through the engine.
            return FALSE;
        }
        const LONG w = Magnitude(prclTrg->right - prclTrg->left);
        const LONG h = Magnitude(prclTrg->bottom - prclTrg->top);
        // A bit block transfer does not scale, so the source takes the destination's size: a start
        // of 10, 20 with a 100 by 50 target gives 10, 20, 110, 70.
        RECTL source = {pptlSrc->x, pptlSrc->y, pptlSrc->x + w, pptlSrc->y + h};
        POINTL origin = {0, 0};
        return HalftoneInTwoSteps(frame, psoSrc, psoMask, pco, pxlo, &pdev->DeviceColorAdjustment,
                                  &origin, prclTrg, &source, pptlMask, pbo, rop4);
    }
    *handled = FALSE;
    return FALSE;
}

} // namespace

extern "C" BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                                   POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    DrawFrame frame;
    if (!BeginDrawing(psoTrg, pco, prclTrg, &frame)) {
        // No live instance means no band bitmap to switch to, so the arguments go on as received.
        // The other hooks in this file begin the same way.
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                         pptlBrush, rop4);
    }
    PDEV* pdev = frame.Pdev;
    if (IsOneBitBand(pdev)) {
        if (pdev->RenderFlags & RENDER_MONO_OPTION) {
            BOOL handled;
            // The result counts only when handled comes back TRUE; otherwise the same arguments go
            // to the engine below.
            BOOL result = OneBitBlt(frame, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask,
                                    pbo, pptlBrush, rop4, &handled);
            if (handled) {
                return result;
            }
        }
        return EngBitBlt(frame.Target, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                         pptlBrush, rop4);
    }
    // Both locals are storage that the pointers passed to the engine may refer to, so they have to
    // live until that call returns.
    POINTL origin;
    BRUSHOBJ gray;
    BRUSHOBJ* brush = pbo;
    // Only a plain pattern copy gets its brush reduced to gray; with other operations, or without
    // a clip object, the caller's brush is passed on.
    if (IsGrayBand(pdev) && pco != nullptr && rop4 == ROP4_PATCOPY) {
        brush = MakeGrayBrush(pdev, pbo, &gray);
    }
    return EngBitBlt(frame.Target, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, brush,
                     BandOrigin(pdev, pptlBrush, &origin), rop4);
}

extern "C" BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
    DrawFrame frame;
    if (!BeginDrawing(psoDest, pco, prclDest, &frame)) {
        return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    }
    PDEV* pdev = frame.Pdev;
    // Without both positions and the source no stretch rectangles can be built, so the engine gets
    // the copy as it is, though already aimed at the band bitmap.
    if (prclDest == nullptr || pptlSrc == nullptr || psoSrc == nullptr) {
        return EngCopyBits(frame.Target, psoSrc, pco, pxlo, prclDest, pptlSrc);
    }
    // A local copy is trimmed below, so the caller's rectangle is not altered and stays usable for
    // the plain copy.
    RECTL dest = *prclDest;
    RECTL source = {pptlSrc->x, pptlSrc->y, pptlSrc->x + (dest.right - dest.left),
                    pptlSrc->y + (dest.bottom - dest.top)};
    // The source is cut to its bitmap and the destination shrinks with it.
    if (source.right > psoSrc->sizlBitmap.cx) {
        // Both sides lose the same amount, which keeps the copy at one to one. With a source start
        // of 90, a width of 50 and a bitmap 120 wide, source.right is 140, so 20 columns go and 30
        // remain.
        dest.right -= source.right - psoSrc->sizlBitmap.cx;
        source.right = psoSrc->sizlBitmap.cx;
    }
    if (source.bottom > psoSrc->sizlBitmap.cy) {
        dest.bottom -= source.bottom - psoSrc->sizlBitmap.cy;
        source.bottom = psoSrc->sizlBitmap.cy;
    }
    ULONG mode;
    // The two ink flags come before the depth test, so they force a stretch even where a plain
    // copy would otherwise do. RENDER_INK_CALLER_MODE has no part here, as a copy brings no mode
    // from its caller.
    if (pdev->RenderFlags & RENDER_INK_HALFTONE) {
        mode = HALFTONE;
    } else if (pdev->RenderFlags & RENDER_INK_COLORONCOLOR) {
        mode = COLORONCOLOR;
    } else if (pdev->SurfaceMode >= SURFACE_MODE_RGB24 || IsBlackAndWhiteSource(psoSrc, pxlo)) {
        // The plain copy takes the caller's own rectangle and start point, not the trimmed ones.
        return EngCopyBits(frame.Target, psoSrc, pco, pxlo, prclDest, pptlSrc);
    } else {
        mode = HALFTONE;
    }
    // On eight- and 24-bit bands this zero point becomes the negated band origin: a band starting
    // at row 512 gets y = -512, which keeps the halftone pattern in step from band to band. The
    // one-bit band receives 0, 0.
    POINTL zero = {0, 0};
    POINTL origin;
    return EngStretchBlt(frame.Target, psoSrc, nullptr, pco, pxlo, &pdev->DeviceColorAdjustment,
                         BandOrigin(pdev, &zero, &origin), &dest, &source, nullptr, mode);
}

extern "C" BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                       CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                       POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                       POINTL* pptlMask, ULONG iMode) {
    DrawFrame frame;
    if (!BeginDrawing(psoDest, pco, prclDest, &frame)) {
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                             pptlMask, iMode);
    }
    POINTL origin;
    return EngStretchBlt(frame.Target, psoSrc, psoMask, pco, pxlo,
                         AdjustmentOrDevice(frame.Pdev, pca),
                         BandOrigin(frame.Pdev, pptlHTOrg, &origin), prclDest, prclSrc, pptlMask,
                         StretchMode(frame.Pdev, psoSrc, pxlo, iMode));
}

extern "C" BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                          CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                          POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                          POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo,
                                          DWORD rop4) {
    DrawFrame frame;
    if (!BeginDrawing(psoDest, pco, prclDest, &frame)) {
        return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                prclSrc, pptlMask, iMode, pbo, rop4);
    }
    PDEV* pdev = frame.Pdev;
    // This mode serves bands of more bits and one-bit sources; the two paths at the end use
    // HALFTONE whatever it says.
    ULONG mode = StretchMode(pdev, psoSrc, pxlo, iMode);
    if (!IsOneBitBand(pdev)) {
        POINTL origin;
        return EngStretchBltROP(frame.Target, psoSrc, psoMask, pco, pxlo, pca,
                                BandOrigin(pdev, pptlHTOrg, &origin), prclDest, prclSrc, pptlMask,
                                mode, pbo, rop4);
    }
    // A one-bit source already has the band's depth, so one stretch with the raster operation is
    // enough.
    if (psoSrc != nullptr && psoSrc->iBitmapFormat == BMF_1BPP) {
        return EngStretchBltROP(frame.Target, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                prclSrc, pptlMask, mode, pbo, rop4);
    }
    // On these platforms a straight copy is halftoned in one call; older platforms and other
    // raster operations go through the temporary bitmap.
    if (GetPlatformCode() >= PLATFORM_CODE_NEWER && rop4 == ROP4_SRCCOPY) {
        return EngStretchBltROP(frame.Target, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                prclSrc, pptlMask, HALFTONE, pbo, rop4);
    }
    return HalftoneInTwoSteps(frame, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                              pptlMask, pbo, rop4);
}

extern "C" BOOL APIENTRY DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                                   POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
    DrawFrame frame;
    // The destination is a parallelogram given by points, so there is no fallback rectangle, and
    // without a clip object nothing is recorded as drawn.
    if (!BeginDrawing(psoTrg, pco, nullptr, &frame)) {
        return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl,
                         iMode);
    }
    PDEV* pdev = frame.Pdev;
    // Only the caller-mode flag is looked at here; the other ink flags and the source's colours do
    // not change the choice as they do in StretchMode.
    ULONG mode = (pdev->RenderFlags & RENDER_INK_CALLER_MODE) ? iMode : HALFTONE;
    POINTL origin;
    return EngPlgBlt(frame.Target, psoSrc, psoMsk, pco, pxlo, AdjustmentOrDevice(pdev, pca),
                     BandOrigin(pdev, pptlBrushOrg, &origin), pptfx, prcl, pptl, mode);
}

extern "C" BOOL APIENTRY DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                                       BLENDOBJ* pBlendObj) {
    DrawFrame frame;
    if (!BeginDrawing(psoDest, pco, prclDest, &frame)) {
        return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
    }
    // Only the target changes: this call takes no halftone origin or stretch mode to adapt.
    return EngAlphaBlend(frame.Target, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

extern "C" BOOL APIENTRY DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                           XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                                           ULONG iTransColor, ULONG ulReserved) {
    DrawFrame frame;
    if (!BeginDrawing(psoDst, pco, prclDst, &frame)) {
        return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor,
                                 ulReserved);
    }
    return EngTransparentBlt(frame.Target, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor,
                             ulReserved);
}

extern "C" BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                         TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                                         ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg,
                                         ULONG ulMode) {
    DrawFrame frame;
    // The extents stand in for the clip bounds when there is no clip object, so the gradient is
    // still recorded as drawn.
    if (!BeginDrawing(psoDest, pco, prclExtents, &frame)) {
        return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                               pptlDitherOrg, ulMode);
    }
    POINTL origin;
    return EngGradientFill(frame.Target, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                           BandOrigin(frame.Pdev, pptlDitherOrg, &origin), ulMode);
}
