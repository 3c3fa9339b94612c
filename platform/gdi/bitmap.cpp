// Application bitmaps with their palettes.
#include "gdi/bitmap.h"

#include <string>
#include <vector>

#include "host/engine.h"

namespace kt739::gdi {

// Builds an engine bitmap and its palette as one unit that either exists whole or throws. The
// factories make the palette and pass it in unchecked, so the constructor tests it before creating
// the surface and linking the two.
bitmap::bitmap(SIZEL size, ULONG format, engine::owned_palette palette)
    : palette_(std::move(palette)) {
    const std::optional<engine::pixel_format> pixels = engine::pixel_format_of(format);
    if (!pixels || size.cx <= 0 || size.cy <= 0) {
        throw gdi_error("bitmap: format " + std::to_string(format) + " or size " +
                        std::to_string(size.cx) + " x " + std::to_string(size.cy) +
                        " cannot be drawn from");
    }
    if (!palette_) {
        throw gdi_error("bitmap: the palette cannot be created");
    }
    // Rounds rows up to four bytes: 9 becomes 12, and 12 stays 12. A stride too large for LONG
    // narrows to a value that EngCreateBitmap rejects.
    const std::uint64_t stride = (engine::min_row_bytes(*pixels, size.cx) + 3) / 4 * 4;
    surface_.reset(reinterpret_cast<HSURF>(
        EngCreateBitmap(size, static_cast<LONG>(stride), format, BMF_TOPDOWN, nullptr)));
    if (!surface_) {
        throw gdi_error("bitmap: the engine refused a bitmap of " + std::to_string(size.cx) +
                        " x " + std::to_string(size.cy));
    }
    // The surface keeps only the handle. palette_ is declared before surface_, so the surface is
    // destroyed first.
    engine::find_surface(surface_.get())->set_palette(palette_.get());
}

bitmap bitmap::indexed(SIZEL size, ULONG format, std::span<const ULONG> colours) {
    // EngCreatePalette takes a non-const pointer, so the colours are copied.
    std::vector<ULONG> entries(colours.begin(), colours.end());
    return bitmap(size, format,
                  engine::owned_palette(EngCreatePalette(
                      PAL_INDEXED, static_cast<ULONG>(entries.size()), entries.data(), 0, 0, 0)));
}

bitmap bitmap::rgb(SIZEL size, ULONG format) {
    return bitmap(size, format,
                  engine::owned_palette(EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0)));
}

bitmap_area bitmap::whole() const {
    const SIZEL size = view().size();
    return area(RECTL{0, 0, size.cx, size.cy});
}

engine::bitmap_view bitmap::view() const {
    return *engine::find_surface(surface_.get())->view();
}

} // namespace kt739::gdi
