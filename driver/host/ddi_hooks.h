// The driver's exports and the DDI hook signatures; the engine side calls them through pointers.
#pragma once

#include "host/ddi_types.h"

extern "C" {
// Exports of the driver library.
KT_EXPORT BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, LPVOID reserved);
// Fails with ERROR_BAD_DRIVER_LEVEL, writing nothing, when the engine is older than
// DDI_DRIVER_VERSION_NT4, the record is too small or its pointer is null. On success the record
// points at the driver's own constant table with its const cast away, so the caller must neither
// write to it nor free it.
KT_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
// Accepts DRVQUERY_USERMODE alone. The needed size is stored before the buffer is tested, so a
// call with a null buffer returns FALSE with ERROR_INSUFFICIENT_BUFFER and still leaves
// sizeof(DWORD) in pcbNeeded.
KT_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                           DWORD* pcbNeeded);
// Exported by name and also listed in the hook table, so the engine can reach it either way. Its
// body is empty, which makes repeated calls harmless.
KT_EXPORT void APIENTRY DrvDisableDriver(void);

// Hooks handed to the engine in the hook table.
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                              HSURF* phsurfPatterns, ULONG cjCaps, GDIINFO* pGdiInfo,
                              ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver);
// Runs after DrvEnablePDEV has succeeded and hands over the engine's own handle for the device,
// which EngAssociateSurface later asks for.
void APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void APIENTRY DrvDisablePDEV(DHPDEV dhpdev);
// The old device comes first, the new one second: state that must survive a mode change within a
// document is carried from one to the other.
BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
// Comes after DrvCompletePDEV and returns the surface the page is drawn on, or zero on failure.
// DrvDisableSurface undoes it and must run before DrvDisablePDEV.
HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev);
void APIENTRY DrvDisableSurface(DHPDEV dhpdev);

// The low byte of rop4 applies where the mask is set and the high byte where it is clear. When
// both bytes agree, as in 0xCCCC, the mask makes no difference.
BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
// Equals DrvBitBlt with ROP4_SRCCOPY and neither mask nor brush.
BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDest, POINTL* pptlSrc);
BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
// DrvStretchBlt plus a brush and a raster operation, which arrives here as a DWORD instead of a
// ROP4.
BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                               RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                               BRUSHOBJ* pbo, DWORD rop4);
// pptfx holds three corners A, B and C in 28.4 fixed point, and the fourth is B + C - A. With A
// (0,0), B (160,0) and C (0,80), in raw units, the last corner is (160,80), which is pixel (10,5).
BOOL APIENTRY DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx,
                        RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL APIENTRY DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj);
// iTransColor is compared in the source surface's colour format, before pxlo translates anything.
BOOL APIENTRY DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor,
                                ULONG ulReserved);
// pMesh is untyped because ulMode decides its element: GRADIENT_RECT for the two rectangle modes,
// GRADIENT_TRIANGLE for the triangle mode. nMesh counts those elements, not bytes.
BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                              POINTL* pptlDitherOrg, ULONG ulMode);

// The end points are whole device pixels, unlike path points, which are 28.4. Pixel 5 is passed as
// 5 here but would be 80 in a path.
BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                        LONG y2, RECTL* prclBounds, MIX mix);
BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
// flOptions selects the fill rule, FP_ALTERNATEMODE or FP_WINDINGMODE.
BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
// A null prclOpaque means the background behind the glyphs is left alone; otherwise that rectangle
// is filled with pboOpaque before the text is drawn.
BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix);

// The DCR_ result tells the engine whether to use pul: DCR_DRIVER says the driver filled it with
// the brush pattern's pixels.
ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
// The realized brush is not returned. It is stored in memory obtained from BRUSHOBJ_pvAllocRbrush,
// and later drawing calls find it through the BRUSHOBJ.
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                              SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);

// Opens the job. The order is DrvStartDoc, then DrvStartPage and DrvSendPage for each page, then
// DrvEndDoc, which also ends an aborted job.
BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL APIENTRY DrvStartPage(SURFOBJ* pso);
BOOL APIENTRY DrvSendPage(SURFOBJ* pso);
BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl);
// Used in place of DrvSendPage when the surface was marked with EngMarkBandingSurface. It gives
// the origin of the first band, and DrvNextBand then emits the current band and gives the next
// origin, or -1 in both coordinates after the last.
BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl);

