// EngStrokePath and EngStrokeAndFillPath: cosmetic lines stepped pixel by pixel along the
// flattened path, geometric lines outlined in world space and filled with the winding rule.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/device_object.h"
#include "engine/draw/path_draw.h"
#include "engine/path_object.h"
#include "engine/scan/path_line.h"
#include "engine/scan/stroke_outline.h"
#include "engine/xform_object.h"
#include "host/engine.h"

namespace kt739::engine {
namespace {

// The style of a cosmetic line on the surface: its device's style steps, else one style unit a
// pixel.
cosmetic_style style_on(const surface_object& surface, const LINEATTRS& line) {
    // The lookup goes through the surface's own device, so the same line attributes can give
    // differently spaced dashes on two devices.
    const device_object* device = find_device(surface.device());
    if (device == nullptr) {
        return cosmetic_style::of(line, 1, 1, 1);
    }
    const GDIINFO& info = device->gdiinfo();
    return cosmetic_style::of(line, info.xStyleStep, info.yStyleStep, info.denStyleStep);
}

BOOL stroke_cosmetic(const brush_target& target, const path_object& path, const CLIPOBJ* pco,
                     const LINEATTRS& line) noexcept {
    const cosmetic_style style = style_on(*target.surface, line);
    return draw_clipped(target, pco, [&](blitter& out, const surface_rect& visible) {
        // The margin of 32 is two pixels in 28.4 units: visible columns 10 to 20 give a box from
        // 160 - 32 = 128 to 320 + 32 = 352.
        const flat_path flat = flatten_path(path, interest_box(visible, 32));
        // One walker steps every figure of the path, so any state it carries from segment to
        // segment is not reset where a new figure begins.
        cosmetic_line walker(out, visible.rectl(), style);
        for (const flat_figure& f : flat.figures) {
            const std::span<const POINTFIX> points = flat.points_of(f);
            // Starting at 1 pairs each point with the one before it: three points give two
            // segments, and a figure of one point or none gives no segment.
            for (std::size_t i = 1; i < points.size(); ++i) {
                walker.segment(fx_of(points[i - 1]), fx_of(points[i]));
            }
            // The edge back to the start is not among the points and has to be drawn here. The
            // size test keeps a lone point from being joined to itself.
            if (f.closed && points.size() > 1) {
                walker.segment(fx_of(points.back()), fx_of(points.front()));
            }
        }
    });
}

// Checks just the four linear terms, the same ones stroke_geometric copies into the pen.
bool finite(const xform_matrix& m) {
    return std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m21) &&
           std::isfinite(m.m22);
}

// Turns the flattened path into one edge list holding the outlines of all figures, then fills it
// in a single scan. The pen takes the linear part of the transform, so a transform that scales
// unevenly also widens the line unevenly. A matrix or width that is not finite is refused before
// anything is drawn.
BOOL stroke_geometric(const brush_target& target, const path_object& path, const CLIPOBJ* pco,
                      const XFORMOBJ* pxo, const LINEATTRS& line) noexcept {
    const xform_matrix m = xform_of(pxo);
    // A negative width counts by its size, so -4 draws like 4.
    const double width = std::abs(static_cast<double>(line.elWidth.e));
    if (!finite(m) || !std::isfinite(width)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    stroke_pen pen;
    pen.m11 = m.m11;
    pen.m12 = m.m12;
    pen.m21 = m.m21;
    pen.m22 = m.m22;
    pen.half_width = width / 2;
    pen.join = line.iJoin;
    pen.cap = line.iEndCap;
    pen.miter_limit = std::isnan(line.eMiterLimit) ? 1.0 : std::max(1.0, double{line.eMiterLimit});
    pen.start_gap = (line.fl & LA_STARTGAP) != 0;
    // The starting offset into the dashes falls back to 0 when it is not finite, instead of
    // failing the call as a bad width does.
    pen.dash_offset = std::isfinite(line.elStyleState.e) ? line.elStyleState.e : 0.0;
    // How far the outline can reach from the path: a miter tip, or the corner of a square cap.
    const double reach = pen.half_width * largest_stretch(pen) *
                         std::max(std::min(pen.miter_limit, 1e6), std::numbers::sqrt2);
    // Reach is in pixels, so 16 turns it into 28.4 units and 32 adds two spare pixels. Half width
    // 3, stretch 1 and miter limit 10 reach 30 pixels, a margin of 512. The cap also keeps the
    // later cast to an integer in range when the product overflows to infinity.
    const double margin = std::min(reach * 16 + 32, static_cast<double>(fx_limit));
    return draw_clipped(target, pco, [&](blitter& out, const surface_rect& visible) {
        // Declared in the same scope as the outlining below, so the list is still alive when
        // stroke_outline reads the pen.
        engine_vector<double> dashes;
        if ((line.fl & LA_STYLED) != 0 && line.pstyle != nullptr) {
            for (ULONG i = 0; i < line.cstyle; ++i) {
                // Style entries are float or long unions; geometric lines use the float member.
                dashes.push_back(line.pstyle[i].e);
            }
        }
        pen.dashes = dashes;
        const flat_path flat =
            flatten_path(path, interest_box(visible, static_cast<std::int64_t>(margin)));
        edge_list edges;
        stroke_outline(flat, pen, edges);
        // Under the winding rule, places where pieces wound the same way overlap stay filled; the
        // alternate rule would punch holes there.
        scan_fill(edges, fill_rule::winding, visible.rectl(), out);
    });
}

} // namespace

BOOL stroke_path_on(const brush_target& target, const path_object& path, const CLIPOBJ* pco,
                    const XFORMOBJ* pxo, const LINEATTRS& line) noexcept {
    if (path.empty()) {
        return TRUE;
    }
    // A geometric line of no width is drawn as thin as the device allows: cosmetic.
    if ((line.fl & LA_GEOMETRIC) != 0 && line.elWidth.e != 0) {
        // A NaN width also passes the test against 0 and is then refused by stroke_geometric.
        return stroke_geometric(target, path, pco, pxo, line);
    }
    // The transform is dropped here: a cosmetic line's thickness does not depend on it.
    return stroke_cosmetic(target, path, pco, line);
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                      BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                      MIX mix) {
    const path_object* path = find_path(ppo);
    if (path == nullptr || plineattrs == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const std::optional<brush_target> target = brush_target::of(pso, pbo, pptlBrushOrg, mix);
    if (!target) {
        return FALSE;
    }
    return stroke_path_on(*target, *path, pco, pxo, *plineattrs);
}

// The fill first, then the outline over it; one mix serves both.
KT_EXPORT BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco,
                                             XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                             LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                             POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    const path_object* path = find_path(ppo);
    if (path == nullptr || plineattrs == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const std::optional<brush_target> fill = brush_target::of(pso, pboFill, pptlBrushOrg, mixFill);
    if (!fill) {
        return FALSE;
    }
    // Both targets are made before the fill, so an unusable stroke brush fails the call with
    // nothing drawn.
    const std::optional<brush_target> stroke =
        brush_target::of(pso, pboStroke, pptlBrushOrg, mixFill);
    if (!stroke) {
        return FALSE;
    }
    if (!fill_path_on(*fill, *path, pco, flOptions)) {
        return FALSE;
    }
    // If the stroke fails, the fill already drawn stays on the surface.
    return stroke_path_on(*stroke, *path, pco, pxo, *plineattrs);
}

} // extern "C"
