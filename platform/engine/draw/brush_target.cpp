// Checking the target, brush and mix of a drawing call.
#include "engine/draw/brush_target.h"

namespace kt739::engine {

std::optional<brush_target> brush_target::of(SURFOBJ* pso, BRUSHOBJ* pbo, const POINTL* origin,
                                             MIX mix) noexcept {
    const std::optional<drawable> bitmap = drawable::of(pso);
    const std::optional<mix_rop2s> rop2s = mix_rop2s::of(mix);
    if (!bitmap || !rop2s) {
        fail(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const brush_pattern pattern = brush_pattern::for_target(pbo, *bitmap->surface, origin);
    // An invalid pattern has no mask, so its background is never read.
    if (!pattern.valid() && rop2s->reads_pen(pattern.has_mask())) {
        fail(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return brush_target{bitmap->surface, bitmap->view, pattern, *rop2s};
}

} // namespace kt739::engine
