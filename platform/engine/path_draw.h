// What EngFillPath, EngStrokePath and EngStrokeAndFillPath share: checking the target, brush
// and mix of a call, and drawing through the brush blitter behind the clip.
#pragma once

#include <optional>

#include "engine/brush_fill.h"
#include "engine/clip_object.h"
#include "engine/engine_error.h"
#include "engine/path_flatten.h"
#include "engine/path_scan.h"
#include "engine/surface_object.h"
#include "host/ddi_types.h"
#include "host/kernel.h"

namespace kt739::engine {

// The checked arguments of one drawing call: an engine bitmap, its brush and the mix.
struct path_target {
    surface_object* surface;
    bitmap_view view;
    brush_pattern pattern;
    mix_rop2s rop2s;

    // Nothing, with last error ERROR_INVALID_PARAMETER, for a target that is not an engine
    // bitmap, a mix whose foreground is not a ROP2, or a missing brush the mix would read.
    static std::optional<path_target> of(SURFOBJ* pso, BRUSHOBJ* pbo, const POINTL* origin,
                                         MIX mix) noexcept;
};

class path_object;

// The path filled on the target under the clip, with the winding rule when options has
// FP_WINDINGMODE and the alternate rule otherwise (other bits are ignored).
BOOL fill_path_on(const path_target& target, const path_object& path, const CLIPOBJ* pco,
                  FLONG options) noexcept;
// The path stroked on the target under the clip with the line's attributes, geometric lines
// widened through pxo (the identity when null).
BOOL stroke_path_on(const path_target& target, const path_object& path, const CLIPOBJ* pco,
                    const XFORMOBJ* pxo, const LINEATTRS& line) noexcept;

// The box in 28.4 units around the pixels of r, grown by margin 28.4 units on every side.
fix_box interest_box(const surface_rect& r, std::int64_t margin);

// Runs draw(span_blitter&, const surface_rect& visible) with a blitter that writes the brush
// through the clip, when the mix changes anything and the clip leaves anything visible, and
// notes the change. TRUE when done or nothing was to be done; FALSE with last error
// ERROR_NOT_ENOUGH_MEMORY when memory runs out.
template <class Draw>
BOOL draw_clipped(const path_target& target, const CLIPOBJ* pco, Draw&& draw) noexcept {
    const clip_view clip(pco);
    const std::optional<surface_rect> visible =
        clip.visible_bounds(target.view.bounds(), target.view.size());
    if (target.rop2s.is_nop() || !visible) {
        return TRUE;
    }
    try {
        brush_filler filler(target.view, target.pattern, target.rop2s);
        brush_blitter brush(filler);
        clipping_blitter clipped(clip, target.view.size(), brush);
        draw(static_cast<span_blitter&>(clipped), *visible);
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    target.surface->note_changed();
    return TRUE;
}

} // namespace kt739::engine
