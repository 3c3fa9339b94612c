// Playing a drawing call: its geometry placed in the band, its clip, brush and colour
// translation built as DDI objects, and the call sent to the hook or to the engine.
#include "gdi/page_call.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "gdi/page_play.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::gdi::detail {

using engine::object_ptr;
using engine::region;

// Plays one drawing call into one band with at most one send. play drops a call whose bounds miss
// the band, then std::visit picks the play_op overload for the operation the call holds. Each
// overload here works out the visible region in page coordinates, returns if it is empty, and only
// then builds its band-coordinate objects, owned by locals that outlive the send. make_source
// validates a bitmap beforehand, and keep_sources, needed when a call is played later, stores
// pixel copies that source_image::read then prefers. A failed allocation leaves as a gdi_error.
void out_of_memory(const char* call, const char* what) {
    throw gdi_error(std::string(call) + ": out of memory building " + what);
}

// A call without a clip is limited by the band alone; a clip that is present but empty leaves
// nothing, so the callers skip the call.
region band_area(const page_call& call, const band_frame& band) {
    region area(band.on_page());
    return call.clip ? area.intersected(*call.clip) : area;
}

object_ptr<engine::clip_object> band_clip(const char* call, const region& visible,
                                          const RECTL& bounds, const band_frame& band) {
    // With the band at (0, 100), bounds (10, 120)-(50, 150) lying wholly inside give a trivial
    // clip of (10, 20)-(50, 50). Bounds (10, 80)-(50, 150) lose their top 20 rows, so the region
    // (10, 0)-(50, 50) is sent instead.
    object_ptr<engine::clip_object> clip =
        visible == region(bounds)
            ? engine::make_trivial_clip(to_band(bounds, band))
            : engine::make_clip(visible.translated(-band.origin.x, -band.origin.y));
    if (!clip) {
        out_of_memory(call, "a clip object");
    }
    return clip;
}

// An empty optional means there is nothing to draw and the caller returns quietly. Running out of
// memory throws instead, so a pointer that does come back is not null.
std::optional<object_ptr<engine::clip_object>>
clip_within(const page_call& call, const RECTL& bounds, const band_frame& band) {
    if (engine::is_empty(bounds)) {
        return std::nullopt;
    }
    const region visible = band_area(call, band).intersected(bounds);
    if (visible.empty()) {
        return std::nullopt;
    }
    return band_clip(call.name, visible, bounds, band);
}

// The result is not null, so callers take the address of its bo without a test.
object_ptr<engine::brush_object> solid_brush(const char* call, ULONG rgb,
                                             const device_instance& instance) {
    object_ptr<engine::brush_object> brush =
        engine::make_solid_brush(rgb, instance.surface_object());
    if (!brush) {
        out_of_memory(call, "a brush");
    }
    return brush;
}

object_ptr<engine::xlate_object> translation(const char* call, const source_image& source,
                                             const device_instance& instance) {
    // Both palettes must be known to build a real translation. The source's is the copy
    // make_source took, not the one its bitmap has now.
    const engine::palette* device = instance.surface_object().colours();
    object_ptr<engine::xlate_object> xlate = source.colours && device != nullptr
                                                 ? engine::make_xlate(*source.colours, *device)
                                                 : engine::make_identity_xlate();
    if (!xlate) {
        out_of_memory(call, "a colour translation");
    }
    return xlate;
}

void check(const page_call& call, BOOL ok, const char* what) {
    if (!ok) {
        throw_failure(std::string(call.name) + ": " + what);
    }
}

POINTFIX fix_to_band(const POINTFIX& p, const band_frame& band) {
    // A pixel is 16 units in 28.4, so x = 1000 (62.5 pixels) with a band origin of 50 becomes 1000
    // - 800 = 200, or 12.5 pixels. The sum is done in 64 bits because the origin times 16 may not
    // fit in FIX, and the clamp keeps the narrowing cast in range.
    const auto moved = [](FIX v, LONG by) {
        const std::int64_t fixed = std::int64_t{v} - std::int64_t{by} * 16;
        return static_cast<FIX>(std::clamp<std::int64_t>(fixed, std::numeric_limits<FIX>::min(),
                                                         std::numeric_limits<FIX>::max()));
    };
    return POINTFIX{moved(p.x, band.origin.x), moved(p.y, band.origin.y)};
}

