// What playing a drawing call in a band takes, shared by the files that play each kind: the
// band's area and clip objects, brushes, colour translations, locked sources, hook results.
#pragma once

#include <optional>

#include "engine/brush_object.h"
#include "engine/clip_object.h"
#include "engine/rect_util.h"
#include "engine/xlate_object.h"
#include "gdi/device_instance.h"
#include "gdi/hook_route.h"
#include "gdi/page_call.h"

namespace kt739::gdi::detail {

[[noreturn]] void out_of_memory(const char* call, const char* what);

// A SURFOBJ of a source bitmap, locked for the length of one call.
class locked_surface {
  public:
    explicit locked_surface(HSURF surface) : pso_(EngLockSurface(surface)) {}
    ~locked_surface() {
        if (pso_ != nullptr) {
            EngUnlockSurface(pso_);
        }
    }
    locked_surface(const locked_surface&) = delete;
    locked_surface& operator=(const locked_surface&) = delete;

    SURFOBJ* get() const { return pso_; }

  private:
    SURFOBJ* pso_;
};

// What a call may touch in this band, in page coordinates: the band's rectangle on the page,
// cut by the context's clip region.
engine::region band_area(const page_call& call, const band_frame& band);

inline RECTL to_band(const RECTL& r, const band_frame& band) {
    return engine::offset(r, -band.origin.x, -band.origin.y);
}

// The clip object, in band coordinates, of a call that touches visible (page coordinates)
// within bounds: trivial when visible is all of bounds, else the region itself.
engine::object_ptr<engine::clip_object> band_clip(const char* call, const engine::region& visible,
                                                  const RECTL& bounds, const band_frame& band);

// The clip object of a call that draws nothing outside bounds (page coordinates) and is left
// to the hook or the engine to cut to it; nothing when none of bounds is visible in the band.
std::optional<engine::object_ptr<engine::clip_object>>
clip_within(const page_call& call, const RECTL& bounds, const band_frame& band);

engine::object_ptr<engine::brush_object> solid_brush(const char* call, ULONG rgb,
                                                     const device_instance& instance);

// From the source's palette to the device's; the identity when either is unknown.
engine::object_ptr<engine::xlate_object> translation(const char* call, const source_image& source,
                                                     const device_instance& instance);

// A point of 28.4 page coordinates in the band, saturated to what FIX holds.
POINTFIX fix_to_band(const POINTFIX& p, const band_frame& band);

void play_op(const page_call& call, const stretch_op& op, const device_instance& instance,
             const band_frame& band);
void play_op(const page_call& call, const plg_op& op, const device_instance& instance,
             const band_frame& band);
void play_op(const page_call& call, const alpha_op& op, const device_instance& instance,
             const band_frame& band);
void play_op(const page_call& call, const transparent_op& op, const device_instance& instance,
             const band_frame& band);
void play_op(const page_call& call, const gradient_op& op, const device_instance& instance,
             const band_frame& band);
void play_op(const page_call& call, const path_op& op, const device_instance& instance,
             const band_frame& band);
void play_op(const page_call& call, const text_op& op, const device_instance& instance,
             const band_frame& band);

} // namespace kt739::gdi::detail
