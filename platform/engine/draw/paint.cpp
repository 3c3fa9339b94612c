// EngPaint: a brush written through a mix into every pixel of a clip region.
#include "engine/draw/brush_target.h"
#include "host/engine.h"

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                 MIX mix) {
    const std::optional<brush_target> target = brush_target::of(pso, pbo, pptlBrushOrg, mix);
    if (!target) {
        return FALSE;
    }
    if (target->rop2s.is_nop()) {
        return TRUE;
    }
    // The region to paint is the clip region; without a clip object, the whole surface.
    const RECTL bound = pco != nullptr ? pco->rclBounds : target->view.bounds();
    const clip_view clip(pco);
    return draw_with_brush(*target, clip, [&](blitter& out) { out.blit_rect(bound); });
}

} // extern "C"
