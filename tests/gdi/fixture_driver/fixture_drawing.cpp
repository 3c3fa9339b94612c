// The fixture's hooks for images, gradients, paths and text: each logs what it received (the
// geometry in device coordinates, how a string's positions arrived) and draws through the
// engine's service of the same name into the band bitmap, origins moved into the band.
#include <cstdio>
#include <string>
#include <vector>

#include "gdi/fixture_driver/fixture_common.h"

namespace kt739::fixture::impl {
namespace {

// A 28.4 value in pixels, exact since sixteenths have short decimal forms.
std::string fix(FIX v) {
    // A FIX of 40 prints as 2.5 and one of -8 as -0.5. %g drops trailing zeros, so whole pixels
    // print without a decimal point.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(v) / 16);
    return text;
}

std::string fix_point(const POINTFIX& p) {
    return "(" + fix(p.x) + "," + fix(p.y) + ")";
}

// Three fields stand for the whole structure in the log. A null pointer prints as a dash, which
// keeps "no adjustment passed" apart from an adjustment whose fields are zero.
std::string adjustment(const COLORADJUSTMENT* pca) {
    if (pca == nullptr) {
        return "-";
    }
    return "(" + std::to_string(pca->caReferenceBlack) + "," +
           std::to_string(pca->caReferenceWhite) + "," + std::to_string(pca->caRedGamma) + ")";
}

// A path by its figures: how many, how many points, its first point, flags and curve count.
std::string path_summary(PATHOBJ* ppo) {
    // A figure may arrive in several records, and only the record that opens it carries
    // PD_BEGINSUBPATH. One figure of four points delivered as records of three and one therefore
    // gives figures=1 points=4. The control points of Bezier records are included in the points.
    ULONG figures = 0;
    ULONG points = 0;
    std::string first = "-";
    PATHOBJ_vEnumStart(ppo);
    bool more = true;
    while (more) {
        // PATHOBJ_bEnum answers FALSE together with the last record, so the record is counted
        // before the loop tests the answer; leaving at once on FALSE would lose it. Zeroing the
        // record first lets a call that delivers nothing add nothing.
        PATHDATA data{};
        more = PATHOBJ_bEnum(ppo, &data) != FALSE;
        if ((data.flags & PD_BEGINSUBPATH) != 0) {
            ++figures;
        }
        // The dash doubles as the mark for "not set yet", so the start is taken once, from the
        // first record of the first figure that has points.
        if (figures == 1 && first == "-" && data.count > 0) {
            first = fix_point(data.pptfx[0]);
        }
        points += data.count;
    }
    return "figures=" + std::to_string(figures) + " points=" + std::to_string(points) +
           " start=" + first + " fl=" + hex(ppo->fl) + " curves=" + std::to_string(ppo->cCurves);
}

// The transform is logged only as present or absent; its coefficients do not appear, so a test
// cannot tell two transforms apart by this text.
std::string line_summary(const LINEATTRS* line, const XFORMOBJ* pxo) {
    if (line == nullptr) {
        return "line=-";
    }
    const std::string xform = pxo != nullptr ? "yes" : "none";
    // elWidth is a union and this flag decides which member is valid: the integer l for a cosmetic
    // line, the float e for a geometric one. Reading the other member would log the bits of one
    // type as a value of the other. Cap, join and miter limit are logged for geometric lines
    // alone.
    if ((line->fl & LA_GEOMETRIC) == 0) {
        return "line=cosmetic(" + std::to_string(line->elWidth.l) + ") xform=" + xform;
    }
    char width[32];
    std::snprintf(width, sizeof(width), "%g", static_cast<double>(line->elWidth.e));
    char miter[32];
    std::snprintf(miter, sizeof(miter), "%g", static_cast<double>(line->eMiterLimit));
    return std::string("line=geometric(") + width + ",cap=" + std::to_string(line->iEndCap) +
           ",join=" + std::to_string(line->iJoin) + ",miter=" + miter + ") xform=" + xform;
}

// How many glyphs of a batch have ink, asked of the font as a driver would.
ULONG visible_glyphs(FONTOBJ* pfo, const GLYPHPOS* positions, ULONG count) {
    ULONG visible = 0;
    for (ULONG i = 0; i < count; ++i) {
        HGLYPH hg = positions[i].hg;
        PVOID data = nullptr;
        // Glyphs are requested one at a time, so a single pointer is enough to receive the result
        // and success is an answer of exactly 1. A glyph the font does not deliver is skipped and
        // simply lowers the count.
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &data) != 1 || data == nullptr) {
            continue;
        }
        const GLYPHBITS* bits = static_cast<const GLYPHDATA*>(data)->gdf.pgb;
        // A 1 by 1 bitmap is taken as the form of a blank glyph such as a space and does not
        // count; a bitmap of 1 by 2 does.
        if (bits != nullptr && (bits->sizlBitmap.cx != 1 || bits->sizlBitmap.cy != 1)) {
            ++visible;
        }
    }
    return visible;
}

