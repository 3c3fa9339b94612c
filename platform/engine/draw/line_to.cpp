// EngLineTo: a cosmetic one-pixel line between integer points, stepped by the cosmetic line
// stepper (see path_line.h for the pixels it lights) and written with the brush through the
// clip.
#include <cstdint>

#include "engine/draw/brush_target.h"
#include "engine/scan/path_line.h"
#include "host/engine.h"

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1,
                                  LONG x2, LONG y2, RECTL* prclBounds, MIX mix) {
    // prclBounds only bounds the line; the line itself says where it goes.
    static_cast<void>(prclBounds);
    const std::optional<brush_target> target = brush_target::of(pso, pbo, nullptr, mix);
    if (!target) {
        return FALSE;
    }
    if (x1 == x2 && y1 == y2) {
        return TRUE;
    }
    // Pixel (x, y) is the 28.4 point (16 x, 16 y).
    const fx_point from{std::int64_t{x1} * 16, std::int64_t{y1} * 16};
    const fx_point to{std::int64_t{x2} * 16, std::int64_t{y2} * 16};
    const cosmetic_style solid = cosmetic_style::solid();
    return draw_clipped(*target, pco, [&](blitter& out, const surface_rect& visible) {
        cosmetic_line line(out, visible.rectl(), solid);
        line.segment(from, to);
    });
}

} // extern "C"
