// Bitmaps an application draws from: an engine bitmap together with the palette that gives its
// indices their meaning, released together.
#pragma once

#include <span>

#include "engine/pixel_access.h"
#include "engine/surface_object.h"
#include "gdi/device_context.h"

namespace kt739::gdi {

class bitmap {
  public:
    // A zero-filled top-down bitmap of the format (BMF_1BPP, BMF_8BPP, BMF_24BPP or BMF_32BPP)
    // with rows padded to four bytes and an indexed palette of the colours (RGB 0x00BBGGRR).
    // Throws gdi_error.
    static bitmap indexed(SIZEL size, ULONG format, std::span<const ULONG> colours);
    // The same with a palette whose index is the colour itself, red in the low byte.
    static bitmap rgb(SIZEL size, ULONG format);

    HSURF surface() const { return surface_.get(); }
    HBITMAP handle() const { return reinterpret_cast<HBITMAP>(surface_.get()); }
    HPALETTE palette() const { return palette_.get(); }
    // The pixels, for the application to draw into.
    engine::bitmap_view view() const;
    // The bitmap as a drawing call's source, with its pixel at `at` meeting the target corner.
    bitmap_ref at(POINTL origin = {0, 0}) const { return bitmap_ref(surface(), origin); }
    // A rectangle of the bitmap, or all of it, as a stretching call's source.
    bitmap_area area(const RECTL& rect) const { return bitmap_area(surface(), rect); }
    bitmap_area whole() const;

  private:
    bitmap(SIZEL size, ULONG format, engine::owned_palette palette);

    engine::owned_palette palette_;
    engine::owned_surface surface_;
};

} // namespace kt739::gdi
