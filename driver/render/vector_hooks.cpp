// The line, path and paint hooks: the engine rasterizes on the band bitmap, with gray brushes
// on the eight-bit band and the driver's own pattern fill of clip regions on the one-bit band.
#include "color/dithering.h"
#include "render/draw_frame.h"

namespace {

// Fills the clip region with the brush's dither pattern; FALSE when the engine must paint.
BOOL PaintWithBandPattern(const DrawFrame& frame, CLIPOBJ* pco, BRUSHOBJ* pbo, MIX mix) {
    PDEV* pdev = frame.Pdev;
    // A mix other than MIX_COPYPEN combines the brush with what is already on the band, which a
    // plain overwrite cannot do, so those calls go to the engine, as do calls with no clip object
    // or a trivial clip.
    if (!(pdev->RenderFlags & RENDER_MONO_OPTION) || mix != MIX_COPYPEN || pbo == nullptr ||
        pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
        return FALSE;
    }
    BYTE gray;
    // This is the last point that can return FALSE, and nothing has been filled yet. The caller
    // can therefore hand the whole call to the engine without painting any part twice.
    if (!GetBrushColor(pdev, pbo, &gray, nullptr)) {
        return FALSE;
    }
    // Clip rectangles have exclusive right and bottom edges; the fill takes inclusive ones.
    if (pco->iDComplexity == DC_RECT) {
        const RECTL& r = pco->rclBounds;
        FillBandPattern(frame.Target, r.left, r.top, r.right - 1, r.bottom - 1, gray);
        return TRUE;
    }
    // The rectangles of a clip region do not overlap, so CD_ANY is enough: the order in which they
    // are filled makes no difference.
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    BOOL more;
    do {
        // ENUMRECTS has room for a single rectangle, so each call to CLIPOBJ_bEnum delivers at
        // most one and reading arcl[0] covers the batch.
        ENUMRECTS batch;
        more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
        // The engine may report more data with an empty batch, and the final call can return FALSE
        // while still delivering a rectangle. Hence the count is tested on each pass and the loop
        // condition comes after the fill.
        if (batch.c != 0) {
            const RECTL& r = batch.arcl[0];
            FillBandPattern(frame.Target, r.left, r.top, r.right - 1, r.bottom - 1, gray);
        }
    } while (more);
    return TRUE;
}

} // namespace

extern "C" BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1,
                                   LONG x2, LONG y2, RECTL* prclBounds, MIX mix) {
    // The end points may come in either order, so they are sorted per axis: a line from (50,10) to
    // (20,40) gives {20, 10, 50, 40}. This box goes to BeginDrawing only; the engine still gets
    // the caller's prclBounds.
    RECTL ends = {x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
    DrawFrame frame;
    // When BeginDrawing declines, the engine draws on the original surface with the caller's own
    // arguments, and the frame is not used.
    if (!BeginDrawing(pso, pco, &ends, &frame)) {
        return EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
    }
    // Storage for a converted brush. It has to stay in scope until the engine call returns,
    // because the brush pointer passed on may refer to it.
    BRUSHOBJ gray;
    BRUSHOBJ* brush = IsGrayBand(frame.Pdev) ? MakeLineBrush(frame.Pdev, pbo, &gray) : pbo;
    return EngLineTo(frame.Target, pco, brush, x1, y1, x2, y2, prclBounds, mix);
}

extern "C" BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                       BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                       MIX mix) {
    DrawFrame frame;
    if (!BeginDrawing(pso, pco, nullptr, &frame)) {
        return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    }
    // As with the brush, this local backs the pointer that BandOrigin may return and must outlive
    // the engine call.
    POINTL origin;
    BRUSHOBJ gray;
    BRUSHOBJ* brush = IsGrayBand(frame.Pdev) ? MakeLineBrush(frame.Pdev, pbo, &gray) : pbo;
    return EngStrokePath(frame.Target, ppo, pco, pxo, brush,
                         BandOrigin(frame.Pdev, pptlBrushOrg, &origin), plineattrs, mix);
}

extern "C" BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                     POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
    DrawFrame frame;
    if (!BeginDrawing(pso, pco, nullptr, &frame)) {
        return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    }
    POINTL origin;
    BRUSHOBJ gray;
    // Fills convert the brush with MakeGrayBrush, whereas lines and strokes use MakeLineBrush;
    // bands that are not gray receive the caller's brush unchanged.
    BRUSHOBJ* brush = IsGrayBand(frame.Pdev) ? MakeGrayBrush(frame.Pdev, pbo, &gray) : pbo;
    return EngFillPath(frame.Target, ppo, pco, brush, BandOrigin(frame.Pdev, pptlBrushOrg, &origin),
                       mix, flOptions);
}

extern "C" BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco,
                                              XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                              LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                              POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    DrawFrame frame;
    if (!BeginDrawing(pso, pco, nullptr, &frame)) {
        return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill,
                                    pptlBrushOrg, mixFill, flOptions);
    }
    POINTL origin;
    return EngStrokeAndFillPath(frame.Target, ppo, pco, pxo, pboStroke, plineattrs, pboFill,
                                BandOrigin(frame.Pdev, pptlBrushOrg, &origin), mixFill, flOptions);
}

extern "C" BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                  MIX mix) {
    DrawFrame frame;
    if (!BeginDrawing(pso, pco, nullptr, &frame)) {
        return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
    }
    if (IsOneBitBand(frame.Pdev)) {
        // FALSE means the pattern fill declined before touching the band, so the engine call below
        // paints the complete area.
        if (PaintWithBandPattern(frame, pco, pbo, mix)) {
            return TRUE;
        }
        return EngPaint(frame.Target, pco, pbo, pptlBrushOrg, mix);
    }
    POINTL origin;
    BRUSHOBJ gray;
    // MIX_NOP leaves the destination as it is, so the brush colour has no effect and no gray brush
    // is made for it.
    BRUSHOBJ* brush =
        IsGrayBand(frame.Pdev) && mix != MIX_NOP ? MakeGrayBrush(frame.Pdev, pbo, &gray) : pbo;
    return EngPaint(frame.Target, pco, brush, BandOrigin(frame.Pdev, pptlBrushOrg, &origin), mix);
}