// The positions as the string delivers them: all at once through pgp, or batch by batch.
std::string glyph_summary(STROBJ* pstro, FONTOBJ* pfo) {
    std::string text = "glyphs=" + std::to_string(pstro->cGlyphs);
    // A non-null pgp holds the positions of the whole string, so no enumeration is needed. A null
    // one means they must be fetched through STROBJ_bEnum, and the log keeps the two cases apart
    // as pgp=yes and pgp=null.
    if (pstro->pgp != nullptr) {
        const std::string first = pstro->cGlyphs > 0 ? point(pstro->pgp[0].ptl) : "-";
        return text + " pgp=yes first=" + first +
               " visible=" + std::to_string(visible_glyphs(pfo, pstro->pgp, pstro->cGlyphs));
    }
    std::string batches;
    std::string first = "-";
    ULONG visible = 0;
    STROBJ_vEnumStart(pstro);
    bool more = true;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* batch = nullptr;
        // As with paths, the call that answers FALSE can still deliver the final batch, so the
        // batch is handled before the loop ends.
        more = STROBJ_bEnum(pstro, &count, &batch) != FALSE;
        if (count == 0) {
            continue;
        }
        if (first == "-") {
            first = point(batch[0].ptl);
        }
        // The batch sizes stay visible in the log: eight glyphs delivered as five and then three
        // give batches=5+3.
        batches += (batches.empty() ? "" : "+") + std::to_string(count);
        visible += visible_glyphs(pfo, batch, count);
    }
    return text + " pgp=null batches=" + batches + " first=" + first +
           " visible=" + std::to_string(visible);
}

std::string extra_rects(const RECTL* prclExtra) {
    if (prclExtra == nullptr) {
        return "-";
    }
    std::string text;
    // The array has no count; a rectangle of four zeros ends it. An array holding only that
    // terminator gives an empty text, while a null pointer gives a dash.
    for (const RECTL* r = prclExtra; r->left != 0 || r->top != 0 || r->right != 0 || r->bottom != 0;
         ++r) {
        text += rect(*r);
    }
    return text;
}

} // namespace

// The drawing hooks keep one order: log the arguments, ask fails, then draw. A configured failure
// therefore leaves two lines in the log, the call and its "fails" line, and nothing is drawn.
// Otherwise the engine's own result goes back to the caller.
BOOL APIENTRY fixture_stretch_blt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                  XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                  RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    fixture_pdev* pdev = pdev_of(psoDest);
    log_line(tag("DrvStretchBlt", pdev) + " dst=" + rect(*prclDest) + " src=" + rect(*prclSrc) +
             " clip=" + clip(pco) + " mode=" + std::to_string(iMode) + " ca=" + adjustment(pca) +
             " org=" + optional_point(pptlHTOrg));
    if (fails(pdev, INDEX_DrvStretchBlt, "DrvStretchBlt")) {
        return FALSE;
    }
    // The log above shows the origin as it arrived, in page coordinates. The moved origin is a
    // local copy, so the caller's point stays unchanged and the engine gets a valid pointer even
    // when the caller passed null.
    POINTL origin = brush_origin_in_band(pdev, pptlHTOrg);
    return EngStretchBlt(drawing_target(pdev, psoDest), psoSrc, psoMask, pco, pxlo, pca, &origin,
                         prclDest, prclSrc, pptlMask, iMode);
}

