// The text hook: records the clip bounds only when the string has a glyph with ink, then lets
// the engine draw the text on the band bitmap.
#include "render/draw_frame.h"
#include "render/drawn_region.h"

namespace {

bool IsEmptyGlyph(const GLYPHBITS* bits) {
    return bits->sizlBitmap.cx == 1 && bits->sizlBitmap.cy == 1;
}

// The glyph's data from the font; null when the query fails.
GLYPHDATA* QueryGlyph(FONTOBJ* pfo, HGLYPH glyph) {
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)) == 0) {
        return nullptr;
    }
    return data;
}

void RecordClipBounds(PDEV* pdev, CLIPOBJ* pco) {
    const RECTL& r = pco->rclBounds;
    TrackDrawnRegion(pdev, r.left, r.top, r.right, r.bottom);
}

} // namespace

// TRUE when the text was examined (and the clip bounds recorded if a glyph has ink); FALSE when
// the examination failed and the caller must record the bounds itself.
BOOL TrackTextGlyphs(SURFOBJ* target, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco) {
    if (pstro == nullptr || pco == nullptr) {
        return FALSE;
    }
    auto* pdev = reinterpret_cast<PDEV*>(target->dhpdev);
    if (pstro->pgp != nullptr) {
        for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
            GLYPHDATA* data = QueryGlyph(pfo, pstro->pgp[i].hg);
            if (data == nullptr) {
                return FALSE;
            }
            if (data->gdf.pgb != nullptr && !IsEmptyGlyph(data->gdf.pgb)) {
                RecordClipBounds(pdev, pco);
                return TRUE;
            }
        }
        return TRUE;
    }
    STROBJ_vEnumStart(pstro);
    BOOL more;
    do {
        ULONG count = 0;
        GLYPHPOS* positions = nullptr;
        more = STROBJ_bEnum(pstro, &count, &positions);
        for (ULONG i = 0; i < count && positions != nullptr; ++i) {
            GLYPHDATA* data = QueryGlyph(pfo, positions[i].hg);
            if (data == nullptr) {
                return FALSE;
            }
            positions[i].pgdf = &data->gdf;
            if (data->gdf.pgb == nullptr) {
                return FALSE;
            }
            if (!IsEmptyGlyph(data->gdf.pgb)) {
                RecordClipBounds(pdev, pco);
                break; // the rest of this batch cannot add anything
            }
        }
    } while (more);
    return TRUE;
}

extern "C" BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                    RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                    BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    auto* pdev = pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
    if (!ValidatePdev(pdev)) {
        return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg,
                          mix);
    }
    SURFOBJ* target = SelectDrawTarget(pso);
    if ((pdev->RenderFlags & RENDER_TRACK_DRAWN) && !TrackTextGlyphs(target, pstro, pfo, pco) &&
        pco != nullptr) {
        RecordClipBounds(pdev, pco);
    }
    if (IsOneBitBand(pdev)) {
        return EngTextOut(target, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                          pptlOrg, mix);
    }
    BRUSHOBJ foreground;
    BRUSHOBJ opaque;
    BRUSHOBJ* fore = pboFore;
    BRUSHOBJ* back = pboOpaque;
    if (IsGrayBand(pdev)) {
        fore = MakeGrayBrush(pdev, pboFore, &foreground);
        if (prclOpaque != nullptr) {
            back = MakeGrayBrush(pdev, pboOpaque, &opaque);
        }
    }
    POINTL origin;
    return EngTextOut(target, pstro, pfo, pco, prclExtra, prclOpaque, fore, back,
                      BandOrigin(pdev, pptlOrg, &origin), mix);
}
