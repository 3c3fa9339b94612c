// Surface objects: lookups, association, locking and their palettes.
#include "engine/surface_object.h"

#include "engine/device_object.h"
#include "engine/object_registry.h"

namespace kt739::engine {

// Manages a surface's ties to its bits, device, palette and lock count, and finds surfaces again
// from handles or from the SURFOBJ that drivers hold. Device and palette are stored as handles and
// looked up at each use. Destruction frees the pixel memory only when the surface owns it, then
// withdraws the handle and the record from their tables.
surface_object::~surface_object() {
    if (owns_bits_) {
        kernel::release(so.pvBits);
    }
    if (so.hsurf != nullptr) {
        unregister_handle(reinterpret_cast<std::uintptr_t>(so.hsurf));
    }
    unregister_record(&so);
}

void surface_object::associate(HDEV hdev, DHPDEV dhpdev, FLONG hooks) {
    so.hdev = hdev;
    so.dhpdev = dhpdev;
    hooks_ = hooks;
}

SURFOBJ* surface_object::lock() {
    // The driver's instance may have answered after the association was made.
    if (const device_object* device = find_device(so.hdev)) {
        so.dhpdev = device->dhpdev();
    }
    ++locks_;
    return &so;
}

// A surplus unlock leaves the count at 0 rather than taking it below.
void surface_object::unlock() {
    if (locks_ > 0) {
        --locks_;
    }
}

// The surface's own palette wins over its device's. The result points into the palette object, so
// it must not be used after that object is gone; nullptr means neither was found.
const palette* surface_object::colours() const {
    if (const palette_object* own = find_palette(palette_)) {
        return &own->colours;
    }
    if (const device_object* device = find_device(so.hdev)) {
        if (const palette_object* shared = find_palette(device->palette())) {
            return &shared->colours;
        }
    }
    return nullptr;
}

void surface_object::note_changed() {
    // 0 would tell a driver that caches by iUniq not to cache at all.
    if (++so.iUniq == 0) {
        so.iUniq = 1;
    }
}

surface_object* find_surface(HSURF hsurf) noexcept {
    return find_by_handle<surface_object>(hsurf, object_kind::surface);
}

surface_object* find_surface(HBITMAP hbm) noexcept {
    return find_by_handle<surface_object>(hbm, object_kind::surface);
}

surface_object* find_surface(const SURFOBJ* pso) noexcept {
    return find_by_record<surface_object>(pso, object_kind::surface);
}

// Gives a result only for a record that is found, is a bitmap and yields a view, so a holder needs
// no further test of the surface pointer.
std::optional<drawable> drawable::of(const SURFOBJ* pso) noexcept {
    surface_object* surface = find_surface(pso);
    if (surface == nullptr || !surface->is_bitmap()) {
        return std::nullopt;
    }
    const std::optional<bitmap_view> view = surface->view();
    if (!view) {
        return std::nullopt;
    }
    return drawable{surface, *view};
}

std::optional<bitmap_view> view_of_surface(const SURFOBJ* pso) noexcept {
    const std::optional<drawable> bitmap = drawable::of(pso);
    if (!bitmap) {
        return std::nullopt;
    }
    return bitmap->view;
}

} // namespace kt739::engine