IFIMETRICS* APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                ULONG_PTR* pid);
// Failure is reported as FD_ERROR, which reads as -1 in this signed result, so zero is not an
// error.
LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                               PVOID pv, ULONG cjSize);
ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
// Returns 0 for an unknown escape and for an invalid device, and only the latter sets
// ERROR_INVALID_PARAMETER. SETCOPYCOUNT stores the input before it fills the output, so a call
// with only pvOut reads the current count. It returns 1 even when neither buffer is usable, so the
// result does not prove that the count changed.
ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                         PVOID pvOut);
// The body is empty, so its arguments are ignored and may be null; the same goes for
// DrvSynchronizeSurface.
void APIENTRY DrvSynchronize(DHPDEV dhpdev, RECTL* prcl);
void APIENTRY DrvSynchronizeSurface(SURFOBJ* pso, RECTL* prcl, FLONG fl);
}

// Pointer types for calling the hooks through the table the driver hands out.
using PFN_DrvEnableDriver = decltype(&DrvEnableDriver);
using PFN_DrvQueryDriverInfo = decltype(&DrvQueryDriverInfo);
using PFN_DrvDisableDriver = decltype(&DrvDisableDriver);
using PFN_DllMain = decltype(&DllMain);
using PFN_DrvEnablePDEV = decltype(&DrvEnablePDEV);
using PFN_DrvCompletePDEV = decltype(&DrvCompletePDEV);
using PFN_DrvDisablePDEV = decltype(&DrvDisablePDEV);
using PFN_DrvResetPDEV = decltype(&DrvResetPDEV);
using PFN_DrvEnableSurface = decltype(&DrvEnableSurface);
using PFN_DrvDisableSurface = decltype(&DrvDisableSurface);
using PFN_DrvBitBlt = decltype(&DrvBitBlt);
using PFN_DrvCopyBits = decltype(&DrvCopyBits);
using PFN_DrvStretchBlt = decltype(&DrvStretchBlt);
using PFN_DrvStretchBltROP = decltype(&DrvStretchBltROP);
using PFN_DrvPlgBlt = decltype(&DrvPlgBlt);
using PFN_DrvAlphaBlend = decltype(&DrvAlphaBlend);
using PFN_DrvTransparentBlt = decltype(&DrvTransparentBlt);
using PFN_DrvGradientFill = decltype(&DrvGradientFill);
using PFN_DrvLineTo = decltype(&DrvLineTo);
using PFN_DrvStrokePath = decltype(&DrvStrokePath);
using PFN_DrvFillPath = decltype(&DrvFillPath);
using PFN_DrvStrokeAndFillPath = decltype(&DrvStrokeAndFillPath);
using PFN_DrvPaint = decltype(&DrvPaint);
using PFN_DrvTextOut = decltype(&DrvTextOut);
using PFN_DrvDitherColor = decltype(&DrvDitherColor);
using PFN_DrvRealizeBrush = decltype(&DrvRealizeBrush);
using PFN_DrvStartDoc = decltype(&DrvStartDoc);
using PFN_DrvStartPage = decltype(&DrvStartPage);
using PFN_DrvSendPage = decltype(&DrvSendPage);
using PFN_DrvEndDoc = decltype(&DrvEndDoc);
using PFN_DrvStartBanding = decltype(&DrvStartBanding);
using PFN_DrvNextBand = decltype(&DrvNextBand);
using PFN_DrvQueryFont = decltype(&DrvQueryFont);
using PFN_DrvQueryFontTree = decltype(&DrvQueryFontTree);
using PFN_DrvQueryFontData = decltype(&DrvQueryFontData);
using PFN_DrvGetGlyphMode = decltype(&DrvGetGlyphMode);
using PFN_DrvEscape = decltype(&DrvEscape);
using PFN_DrvSynchronize = decltype(&DrvSynchronize);
using PFN_DrvSynchronizeSurface = decltype(&DrvSynchronizeSurface);
