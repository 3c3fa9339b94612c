// What EngFillPath, EngStrokePath and EngStrokeAndFillPath share: drawing a path on a checked
// brush target, and the box of the path that matters to what can be seen.
#pragma once

#include <cstdint>

#include "engine/draw/brush_target.h"
#include "engine/scan/path_flatten.h"
#include "engine/scan/path_scan.h"
#include "host/ddi_types.h"

namespace kt739::engine {

class path_object;

// The path filled on the target under the clip, with the winding rule when options has
// FP_WINDINGMODE and the alternate rule otherwise (other bits are ignored).
BOOL fill_path_on(const brush_target& target, const path_object& path, const CLIPOBJ* pco,
                  FLONG options) noexcept;
// The path stroked on the target under the clip with the line's attributes, geometric lines
// widened through pxo (the identity when null).
BOOL stroke_path_on(const brush_target& target, const path_object& path, const CLIPOBJ* pco,
                    const XFORMOBJ* pxo, const LINEATTRS& line) noexcept;

// The box in 28.4 units around the pixels of r, grown by margin 28.4 units on every side.
fix_box interest_box(const surface_rect& r, std::int64_t margin);

} // namespace kt739::engine
