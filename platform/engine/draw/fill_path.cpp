// EngFillPath: a path's figures, each closed, flattened and scan converted at pixel centres
// under the alternate or winding rule, the spans written with the brush through the clip.
#include "engine/draw/path_draw.h"
#include "engine/path_object.h"
#include "host/engine.h"

namespace kt739::engine {

BOOL fill_path_on(const brush_target& target, const path_object& path, const CLIPOBJ* pco,
                  FLONG options) noexcept {
    if (path.empty()) {
        return TRUE;
    }
    const fill_rule rule =
        (options & FP_WINDINGMODE) != 0 ? fill_rule::winding : fill_rule::alternate;
    return draw_clipped(target, pco, [&](blitter& out, const surface_rect& visible) {
        // Curves more than a pixel outside what can be seen only need their chords.
        const flat_path flat = flatten_path(path, interest_box(visible, 16));
        edge_list edges;
        for (const flat_figure& f : flat.figures) {
            edges.add_polygon(flat.points_of(f));
        }
        scan_fill(edges, rule, visible.rectl(), out);
    });
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                    POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
    const path_object* path = find_path(ppo);
    if (path == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const std::optional<brush_target> target = brush_target::of(pso, pbo, pptlBrushOrg, mix);
    if (!target) {
        return FALSE;
    }
    return fill_path_on(*target, *path, pco, flOptions);
}

} // extern "C"
