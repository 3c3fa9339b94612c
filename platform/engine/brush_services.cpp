// Brush realizations: asking the target's driver to realize a brush, the storage it realizes
// into, and the services BRUSHOBJ_pvGetRbrush and BRUSHOBJ_pvAllocRbrush.
#include "engine/brush_object.h"
#include "engine/device_object.h"
#include "engine/surface_object.h"
#include "engine/xlate_object.h"
#include "host/ddi_hooks.h"
#include "host/kernel.h"

namespace kt739::engine {

HSURF brush_object::make_pattern_surface() const noexcept {
    if (kind_ == brush_kind::solid) {
        return nullptr;
    }
    // Rows padded to whole ULONGs, as drivers expect of a bitmap they did not make.
    const auto stride = static_cast<LONG>((min_row_bytes(format_, width_) + 3) & ~std::uint64_t{3});
    HBITMAP bitmap =
        EngCreateBitmap(SIZEL{width_, height_}, stride, bmf_of(format_), BMF_TOPDOWN, nullptr);
    const surface_object* surface = find_surface(bitmap);
    const std::optional<bitmap_view> pixels = surface != nullptr ? surface->view() : std::nullopt;
    if (!pixels) {
        return nullptr;
    }
    for (LONG y = 0; y < height_; ++y) {
        for (LONG x = 0; x < width_; ++x) {
            pixels->set_pixel(
                x, y,
                cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(x)]);
        }
    }
    return reinterpret_cast<HSURF>(bitmap);
}

PVOID brush_object::realization() noexcept {
    if (bo.pvRbrush != nullptr || realizing_) {
        return bo.pvRbrush;
    }
    surface_object* surface = target();
    const device_object* device = surface != nullptr ? find_device(surface->device()) : nullptr;
    const auto realize =
        device != nullptr ? device->hook_as<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush) : nullptr;
    if (realize == nullptr) {
        return nullptr;
    }
    const owned_surface pattern(make_pattern_surface());
    const object_ptr<xlate_object> identity = make_identity_xlate();
    if ((kind_ != brush_kind::solid && !pattern) || !identity) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SURFOBJ* pattern_so = pattern ? EngLockSurface(pattern.get()) : nullptr;
    SURFOBJ* target_so = surface->lock();
    realizing_ = true;
    const BOOL realized =
        realize(&bo, target_so, pattern_so, nullptr, &identity->xo, realize_code());
    realizing_ = false;
    surface->unlock();
    if (pattern_so != nullptr) {
        EngUnlockSurface(pattern_so);
    }
    if (!realized) {
        // Whatever the driver allocated before it gave up is not a realization.
        release_realization();
        return nullptr;
    }
    return bo.pvRbrush;
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    brush_object* brush = find_brush(pbo);
    if (brush == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PVOID storage = brush->allocate_realization(cj);
    if (storage == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return storage;
}

KT_EXPORT PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    if (pbo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    brush_object* brush = find_brush(pbo);
    if (brush == nullptr) {
        // A driver's copy carries the realization of the brush it was copied from.
        return pbo->pvRbrush;
    }
    return brush->realization();
}

} // extern "C"
