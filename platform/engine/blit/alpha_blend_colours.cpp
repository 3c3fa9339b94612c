// The palettes behind sources and targets of blends and gradients, and the cached colour
// lookups.
#include "engine/blit/alpha_blend_colours.h"

#include "engine/xlate_object.h"

namespace kt739::engine {
namespace {

// Pairs a surface's pixel format with the palette that explains its indices, then serves lookups
// both ways: the reader tabulates small formats when constructed, the writer fills its cache as
// colours arrive. A format without a pixel_format counterpart counts as 8-bit.
pixel_format format_of(const surface_object& surface) {
    return pixel_format_of(surface.so.iBitmapFormat).value_or(pixel_format::bpp8);
}

// Lies above the 24 colour bits; without it black, 0, would match an empty slot's key.
constexpr ULONG cache_filled = 0x01000000;

std::size_t cache_slot_of(ULONG rgb) {
    // Greys each get their own slot, while 0x0000FF and 0xFF0000 share slot 0xFF.
    return (rgb ^ (rgb >> 8) ^ (rgb >> 16)) & 0xFF;
}

} // namespace

target_colours source_colours_of(const surface_object& source, const XLATEOBJ* pxlo) noexcept {
    const xlate_object* xlate = find_xlate(pxlo);
    const palette* stated = xlate != nullptr ? xlate->source() : nullptr;
    return target_colours(format_of(source), stated != nullptr ? stated : source.colours());
}

target_colours target_colours_of(const surface_object& target, const XLATEOBJ* pxlo) noexcept {
    const palette* own = target.colours();
    if (own == nullptr) {
        const xlate_object* xlate = find_xlate(pxlo);
        own = xlate != nullptr ? xlate->dest() : nullptr;
    }
    return target_colours(format_of(target), own);
}

colour_reader::colour_reader(const target_colours& colours) noexcept : colours_(colours) {
    if (colours.format() == pixel_format::bpp1 || colours.format() == pixel_format::bpp8) {
        // Sizes must stay powers of two, as lookups mask with size minus one.
        table_size_ = colours.format() == pixel_format::bpp1 ? 2 : 256;
        for (ULONG i = 0; i < table_size_; ++i) {
            table_[i] = colours.colour_of(i);
        }
    }
}

ULONG colour_writer::operator()(ULONG rgb) const {
    rgb &= 0x00FFFFFF;
    if (!colours_.is_indexed()) {
        return colours_.nearest_index(rgb);
    }
    slot& s = cache_[cache_slot_of(rgb)];
    // A colliding colour simply replaces the slot's previous one. This writes from a const method,
    // so threads must not share a writer unlocked.
    if (s.key != (rgb | cache_filled)) {
        s.key = rgb | cache_filled;
        s.index = colours_.nearest_index(rgb);
    }
    return s.index;
}

} // namespace kt739::engine
