// The surface services: creating bitmaps and device surfaces, associating, locking, banding
// marks, deleting and erasing.
#include <atomic>

#include "engine/device_object.h"
#include "engine/object_registry.h"
#include "engine/surface_object.h"

namespace kt739::engine {
namespace {

// The largest bitmap: its byte offsets (y times lDelta) must fit the signed 32-bit values
// drivers compute them in.
constexpr std::uint64_t largest_bitmap_bytes = 0x7FFFFFFF;

ULONG next_uniq() {
    static std::atomic<ULONG> counter{0};
    ULONG value = ++counter;
    return value == 0 ? ++counter : value;
}

// A positive size whose rows of stride bytes hold the width and whose bits fit a bitmap.
bool valid_bitmap_layout(const SIZEL& size, LONG stride, pixel_format format) {
    if (size.cx <= 0 || size.cy <= 0 || stride <= 0) {
        return false;
    }
    if (static_cast<std::uint64_t>(stride) < min_row_bytes(format, size.cx)) {
        return false;
    }
    return static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(size.cy) <=
           largest_bitmap_bytes;
}

// Gives the surface its handle and lends its SURFOBJ; throws std::bad_alloc.
void register_surface(surface_object& surface) {
    surface.so.hsurf = handle_cast<HSURF>(register_handle(object_kind::surface, &surface));
    register_record(&surface.so, object_kind::surface, &surface);
}

template <class H> H fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace
} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl,
                                           PVOID pvBits) {
    const std::optional<pixel_format> format = pixel_format_of(iFormat);
    if (!format || !valid_bitmap_layout(sizl, lWidth, *format)) {
        return fail<HBITMAP>(ERROR_INVALID_PARAMETER);
    }
    const std::size_t bytes = static_cast<std::size_t>(lWidth) * static_cast<std::size_t>(sizl.cy);
    try {
        object_ptr<surface_object> surface = make_object<surface_object>(pvBits == nullptr);
        if (!surface) {
            return fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
        }
        SURFOBJ& so = surface->so;
        // Engine bits are always zero-filled, BMF_NOZEROINIT or not, so no pixel is ever read
        // before it was written.
        so.pvBits = pvBits != nullptr ? pvBits : kt739::kernel::allocate(bytes, true);
        if (so.pvBits == nullptr) {
            return fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
        }
        const bool top_down = (fl & BMF_TOPDOWN) != 0;
        BYTE* first_row = static_cast<BYTE*>(so.pvBits);
        so.sizlBitmap = sizl;
        so.cjBits = static_cast<ULONG>(bytes);
        // Bottom-up: the first scan line is the last one in memory, and rows go backwards.
        so.pvScan0 = top_down ? first_row : first_row + bytes - static_cast<std::size_t>(lWidth);
        so.lDelta = top_down ? lWidth : -lWidth;
        so.iUniq = next_uniq();
        so.iBitmapFormat = iFormat;
        so.iType = STYPE_BITMAP;
        so.fjBitmap = static_cast<USHORT>(top_down ? BMF_TOPDOWN : 0);
        register_surface(*surface);
        return reinterpret_cast<HBITMAP>(surface.release()->so.hsurf);
    } catch (const std::bad_alloc&) {
        return fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
    }
}

KT_EXPORT HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    if (sizl.cx <= 0 || sizl.cy <= 0 || iFormatCompat < BMF_1BPP || iFormatCompat > BMF_32BPP) {
        return fail<HSURF>(ERROR_INVALID_PARAMETER);
    }
    try {
        object_ptr<surface_object> surface = make_object<surface_object>(false);
        if (!surface) {
            return fail<HSURF>(ERROR_NOT_ENOUGH_MEMORY);
        }
        SURFOBJ& so = surface->so;
        so.dhsurf = dhsurf;
        so.sizlBitmap = sizl;
        so.iUniq = next_uniq();
        so.iBitmapFormat = iFormatCompat;
        so.iType = STYPE_DEVICE;
        register_surface(*surface);
        return surface.release()->so.hsurf;
    } catch (const std::bad_alloc&) {
        return fail<HSURF>(ERROR_NOT_ENOUGH_MEMORY);
    }
}

KT_EXPORT BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    surface_object* surface = find_surface(hsurf);
    const device_object* device = find_device(hdev);
    if (surface == nullptr || device == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    surface->associate(hdev, device->dhpdev(), flHooks);
    return TRUE;
}

KT_EXPORT SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
    surface_object* surface = find_surface(hsurf);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return surface->lock();
}

KT_EXPORT void APIENTRY EngUnlockSurface(SURFOBJ* pso) {
    if (surface_object* surface = find_surface(pso)) {
        surface->unlock();
    }
}

KT_EXPORT BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
    surface_object* surface = find_surface(hsurf);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    surface->mark_banding();
    return TRUE;
}

KT_EXPORT BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
    surface_object* surface = find_surface(hsurf);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete_object(surface);
    return TRUE;
}

KT_EXPORT BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    const std::optional<drawable> bitmap = drawable::of(pso);
    if (!bitmap || prcl == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The rectangle is cut to the surface; one that is outside, empty or inverted erases
    // nothing and still succeeds.
    if (const std::optional<surface_rect> inside = bitmap->view.clip(*prcl)) {
        bitmap->view.fill(*inside, iColor);
        bitmap->surface->note_changed();
    }
    return TRUE;
}

} // extern "C"
