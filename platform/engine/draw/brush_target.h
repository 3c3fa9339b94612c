// The checked target of a drawing call with a brush (an engine bitmap, the brush on it and the
// mix), and drawing on it through the brush blitter behind the clip.
#pragma once

#include <new>
#include <optional>

#include "engine/clip_object.h"
#include "engine/engine_error.h"
#include "engine/scan/blitter.h"
#include "engine/scan/brush_fill.h"
#include "engine/surface_object.h"
#include "host/ddi_types.h"

namespace kt739::engine {

struct brush_target {
    surface_object* surface;
    bitmap_view view;
    brush_pattern pattern;
    mix_rop2s rop2s;

    // Nothing, with last error ERROR_INVALID_PARAMETER, for a target that is not an engine
    // bitmap, a mix whose foreground is not a ROP2, or a missing brush the mix would read.
    static std::optional<brush_target> of(SURFOBJ* pso, BRUSHOBJ* pbo, const POINTL* origin,
                                          MIX mix) noexcept;
};

// Runs draw(blitter&) with a blitter that writes the brush through the clip, and notes the
// change. TRUE when done; FALSE with last error ERROR_NOT_ENOUGH_MEMORY when memory runs out.
template <class Draw>
BOOL draw_with_brush(const brush_target& target, const clip_view& clip, Draw&& draw) noexcept {
    try {
        brush_filler filler(target.view, target.pattern, target.rop2s);
        brush_blitter brush(filler);
        clipping_blitter clipped(clip, target.view.size(), brush);
        draw(static_cast<blitter&>(clipped));
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    target.surface->note_changed();
    return TRUE;
}

// Runs draw(blitter&, const surface_rect& visible) as draw_with_brush does, when the mix
// changes anything and the clip leaves anything visible; TRUE without drawing otherwise.
template <class Draw>
BOOL draw_clipped(const brush_target& target, const CLIPOBJ* pco, Draw&& draw) noexcept {
    const clip_view clip(pco);
    const std::optional<surface_rect> visible =
        clip.visible_bounds(target.view.bounds(), target.view.size());
    if (target.rop2s.is_nop() || !visible) {
        return TRUE;
    }
    return draw_with_brush(target, clip, [&](blitter& out) { draw(out, *visible); });
}

} // namespace kt739::engine
