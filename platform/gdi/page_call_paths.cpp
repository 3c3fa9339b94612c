// Playing path calls: the page's path object moved into the band, its line attributes and
// transform built, and the fill, stroke or both sent to the hook or the engine.
#include <cmath>

#include "engine/xform_object.h"
#include "gdi/page_play.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::gdi::detail {
namespace {

using engine::object_ptr;

// The path moved by minus the band origin, with the page path's records and flags, so the
// driver sees the same records (an ellipse stays one) in band coordinates; the curves are
// flattened once for every band.
object_ptr<engine::path_object> path_in_band(const char* call, const engine::path_object& page,
                                             const band_frame& band) {
    object_ptr<engine::path_object> moved =
        engine::moved_path(page, -band.origin.x, -band.origin.y);
    if (!moved) {
        out_of_memory(call, "a path object");
    }
    return moved;
}

// The line attributes of a pen: a cosmetic line of one pixel for width 0, else a geometric
// line of that width.
LINEATTRS line_attributes(const gdi::pen& pen) {
    LINEATTRS line{};
    line.iJoin = static_cast<ULONG>(pen.join);
    line.iEndCap = static_cast<ULONG>(pen.cap);
    line.eMiterLimit = static_cast<FLOATL>(pen.miter_limit);
    if (pen.width == 0) {
        line.elWidth.l = 1;
    } else {
        line.fl = LA_GEOMETRIC;
        line.elWidth.e = static_cast<FLOATL>(pen.width);
    }
    return line;
}

FLONG fill_options(fill_mode rule) {
    return rule == fill_mode::winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
}

} // namespace

void play_op(const page_call& call, const path_op& op, const device_instance& instance,
             const band_frame& band) {
    std::optional<object_ptr<engine::clip_object>> clip = clip_within(call, call.bounds, band);
    if (!clip) {
        return;
    }
    object_ptr<engine::path_object> path = path_in_band(call.name, *op.path, band);
    CLIPOBJ* pco = &(*clip)->co;
    POINTL brush_origin = call.brush_origin;
    LINEATTRS line = line_attributes(op.line);
    // Geometric widths are measured in world units, which the identity makes device pixels.
    object_ptr<engine::xform_object> xform;
    if ((line.fl & LA_GEOMETRIC) != 0) {
        xform = engine::make_xform();
        if (!xform) {
            out_of_memory(call.name, "a transform object");
        }
    }
    XFORMOBJ* pxo = xform ? &xform->xo : nullptr;
    if (op.drawing == path_drawing::fill) {
        object_ptr<engine::brush_object> fill = solid_brush(call.name, op.fill_rgb, instance);
        send(call, instance, fill_path_route, &path->po, pco, &fill->bo, &brush_origin, MIX_COPYPEN,
             fill_options(op.rule));
        return;
    }
    object_ptr<engine::brush_object> stroke = solid_brush(call.name, op.stroke_rgb, instance);
    if (op.drawing == path_drawing::stroke) {
        send(call, instance, stroke_path_route, &path->po, pco, pxo, &stroke->bo, &brush_origin,
             &line, MIX_COPYPEN);
        return;
    }
    object_ptr<engine::brush_object> fill = solid_brush(call.name, op.fill_rgb, instance);
    send(call, instance, stroke_and_fill_path_route, &path->po, pco, pxo, &stroke->bo, &line,
         &fill->bo, &brush_origin, MIX_COPYPEN, fill_options(op.rule));
}

} // namespace kt739::gdi::detail
