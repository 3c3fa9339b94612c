// The drawing hooks' shared steps and helpers.
#include "render/draw_frame.h"

#include "color/dithering.h"
#include "render/drawn_region.h"

namespace {

PDEV* PdevOfSurface(SURFOBJ* pso) {
    return pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
}

} // namespace

// Reads through the instance pointer without a check, so callers must have passed ValidatePdev for
// this surface first.
SURFOBJ* SelectDrawTarget(SURFOBJ* pso) {
    return PdevOfSurface(pso)->BandSurfObj;
}

BOOL BeginDrawing(SURFOBJ* pso, CLIPOBJ* pco, const RECTL* fallback, DrawFrame* frame) {
    PDEV* pdev = PdevOfSurface(pso);
    // On this path frame is left unset, so a hook must not read it after FALSE.
    if (!ValidatePdev(pdev)) {
        return FALSE;
    }
    if (pdev->RenderFlags & RENDER_TRACK_DRAWN) {
        if (pco != nullptr) {
            // The clip bounds are taken first even when a fallback is given.
            const RECTL& r = pco->rclBounds;
            TrackDrawnRegion(pdev, r.left, r.top, r.right, r.bottom);
        } else if (fallback != nullptr) {
            // A mirrored destination is still drawn on: record it with its edges in order.
            const RECTL& r = *fallback;
            TrackDrawnRegion(
                pdev, r.left < r.right ? r.left : r.right, r.top < r.bottom ? r.top : r.bottom,
                r.left < r.right ? r.right : r.left, r.top < r.bottom ? r.bottom : r.top);
        }
    }
    frame->Pdev = pdev;
    frame->Target = SelectDrawTarget(pso);
    return TRUE;
}

POINTL TranslateToBand(const PDEV* pdev, POINTL point) {
    // One negative coordinate is enough to leave both alone. With a band origin of 0, 512 the
    // point 100, 700 becomes 100, 188, while -1, 700 stays.
    if (point.x < 0 || point.y < 0) {
        return point;
    }
    return {point.x - pdev->BandOrigin.x, point.y - pdev->BandOrigin.y};
}

POINTL* BandOrigin(const PDEV* pdev, POINTL* origin, POINTL* storage) {
    if (origin == nullptr || IsOneBitBand(pdev)) {
        return origin;
    }
    *storage = TranslateToBand(pdev, *origin);
    // The result may point at storage, so the caller keeps it alive as long as the pointer is in
    // use.
    return storage;
}

BRUSHOBJ* MakeGrayBrush(PDEV* pdev, BRUSHOBJ* brush, BRUSHOBJ* storage) {
    BYTE gray;
    if (brush == nullptr || !GetBrushColor(pdev, brush, &gray, nullptr)) {
        return brush;
    }
    storage->iSolidColor = gray;
    storage->pvRbrush = brush->pvRbrush;
    storage->flColorType = brush->flColorType;
    return storage;
}

BRUSHOBJ* MakeLineBrush(PDEV* pdev, BRUSHOBJ* brush, BRUSHOBJ* storage) {
    BRUSHOBJ* gray = MakeGrayBrush(pdev, brush, storage);
    // Comparing with storage tells a gray copy from the caller's own brush, which must not be
    // changed. Level 254 becomes 0 and 255 stays.
    if (gray == storage && storage->iSolidColor != 255) {
        storage->iSolidColor = 0;
    }
    return gray;
}
