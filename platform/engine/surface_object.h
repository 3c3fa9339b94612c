// Surface objects: the bitmaps and device surfaces behind HSURF and HBITMAP, each holding the
// SURFOBJ that drivers see, with the association, hook flags, lock count and banding mark the
// front reads.
#pragma once

#include <memory>
#include <optional>

#include "engine/engine_memory.h"
#include "engine/palette.h"
#include "engine/pixel_access.h"
#include "host/ddi_types.h"
#include "host/engine.h"

namespace kt739::engine {

class surface_object {
  public:
    // owns_bits: pvBits is a block the engine allocated and releases with the surface.
    explicit surface_object(bool owns_bits) : owns_bits_(owns_bits) {}
    // Gives back bits it owns and leaves the handle and record tables.
    ~surface_object();
    surface_object(const surface_object&) = delete;
    surface_object& operator=(const surface_object&) = delete;

    // The record lent to drivers by EngLockSurface; its address is registered, so services
    // that receive a SURFOBJ find this object.
    SURFOBJ so{};

    HSURF handle() const { return so.hsurf; }
    // A bitmap (STYPE_BITMAP) has bits the engine can draw into; a device surface has none.
    bool is_bitmap() const { return so.iType == STYPE_BITMAP; }
    bool owns_bits() const { return owns_bits_; }
    // The pixels, for bitmaps.
    std::optional<bitmap_view> view() const { return bitmap_view::of(so); }

    // The device and hook flags EngAssociateSurface recorded: the front sends a drawing call
    // to the driver when the target's flags name its hook, and draws with the engine otherwise.
    HDEV device() const { return so.hdev; }
    FLONG hooks() const { return hooks_; }
    bool hooks_call(FLONG hook) const { return (hooks_ & hook) != 0; }
    void associate(HDEV hdev, DHPDEV dhpdev, FLONG hooks);

    // EngMarkBandingSurface: the front plays each page once per band on this surface.
    bool banding() const { return banding_; }
    void mark_banding() { banding_ = true; }

    ULONG lock_count() const { return locks_; }
    SURFOBJ* lock();
    void unlock();

    // The palette that gives the surface's indices their meaning: its own when the front set
    // one, else its device's default palette; nullptr when neither is known.
    void set_palette(HPALETTE hpal) { palette_ = hpal; }
    const palette* colours() const;

    // Drawing code calls this after changing the pixels, so iUniq tells the change apart.
    void note_changed();

  private:
    FLONG hooks_ = 0;
    bool banding_ = false;
    bool owns_bits_ = false;
    ULONG locks_ = 0;
    HPALETTE palette_ = nullptr;
};

// Owning handles for engine code that makes surfaces and palettes of its own (temporary
// bitmaps, glyph images) through the C services; they delete them on every path.
struct surface_deleter {
    void operator()(HSURF__* hsurf) const noexcept { EngDeleteSurface(hsurf); }
};
using owned_surface = std::unique_ptr<HSURF__, surface_deleter>;

struct palette_deleter {
    void operator()(HPALETTE__* hpal) const noexcept { EngDeletePalette(hpal); }
};
using owned_palette = std::unique_ptr<HPALETTE__, palette_deleter>;

// The surface behind a handle or a lent SURFOBJ, or nullptr for anything else.
surface_object* find_surface(HSURF hsurf) noexcept;
surface_object* find_surface(HBITMAP hbm) noexcept;
surface_object* find_surface(const SURFOBJ* pso) noexcept;

// A bitmap the engine can draw into or read: the surface behind a SURFOBJ the engine lent, and
// its pixels.
struct drawable {
    surface_object* surface;
    bitmap_view view;

    // Nothing for a foreign record, a device surface (it has no bits for the engine) or a
    // format the engine cannot draw into.
    static std::optional<drawable> of(const SURFOBJ* pso) noexcept;
};

// The pixels of a SURFOBJ the engine lent, as drawable::of finds them.
std::optional<bitmap_view> view_of_surface(const SURFOBJ* pso) noexcept;

} // namespace kt739::engine