BOOL APIENTRY fixture_plg_blt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                              XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                              POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
    fixture_pdev* pdev = pdev_of(psoTrg);
    // Three corners define the parallelogram and the fourth follows from them, so exactly three
    // points are read from pptfx. They are fixed point, hence fix_point here and not point.
    log_line(tag("DrvPlgBlt", pdev) + " pts=" + fix_point(pptfx[0]) + fix_point(pptfx[1]) +
             fix_point(pptfx[2]) + " src=" + rect(*prcl) + " clip=" + clip(pco) +
             " mode=" + std::to_string(iMode) + " ca=" + adjustment(pca) +
             " org=" + optional_point(pptlBrushOrg));
    if (fails(pdev, INDEX_DrvPlgBlt, "DrvPlgBlt")) {
        return FALSE;
    }
    POINTL origin = brush_origin_in_band(pdev, pptlBrushOrg);
    return EngPlgBlt(drawing_target(pdev, psoTrg), psoSrc, psoMsk, pco, pxlo, pca, &origin, pptfx,
                     prcl, pptl, iMode);
}

BOOL APIENTRY fixture_alpha_blend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj) {
    fixture_pdev* pdev = pdev_of(psoDest);
    const BLENDFUNCTION& blend = pBlendObj->BlendFunction;
    log_line(tag("DrvAlphaBlend", pdev) + " dst=" + rect(*prclDest) + " src=" + rect(*prclSrc) +
             " clip=" + clip(pco) + " op=" + hex(blend.BlendOp) +
             " alpha=" + hex(blend.SourceConstantAlpha) + " format=" + hex(blend.AlphaFormat));
    if (fails(pdev, INDEX_DrvAlphaBlend, "DrvAlphaBlend")) {
        return FALSE;
    }
    // This call takes no brush origin, so nothing has to be moved into the band; both rectangles
    // go on as received.
    return EngAlphaBlend(drawing_target(pdev, psoDest), psoSrc, pco, pxlo, prclDest, prclSrc,
                         pBlendObj);
}

BOOL APIENTRY fixture_transparent_blt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                                      ULONG iTransColor, ULONG ulReserved) {
    fixture_pdev* pdev = pdev_of(psoDst);
    log_line(tag("DrvTransparentBlt", pdev) + " dst=" + rect(*prclDst) + " src=" + rect(*prclSrc) +
             " clip=" + clip(pco) + " colour=" + hex(iTransColor));
    if (fails(pdev, INDEX_DrvTransparentBlt, "DrvTransparentBlt")) {
        return FALSE;
    }
    return EngTransparentBlt(drawing_target(pdev, psoDst), psoSrc, pco, pxlo, prclDst, prclSrc,
                             iTransColor, ulReserved);
}

BOOL APIENTRY fixture_gradient_fill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                                    RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
    fixture_pdev* pdev = pdev_of(psoDest);
    // The first vertex is read only when there is one, so a call with nVertex of zero logs a dash
    // and leaves pVertex alone. Its colour channels are logged as red/green/blue in hexadecimal.
    const std::string first = nVertex > 0 ? point(POINTL{pVertex[0].x, pVertex[0].y}) + "=" +
                                                hex(pVertex[0].Red) + "/" + hex(pVertex[0].Green) +
                                                "/" + hex(pVertex[0].Blue)
                                          : "-";
    log_line(tag("DrvGradientFill", pdev) + " vertices=" + std::to_string(nVertex) + " first=" +
             first + " meshes=" + std::to_string(nMesh) + " mode=" + std::to_string(ulMode) +
             " extents=" + (prclExtents != nullptr ? rect(*prclExtents) : "-") +
             " clip=" + clip(pco) + " dither=" + optional_point(pptlDitherOrg));
    if (fails(pdev, INDEX_DrvGradientFill, "DrvGradientFill")) {
        return FALSE;
    }
    // The dither origin is moved like a brush origin, so that a dither pattern continues from one
    // band to the next without a seam.
    POINTL origin = brush_origin_in_band(pdev, pptlDitherOrg);
    return EngGradientFill(drawing_target(pdev, psoDest), pco, pxlo, pVertex, nVertex, pMesh, nMesh,
                           prclExtents, &origin, ulMode);
}

