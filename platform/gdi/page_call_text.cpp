// Playing text calls: the string's page layout moved into the band, with its positions
// all at once or in batches, its background box as the opaque rectangle and its underline and
// strike-out bars as the extra rectangles, sent to the hook or the engine.
#include "gdi/page_play.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::gdi::detail {

using engine::object_ptr;

void play_op(const page_call& call, const text_op& op, const device_instance& instance,
             const band_frame& band) {
    std::optional<object_ptr<engine::clip_object>> clip = clip_within(call, call.bounds, band);
    if (!clip) {
        return;
    }
    object_ptr<engine::string_object> string =
        engine::moved_string(*op.layout, POINTL{-band.origin.x, -band.origin.y},
                             engine::string_options{op.delivery, glyph_batch_size});
    if (!string) {
        throw_failure(std::string(call.name) + ": laying out the string");
    }
    engine::text_decorations bars =
        engine::decorations_for(*op.font, *string, op.underline, op.strike_out);
    object_ptr<engine::brush_object> fore = solid_brush(call.name, op.rgb, instance);
    object_ptr<engine::brush_object> opaque;
    RECTL background = string->so.rclBkGround;
    RECTL* prclOpaque = nullptr;
    if (op.background) {
        opaque = solid_brush(call.name, *op.background, instance);
        prclOpaque = &background;
    }
    BRUSHOBJ* pboOpaque = opaque ? &opaque->bo : nullptr;
    POINTL brush_origin = call.brush_origin;
    send(call, instance, text_out_route, &string->so, &op.font->fo, &(*clip)->co, bars.extra(),
         prclOpaque, &fore->bo, pboOpaque, &brush_origin, MIX_COPYPEN);
}

} // namespace kt739::gdi::detail
