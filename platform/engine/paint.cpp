// EngPaint: a brush written through a mix into every pixel of a clip region.
#include "engine/brush_fill.h"
#include "engine/clip_object.h"
#include "engine/engine_error.h"
#include "engine/surface_object.h"
#include "host/engine.h"
#include "host/kernel.h"

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                 MIX mix) {
    surface_object* surface = find_surface(pso);
    // A device surface has no bits for the engine to paint.
    const std::optional<bitmap_view> view =
        surface != nullptr && surface->is_bitmap() ? surface->view() : std::nullopt;
    const std::optional<mix_rop2s> rop2s = mix_rop2s::of(mix);
    if (!view || !rop2s) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const brush_pattern pattern = brush_pattern::for_target(pbo, *surface, pptlBrushOrg);
    if (!pattern.valid() && rop2s->reads_pen(false)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (rop2s->is_nop()) {
        return TRUE;
    }
    // The region to paint is the clip region; without a clip object, the whole surface.
    const RECTL bound = pco != nullptr ? pco->rclBounds : view->bounds();
    const clip_view clip(pco);
    try {
        brush_filler filler(*view, pattern, *rop2s);
        clip.for_each(bound, view->size(), [&](const surface_rect& r) { filler.rect(r); });
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    surface->note_changed();
    return TRUE;
}

} // extern "C"
