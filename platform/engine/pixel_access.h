// Reading and writing pixels of 1-, 8-, 24- and 32-bit bitmaps through pvScan0 and lDelta, and
// the rectangle type that guarantees it lies inside the bitmap it is used on.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/palette.h"
#include "engine/rect_util.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// The pixel layouts the engine draws into. A pixel is its colour index: 1 bit (the first pixel
// is the most significant bit of its byte), one byte, or 3 or 4 bytes little-endian.
enum class pixel_format : std::uint8_t { bpp1, bpp8, bpp24, bpp32 };

constexpr std::optional<pixel_format> pixel_format_of(ULONG bmf) {
    switch (bmf) {
    case BMF_1BPP:
        return pixel_format::bpp1;
    case BMF_8BPP:
        return pixel_format::bpp8;
    case BMF_24BPP:
        return pixel_format::bpp24;
    case BMF_32BPP:
        return pixel_format::bpp32;
    default:
        return std::nullopt;
    }
}

constexpr ULONG bmf_of(pixel_format format) {
    constexpr ULONG formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};
    return formats[static_cast<int>(format)];
}

constexpr unsigned bits_per_pixel(pixel_format format) {
    constexpr unsigned bits[] = {1, 8, 24, 32};
    return bits[static_cast<int>(format)];
}

// Bytes a pixel of the formats whose pixels are whole bytes; 0 for one bit a pixel.
constexpr unsigned bytes_per_pixel(pixel_format format) {
    return bits_per_pixel(format) / 8;
}

// Bytes a row of width pixels needs at least (width is not negative).
constexpr std::uint64_t min_row_bytes(pixel_format format, LONG width) {
    return (static_cast<std::uint64_t>(width) * bits_per_pixel(format) + 7) / 8;
}

// A rectangle that is ordered, not empty and inside a surface of the size it was clipped to.
// Only clip() makes one, so code holding it needs no further bounds checks on that surface.
class surface_rect {
  public:
    // The part of r inside a surface of that size; nothing when that part is empty (r outside
    // the surface, empty or inverted).
    static constexpr std::optional<surface_rect> clip(const RECTL& r, const SIZEL& size) {
        const RECTL inside = intersect(r, surface_bounds(size));
        if (is_empty(inside)) {
            return std::nullopt;
        }
        return surface_rect(inside);
    }

    constexpr LONG left() const { return r_.left; }
    constexpr LONG top() const { return r_.top; }
    constexpr LONG right() const { return r_.right; }
    constexpr LONG bottom() const { return r_.bottom; }
    constexpr LONG width() const { return r_.right - r_.left; }
    constexpr LONG height() const { return r_.bottom - r_.top; }
    constexpr const RECTL& rectl() const { return r_; }

  private:
    explicit constexpr surface_rect(const RECTL& r) : r_(r) {}
    RECTL r_;
};

// The pixel at x of a row (x inside the row).
ULONG read_index(const BYTE* row, LONG x, pixel_format format);
void write_index(BYTE* row, LONG x, pixel_format format, ULONG index);
// Sets pixels x0 .. x1 - 1 of a row (0 <= x0 < x1, inside the row) to one index.
void fill_span(BYTE* row, LONG x0, LONG x1, pixel_format format, ULONG index);

// The pixels of a bitmap as its SURFOBJ describes them: row y starts at pvScan0 + y * lDelta,
// so a bottom-up bitmap (negative lDelta) is addressed exactly like a top-down one.
class bitmap_view {
  public:
    // Nothing when the record has no bits, a format other than 1, 8, 24 or 32 bits, a size that
    // is not positive, or rows shorter than its width needs. Call it only on records the engine
    // made (see view_of_surface), since the bits themselves cannot be checked.
    static std::optional<bitmap_view> of(const SURFOBJ& so);

    pixel_format format() const { return format_; }
    SIZEL size() const { return size_; }
    LONG width() const { return size_.cx; }
    LONG height() const { return size_.cy; }
    LONG delta() const { return delta_; }
    RECTL bounds() const { return surface_bounds(size_); }

    // Row y, 0 <= y < height().
    BYTE* row(LONG y) const { return scan0_ + static_cast<std::ptrdiff_t>(y) * delta_; }
    // Pixel (x, y), inside the bitmap.
    ULONG pixel(LONG x, LONG y) const { return read_index(row(y), x, format_); }
    void set_pixel(LONG x, LONG y, ULONG index) const { write_index(row(y), x, format_, index); }
    bool contains(LONG x, LONG y) const { return engine::contains(bounds(), x, y); }

    std::optional<surface_rect> clip(const RECTL& r) const { return surface_rect::clip(r, size_); }

    // Every pixel of the rectangle set to one index: 1 bit, one byte, or the low 3 or 4 bytes of
    // the index little-endian.
    void fill(const surface_rect& rect, ULONG index) const;

    // Colours as RGB 0x00BBGGRR through the palette that gives the indices their meaning.
    ULONG colour(LONG x, LONG y, const palette& pal) const { return pal.colour_of(pixel(x, y)); }
    void set_colour(LONG x, LONG y, const palette& pal, ULONG rgb) const {
        set_pixel(x, y, pal.index_of(rgb));
    }

  private:
    bitmap_view(BYTE* scan0, LONG delta, SIZEL size, pixel_format format)
        : scan0_(scan0), delta_(delta), size_(size), format_(format) {}

    BYTE* scan0_;
    LONG delta_;
    SIZEL size_;
    pixel_format format_;
};

// Largest index a pixel of the format holds.
constexpr ULONG index_mask(pixel_format format) {
    constexpr ULONG masks[] = {0x1, 0xFF, 0xFFFFFF, 0xFFFFFFFF};
    return masks[static_cast<int>(format)];
}

} // namespace kt739::engine