BOOL APIENTRY fixture_fill_path(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
    fixture_pdev* pdev = pdev_of(pso);
    log_line(tag("DrvFillPath", pdev) + " " + path_summary(ppo) + " clip=" + clip(pco) +
             " brush=" + brush(pbo) + " org=" + optional_point(pptlBrushOrg) + " mix=" + hex(mix) +
             " options=" + hex(flOptions));
    if (fails(pdev, INDEX_DrvFillPath, "DrvFillPath")) {
        return FALSE;
    }
    POINTL origin = brush_origin_in_band(pdev, pptlBrushOrg);
    return EngFillPath(drawing_target(pdev, pso), ppo, pco, pbo, &origin, mix, flOptions);
}

BOOL APIENTRY fixture_stroke_path(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                  BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                  MIX mix) {
    fixture_pdev* pdev = pdev_of(pso);
    // path_summary runs through the path's enumeration before the engine gets the same PATHOBJ
    // below. The path itself is not altered by being summarised.
    log_line(tag("DrvStrokePath", pdev) + " " + path_summary(ppo) + " clip=" + clip(pco) +
             " brush=" + brush(pbo) + " org=" + optional_point(pptlBrushOrg) + " " +
             line_summary(plineattrs, pxo) + " mix=" + hex(mix));
    if (fails(pdev, INDEX_DrvStrokePath, "DrvStrokePath")) {
        return FALSE;
    }
    POINTL origin = brush_origin_in_band(pdev, pptlBrushOrg);
    return EngStrokePath(drawing_target(pdev, pso), ppo, pco, pxo, pbo, &origin, plineattrs, mix);
}

BOOL APIENTRY fixture_stroke_and_fill_path(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                           BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                           BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                           FLONG flOptions) {
    fixture_pdev* pdev = pdev_of(pso);
    // Both brushes are logged, but there is one origin and one mix for the call, so a single moved
    // origin serves the stroke and the fill.
    log_line(tag("DrvStrokeAndFillPath", pdev) + " " + path_summary(ppo) + " clip=" + clip(pco) +
             " stroke=" + brush(pboStroke) + " fill=" + brush(pboFill) +
             " org=" + optional_point(pptlBrushOrg) + " " + line_summary(plineattrs, pxo) +
             " mix=" + hex(mixFill) + " options=" + hex(flOptions));
    if (fails(pdev, INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath")) {
        return FALSE;
    }
    POINTL origin = brush_origin_in_band(pdev, pptlBrushOrg);
    return EngStrokeAndFillPath(drawing_target(pdev, pso), ppo, pco, pxo, pboStroke, plineattrs,
                                pboFill, &origin, mixFill, flOptions);
}

BOOL APIENTRY fixture_text_out(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                               RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                               BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    fixture_pdev* pdev = pdev_of(pso);
    // glyph_summary needs the font as well as the string, because it asks for glyph bitmaps to
    // count the visible ones. Optional rectangles print as a dash when null, while the background
    // rectangle is part of the string object and is printed each time.
    log_line(tag("DrvTextOut", pdev) + " " + glyph_summary(pstro, pfo) +
             " bk=" + rect(pstro->rclBkGround) +
             " opaque=" + (prclOpaque != nullptr ? rect(*prclOpaque) : "-") +
             " extra=" + extra_rects(prclExtra) + " clip=" + clip(pco) + " fore=" + brush(pboFore) +
             " back=" + brush(pboOpaque) + " org=" + optional_point(pptlOrg) + " mix=" + hex(mix));
    if (fails(pdev, INDEX_DrvTextOut, "DrvTextOut")) {
        return FALSE;
    }
    POINTL origin = brush_origin_in_band(pdev, pptlOrg);
    return EngTextOut(drawing_target(pdev, pso), pstro, pfo, pco, prclExtra, prclOpaque, pboFore,
                      pboOpaque, &origin, mix);
}

} // namespace kt739::fixture::impl
