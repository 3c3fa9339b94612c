// The box of a path that matters to what can be seen.
#include "engine/draw/path_draw.h"

namespace kt739::engine {

fix_box interest_box(const surface_rect& r, std::int64_t margin) {
    return fix_box{std::int64_t{r.left()} * 16 - margin, std::int64_t{r.top()} * 16 - margin,
                   std::int64_t{r.right()} * 16 + margin, std::int64_t{r.bottom()} * 16 + margin};
}

} // namespace kt739::engine
