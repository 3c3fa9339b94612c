// Geometric wide lines: the outline of a stroked path as convex pieces (one per segment, join
// and cap), all turning the same way, so that filling them together with the winding rule
// covers their union once, however they overlap.
//
// The pen is round in world space: the width, caps, joins, miter limit and dashes are measured
// there, and the transform takes each offset to the device, so a scaled or sheared transform
// widens the line as the platform does.
#pragma once

#include <span>

#include "engine/scan/path_flatten.h"
#include "engine/scan/path_scan.h"
#include "host/ddi_types.h"

namespace kt739::engine {

struct stroke_pen {
    // World to device, linear part: device = (m11 x + m21 y, m12 x + m22 y).
    double m11 = 1;
    double m12 = 0;
    double m21 = 0;
    double m22 = 1;
    double half_width = 0; // in world units
    ULONG join = JOIN_ROUND;
    ULONG cap = ENDCAP_ROUND;
    double miter_limit = 10; // miter length over line width; beyond it a join is bevelled
    // Dash and gap lengths in world units, in turn (gap first with start_gap); empty for a
    // solid line. dash_offset is how far into the pattern the stroke starts.
    std::span<const double> dashes;
    bool start_gap = false;
    double dash_offset = 0;
};

// Adds the pieces of each figure of the path stroked with the pen. Throws std::bad_alloc.
void stroke_outline(const flat_path& path, const stroke_pen& pen, edge_list& edges);

// The largest factor by which the pen's transform stretches a length: how far, in device
// units, the outline reaches from the path per world unit of half width.
double largest_stretch(const stroke_pen& pen);

} // namespace kt739::engine