namespace {

// A rectangle call placed in the band: the target cut to what is visible, the shift that cut
// moved its top-left corner by (sources move with it), and its clip.
struct placed_rect {
    // In band coordinates, unlike the rectangle passed to place_rect.
    RECTL target;
    // Not negative, since the cut rectangle lies inside the target.
    POINTL shift;
    object_ptr<engine::clip_object> clip;
};

std::optional<placed_rect> place_rect(const page_call& call, const RECTL& target,
                                      const band_frame& band) {
    if (engine::is_empty(target)) {
        return std::nullopt;
    }
    const region visible = band_area(call, band).intersected(target);
    if (visible.empty()) {
        return std::nullopt;
    }
    // The bounding box of what is visible. A target of (10, 80)-(50, 150) in a band starting at y
    // = 100 is cut to (10, 100)-(50, 150), which gives a shift of (0, 20) and a band target of
    // (10, 0)-(50, 50).
    const RECTL cut = visible.bounds();
    // The clip is measured against the cut, not the full target, so a target trimmed only by the
    // band's edge still gets a trivial clip. A region is needed only when the visible part is not
    // a plain rectangle.
    return placed_rect{to_band(cut, band), POINTL{cut.left - target.left, cut.top - target.top},
                       band_clip(call.name, visible, cut, band)};
}

POINTL shifted(POINTL p, POINTL by) {
    return POINTL{p.x + by.x, p.y + by.y};
}

void play_op(const page_call& call, const blt_op& op, const device_instance& instance,
             const band_frame& band) {
    // Placing comes first, so a band that shows none of the target locks no surface and builds no
    // objects.
    std::optional<placed_rect> placed = place_rect(call, op.target, band);
    if (!placed) {
        return;
    }
    std::optional<locked_surface> source;
    object_ptr<engine::xlate_object> xlate;
    POINTL source_point{0, 0};
    if (op.source) {
        source.emplace(op.source->read());
        xlate = translation(call.name, *op.source, instance);
        // The source starts as far in as the target was cut: origin (5, 5) with a shift of (0, 20)
        // reads from (5, 25). Without this every band would repeat the image's top rows.
        source_point = shifted(op.source->origin, placed->shift);
    }
    std::optional<locked_surface> mask;
    POINTL mask_point{0, 0};
    if (op.mask) {
        mask.emplace(op.mask->read());
        mask_point = shifted(op.mask->origin, placed->shift);
    }
    object_ptr<engine::brush_object> brush;
    if (op.brush_rgb) {
        brush = solid_brush(call.name, *op.brush_rgb, instance);
    }
    POINTL brush_origin = call.brush_origin;
    // A part the operation lacks goes as a null pointer, and its point goes as null with it.
    send(call, instance, bit_blt_route, source ? source->get() : nullptr,
         mask ? mask->get() : nullptr, &placed->clip->co, xlate ? &xlate->xo : nullptr,
         &placed->target, source ? &source_point : nullptr, mask ? &mask_point : nullptr,
         brush ? &brush->bo : nullptr, &brush_origin, op.rop4);
}

void play_op(const page_call& call, const copy_op& op, const device_instance& instance,
             const band_frame& band) {
    std::optional<placed_rect> placed = place_rect(call, op.dest, band);
    if (!placed) {
        return;
    }
    // Stays locked until the function ends, after send has returned or thrown.
    const locked_surface source(op.source.read());
    object_ptr<engine::xlate_object> xlate = translation(call.name, op.source, instance);
    POINTL source_point = shifted(op.source.origin, placed->shift);
    send(call, instance, copy_bits_route, source.get(), &placed->clip->co, &xlate->xo,
         &placed->target, &source_point);
}

void play_op(const page_call& call, const paint_op& op, const device_instance& instance,
             const band_frame& band) {
    const region visible = band_area(call, band).intersected(op.area);
    if (visible.empty()) {
        return;
    }
    // The clip object is the area to paint, so it is never trivial.
    object_ptr<engine::clip_object> clip =
        engine::make_clip(visible.translated(-band.origin.x, -band.origin.y));
    if (!clip) {
        out_of_memory(call.name, "a clip object");
    }
    object_ptr<engine::brush_object> brush = solid_brush(call.name, op.rgb, instance);
    POINTL brush_origin = call.brush_origin;
    send(call, instance, paint_route, &clip->co, &brush->bo, &brush_origin, op.mix);
}

void play_op(const page_call& call, const line_op& op, const device_instance& instance,
             const band_frame& band) {
    const region visible = band_area(call, band).intersected(call.bounds);
    if (visible.empty()) {
        return;
    }
    object_ptr<engine::clip_object> clip = band_clip(call.name, visible, call.bounds, band);
    object_ptr<engine::brush_object> brush = solid_brush(call.name, op.rgb, instance);
    RECTL band_bounds = to_band(call.bounds, band);
    // The ends are moved but not cut to the band, so they may be negative: y = 80 in a band at 100
    // becomes -20. Cutting them could change which pixels the line steps through; the clip object
    // does the trimming.
    send(call, instance, line_to_route, &clip->co, &brush->bo, op.from.x - band.origin.x,
         op.from.y - band.origin.y, op.to.x - band.origin.x, op.to.y - band.origin.y, &band_bounds,
         op.mix);
}

// A copy of a bitmap's pixels in a new top-down bitmap of the same size and format.
engine::owned_surface copy_pixels(const char* call, HSURF surface) {
    // Neither the surface nor its view is tested, because make_source has already refused handles
    // without them.
    const engine::surface_object* original = engine::find_surface(surface);
    const std::optional<engine::bitmap_view> from = original->view();
    const SURFOBJ& so = original->so;
    // lDelta is negative for a bottom-up bitmap, while the new top-down one needs a positive
    // stride: -64 becomes 64.
    const LONG stride = so.lDelta < 0 ? -so.lDelta : so.lDelta;
    engine::owned_surface copy(reinterpret_cast<HSURF>(
        EngCreateBitmap(so.sizlBitmap, stride, so.iBitmapFormat, BMF_TOPDOWN, nullptr)));
    if (!copy) {
        out_of_memory(call, "a copy of a source bitmap");
    }
    const std::optional<engine::bitmap_view> to = engine::find_surface(copy.get())->view();
    const std::size_t row_bytes = engine::min_row_bytes(from->format(), from->width());
    // Copied row by row because the two bitmaps may run in opposite directions; only the bytes
    // holding pixels are copied, not the padding.
    for (LONG y = 0; y < from->height(); ++y) {
        std::memcpy(to->row(y), from->row(y), row_bytes);
    }
    return copy;
}

// A second call keeps the first copy, so the pixels stay as they were when first kept.
void keep(const char* call, source_image& source) {
    if (!source.copy) {
        source.copy = copy_pixels(call, source.surface);
    }
}

} // namespace

