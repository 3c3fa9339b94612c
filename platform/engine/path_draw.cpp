// Checking the arguments of the path drawing calls.
#include "engine/path_draw.h"

#include "host/kernel.h"

namespace kt739::engine {

// Turns raw drawing arguments into a checked path_target, and pixel rectangles into 28.4 boxes.
// The surface and the mix are tested before the brush, because building the pattern dereferences
// the surface.
std::optional<path_target> path_target::of(SURFOBJ* pso, BRUSHOBJ* pbo, const POINTL* origin,
                                           MIX mix) noexcept {
    surface_object* surface = find_surface(pso);
    // A device surface has no bits for the engine to draw into.
    const std::optional<bitmap_view> view =
        surface != nullptr && surface->is_bitmap() ? surface->view() : std::nullopt;
    const std::optional<mix_rop2s> rop2s = mix_rop2s::of(mix);
    if (!view || !rop2s) {
        fail(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const brush_pattern pattern = brush_pattern::for_target(pbo, *surface, origin);
    // A pattern that is not valid still passes when the mix does not read the pen.
    if (!pattern.valid() && rop2s->reads_pen(pattern.has_mask())) {
        fail(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return path_target{surface, *view, pattern, *rop2s};
}

fix_box interest_box(const surface_rect& r, std::int64_t margin) {
    // Edges widen to 64 bits before scaling; left 2 with margin 8 gives 24.
    return fix_box{std::int64_t{r.left()} * 16 - margin, std::int64_t{r.top()} * 16 - margin,
                   std::int64_t{r.right()} * 16 + margin, std::int64_t{r.bottom()} * 16 + margin};
}

} // namespace kt739::engine
