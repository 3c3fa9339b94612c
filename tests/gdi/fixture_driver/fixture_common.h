// What the fixture driver's source files share: its PDEV, the call log and the helpers that
// format a hook's arguments for it, and the drawing hooks defined apart from the entry points.
#pragma once

#include <string>

#include "gdi/fixture_driver/fixture_driver.h"
#include "host/host.h"

namespace kt739::fixture::impl {

struct fixture_pdev {
    int number = 0;
    options chosen;
    HPALETTE palette = nullptr;
    HDEV hdev = nullptr;
    HSURF surface = nullptr;
    HSURF band_bitmap = nullptr;
    SURFOBJ* band = nullptr;
    HSURF page_bitmap = nullptr;
    SURFOBJ* page = nullptr;
    LONG band_height = 0;
    ULONG band_index = 0;
};

void log_line(const std::string& line);
std::string hex(ULONG value);
std::string point(const POINTL& p);
std::string rect(const RECTL& r);
std::string clip(CLIPOBJ* pco);
std::string brush(const BRUSHOBJ* pbo);
std::string optional_point(const POINTL* p);
fixture_pdev* pdev_of(DHPDEV dhpdev);
fixture_pdev* pdev_of(SURFOBJ* pso);
std::string tag(const char* hook, const fixture_pdev* pdev);
// The configured failure of a hook: logs it and tells the caller to answer FALSE.
bool fails(const fixture_pdev* pdev, ULONG index, const char* hook);
// The bitmap the engine draws the hooked calls into.
SURFOBJ* drawing_target(const fixture_pdev* pdev, SURFOBJ* pso);
// Brush origins arrive in page coordinates; the drawing happens in band coordinates.
POINTL brush_origin_in_band(const fixture_pdev* pdev, const POINTL* origin);

BOOL APIENTRY fixture_stretch_blt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                  XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                  RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
BOOL APIENTRY fixture_plg_blt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                              XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                              POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL APIENTRY fixture_alpha_blend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj);
BOOL APIENTRY fixture_transparent_blt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                                      ULONG iTransColor, ULONG ulReserved);
BOOL APIENTRY fixture_gradient_fill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                                    RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
BOOL APIENTRY fixture_fill_path(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
BOOL APIENTRY fixture_stroke_path(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                  BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                  MIX mix);
BOOL APIENTRY fixture_stroke_and_fill_path(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                           BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                           BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                           FLONG flOptions);
BOOL APIENTRY fixture_text_out(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                               RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                               BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

} // namespace kt739::fixture::impl