source_image make_source(const char* call, HSURF bitmap, POINTL origin, bool is_mask) {
    const engine::surface_object* surface = engine::find_surface(bitmap);
    // copy_pixels relies on these three tests.
    if (surface == nullptr || !surface->is_bitmap() || !surface->view()) {
        throw gdi_error(std::string(call) + ": the " + (is_mask ? "mask" : "source") +
                        " is not an engine bitmap");
    }
    if (is_mask && surface->so.iBitmapFormat != BMF_1BPP) {
        throw gdi_error(std::string(call) + ": the mask is not a one-bit bitmap");
    }
    source_image source;
    // Only the handle is stored, so the bitmap must outlive the call unless keep_sources runs
    // first.
    source.surface = bitmap;
    source.origin = origin;
    // Without a palette, colours stays empty and translation falls back to the identity.
    if (const engine::palette* colours = surface->colours()) {
        source.colours = *colours;
    }
    return source;
}

void keep_sources(page_call& call) {
    std::visit(
        [&](auto& op) {
            // Handled apart because its source and mask are optional.
            if constexpr (std::is_same_v<std::decay_t<decltype(op)>, blt_op>) {
                if (op.source) {
                    keep(call.name, *op.source);
                }
                if (op.mask) {
                    keep(call.name, *op.mask);
                }
            } else if constexpr (requires { op.source.copy; }) {
                // Chosen by shape: any operation with a plain source_image named source lands
                // here, and the rest are left alone. One that held its bitmap under another name
                // would compile but not be copied.
                keep(call.name, op.source);
            }
        },
        call.op);
}

void play(const page_call& call, const device_instance& instance, const band_frame& band) {
    // Bounds that are too small would lose drawing here, since no overload gets to run.
    if (engine::is_empty(engine::intersect(call.bounds, band.on_page()))) {
        return;
    }
    std::visit([&](const auto& op) { play_op(call, op, instance, band); }, call.op);
}

} // namespace kt739::gdi::detail
