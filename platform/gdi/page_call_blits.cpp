// Playing the calls that draw images and gradients: stretching, parallelogram, alpha and
// transparent blits and gradient fills. Each is handed over whole, moved into the band, with a
// clip object that cuts it to the band and the context's clip; the hook or the engine samples
// the source, so every band draws exactly the pixels the whole page would.
#include <algorithm>
#include <cstdint>
#include <string>

#include "gdi/page_play.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::gdi::detail {
namespace {

using engine::object_ptr;

// The colour adjustment a hook receives: the call's, or none.
struct adjustment_arg {
    explicit adjustment_arg(const std::optional<COLORADJUSTMENT>& given) : value(given) {}
    COLORADJUSTMENT* get() { return value ? &*value : nullptr; }

    std::optional<COLORADJUSTMENT> value;
};

// The source of a blit, locked, with its colour translation to the device.
struct blit_source {
    blit_source(const char* call, const source_image& image, const device_instance& instance)
        : surface(image.read()), xlate(translation(call, image, instance)) {}

    locked_surface surface;
    object_ptr<engine::xlate_object> xlate;
};

// Whether the call has a rectangle to draw and one to read from; mirrored ones count by size.
bool has_area(const RECTL& dest, const RECTL& source) {
    return !engine::is_empty(engine::ordered(dest)) && !engine::is_empty(engine::ordered(source));
}

// From RGB to the device's palette; the identity when the device has none.
object_ptr<engine::xlate_object> rgb_translation(const char* call,
                                                 const device_instance& instance) {
    const engine::palette* device = instance.surface_object().colours();
    object_ptr<engine::xlate_object> xlate =
        device != nullptr ? engine::make_xlate(engine::palette::rgb(), *device)
                          : engine::make_identity_xlate();
    if (!xlate) {
        out_of_memory(call, "a colour translation");
    }
    return xlate;
}

} // namespace

void play_op(const page_call& call, const stretch_op& op, const device_instance& instance,
             const band_frame& band) {
    if (!has_area(op.dest, op.source_rect)) {
        return;
    }
    std::optional<object_ptr<engine::clip_object>> clip = clip_within(call, call.bounds, band);
    if (!clip) {
        return;
    }
    blit_source source(call.name, op.source, instance);
    adjustment_arg adjustment(op.adjustment);
    RECTL dest = to_band(op.dest, band);
    RECTL from = op.source_rect;
    POINTL halftone_origin = call.brush_origin;
    send(call, instance, stretch_blt_route, source.surface.get(), nullptr, &(*clip)->co,
         &source.xlate->xo, adjustment.get(), &halftone_origin, &dest, &from, nullptr, op.mode);
}

void play_op(const page_call& call, const plg_op& op, const device_instance& instance,
             const band_frame& band) {
    if (engine::is_empty(engine::ordered(op.source_rect))) {
        return;
    }
    std::optional<object_ptr<engine::clip_object>> clip = clip_within(call, call.bounds, band);
    if (!clip) {
        return;
    }
    blit_source source(call.name, op.source, instance);
    adjustment_arg adjustment(op.adjustment);
    POINTFIX corners[3] = {fix_to_band(op.corners[0], band), fix_to_band(op.corners[1], band),
                           fix_to_band(op.corners[2], band)};
    RECTL from = op.source_rect;
    POINTL brush_origin = call.brush_origin;
    send(call, instance, plg_blt_route, source.surface.get(), nullptr, &(*clip)->co,
         &source.xlate->xo, adjustment.get(), &brush_origin, corners, &from, nullptr, op.mode);
}

void play_op(const page_call& call, const alpha_op& op, const device_instance& instance,
             const band_frame& band) {
    if (!has_area(op.dest, op.source_rect)) {
        return;
    }
    std::optional<object_ptr<engine::clip_object>> clip = clip_within(call, call.bounds, band);
    if (!clip) {
        return;
    }
    blit_source source(call.name, op.source, instance);
    RECTL dest = to_band(op.dest, band);
    RECTL from = op.source_rect;
    BLENDOBJ blend{op.blend};
    send(call, instance, alpha_blend_route, source.surface.get(), &(*clip)->co, &source.xlate->xo,
         &dest, &from, &blend);
}

void play_op(const page_call& call, const transparent_op& op, const device_instance& instance,
             const band_frame& band) {
    if (!has_area(op.dest, op.source_rect)) {
        return;
    }
    std::optional<object_ptr<engine::clip_object>> clip = clip_within(call, call.bounds, band);
    if (!clip) {
        return;
    }
    blit_source source(call.name, op.source, instance);
    RECTL dest = to_band(op.dest, band);
    RECTL from = op.source_rect;
    send(call, instance, transparent_blt_route, source.surface.get(), &(*clip)->co,
         &source.xlate->xo, &dest, &from, op.transparent, ULONG{0});
}

void play_op(const page_call& call, const gradient_op& op, const device_instance& instance,
             const band_frame& band) {
    const bool triangles = op.mode == GRADIENT_FILL_TRIANGLE;
    const std::size_t meshes = triangles ? op.triangles.size() : op.rects.size();
    if (meshes == 0) {
        return;
    }
    std::optional<object_ptr<engine::clip_object>> clip = clip_within(call, call.bounds, band);
    if (!clip) {
        return;
    }
    std::vector<TRIVERTEX> vertices = op.vertices;
    for (TRIVERTEX& v : vertices) {
        v.x -= band.origin.x;
        v.y -= band.origin.y;
    }
    std::vector<GRADIENT_RECT> rects = op.rects;
    std::vector<GRADIENT_TRIANGLE> mesh_triangles = op.triangles;
    PVOID mesh =
        triangles ? static_cast<PVOID>(mesh_triangles.data()) : static_cast<PVOID>(rects.data());
    object_ptr<engine::xlate_object> xlate = rgb_translation(call.name, instance);
    RECTL extents = to_band(op.extents, band);
    POINTL dither_origin = call.brush_origin;
    send(call, instance, gradient_fill_route, &(*clip)->co, &xlate->xo, vertices.data(),
         static_cast<ULONG>(vertices.size()), mesh, static_cast<ULONG>(meshes), &extents,
         &dither_origin, op.mode);
}

} // namespace kt739::gdi::detail
