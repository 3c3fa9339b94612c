// Reading source pixels as adjusted colours or gray levels, a row at a time.
#include "engine/stretch/stretch_source.h"

#include "engine/stretch/halftone_pattern.h"
#include "engine/surface_object.h"
#include "engine/xlate_object.h"

namespace kt739::engine {

// Turns source pixels into adjusted colour or gray bytes for averaging, and decides which palettes
// give the indices of source and target their meaning. meanings_of yields a pair whose source half
// suits the constructor here. The constructor chooses a layout once from the format and palette
// mode, and read_row then branches on the gray flag and that layout per row, not per pixel. In
// each layout the colour adjustment comes before the reduction to gray, so gray levels reflect the
// adjusted colour.
source_levels::source_levels(const bitmap_view& view, const target_colours& meaning,
                             const colour_adjustment& adjust, bool gray)
    : view_(view), meaning_(meaning), adjust_(adjust), gray_(gray) {
    const pixel_format format = view.format();
    if (format == pixel_format::bpp1 || format == pixel_format::bpp8) {
        layout_ = layout::table;
        const ULONG count = format == pixel_format::bpp1 ? 2 : 256;
        for (ULONG i = 0; i < count; ++i) {
            // Adjusting up front means at most 256 adjustments for the whole bitmap; reading a
            // pixel is then one lookup.
            const ULONG rgb = adjusted(i);
            colours_[i] = rgb;
            grays_[i] = gray_of(red_of(rgb), green_of(rgb), blue_of(rgb));
        }
        return;
    }
    // Without a palette the bytes are taken as red first. A palette in a mode other than the two
    // tested leaves layout_ at its initial value, palette, which resolves the colour pixel by
    // pixel.
    const palette* pal = meaning.colours();
    if (pal == nullptr || pal->mode() == PAL_RGB) {
        layout_ = layout::red_first;
    } else if (pal->mode() == PAL_BGR) {
        layout_ = layout::blue_first;
    }
}

namespace {

// Writes level(x) for x0 .. x1 - 1: one gray byte, or the colour's red, green and blue bytes.
template <bool Gray, class Level> void emit_row(LONG x0, LONG x1, BYTE* out, Level level) {
    // Output starts at out for pixel x0, not at an offset of x0, and advances one byte per pixel
    // for gray or three for colour.
    for (LONG x = x0; x < x1; ++x) {
        const ULONG value = level(x);
        if constexpr (Gray) {
            *out++ = static_cast<BYTE>(value);
        } else {
            *out++ = static_cast<BYTE>(red_of(value));
            *out++ = static_cast<BYTE>(green_of(value));
            *out++ = static_cast<BYTE>(blue_of(value));
        }
    }
}

} // namespace

template <bool Gray> void source_levels::read_row_as(LONG y, LONG x0, LONG x1, BYTE* out) const {
    const BYTE* row = view_.row(y);
    const pixel_format format = view_.format();
    switch (layout_) {
    case layout::table: {
        const ULONG* table = Gray ? grays_.data() : colours_.data();
        if (format == pixel_format::bpp8) {
            emit_row<Gray>(x0, x1, out, [&](LONG x) { return table[row[x]]; });
        } else {
            // The leftmost pixel is the highest bit of its byte. For x = 10 the byte is row[1] and
            // the shift is 7 - 2 = 5.
            emit_row<Gray>(x0, x1, out,
                           [&](LONG x) { return table[(row[x >> 3] >> (7 - (x & 7))) & 1u]; });
        }
        return;
    }
    case layout::red_first:
    case layout::blue_first: {
        const std::ptrdiff_t step = format == pixel_format::bpp32 ? 4 : 3;
        // Green is the middle byte in both orders, so red and blue just swap ends: red at 0 puts
        // blue at 2, and red at 2 puts blue at 0.
        const int red = layout_ == layout::red_first ? 0 : 2;
        emit_row<Gray>(x0, x1, out, [&](LONG x) {
            const BYTE* p = row + x * step;
            const ULONG r = adjust_.red(p[red]);
            const ULONG g = adjust_.green(p[1]);
            const ULONG b = adjust_.blue(p[2 - red]);
            return Gray ? gray_of(r, g, b) : make_rgb(r, g, b);
        });
        return;
    }
    case layout::palette:
        emit_row<Gray>(x0, x1, out, [&](LONG x) {
            const ULONG rgb = adjusted(read_index(row, x, format));
            return Gray ? gray_of(red_of(rgb), green_of(rgb), blue_of(rgb)) : rgb;
        });
        return;
    }
}

void source_levels::read_row(LONG y, LONG x0, LONG x1, BYTE* out) const {
    // Turns the run-time flag into a template argument, which keeps the gray test out of the pixel
    // loops.
    if (gray_) {
        read_row_as<true>(y, x0, x1, out);
    } else {
        read_row_as<false>(y, x0, x1, out);
    }
}

namespace {

pixel_format format_of(const surface_object& surface) {
    // A bitmap format with no matching pixel_format is handled as 8 bits per pixel.
    return pixel_format_of(surface.so.iBitmapFormat).value_or(pixel_format::bpp8);
}

bool direct_colour(pixel_format format) {
    return format == pixel_format::bpp24 || format == pixel_format::bpp32;
}

} // namespace

colour_meanings meanings_of(const surface_object& source, const surface_object& target,
                            const XLATEOBJ* pxlo) {
    const pixel_format from = format_of(source);
    const pixel_format to = format_of(target);
    const target_colours target_own(to, target.colours());
    // A translation counts only if it names a source palette. If it lacks a target palette, the
    // target's own colours fill that half.
    if (const xlate_object* xlate = find_xlate(pxlo); xlate != nullptr && xlate->source()) {
        return {target_colours(from, xlate->source()),
                xlate->dest() != nullptr ? target_colours(to, xlate->dest()) : target_own};
    }
    if (from == to || (direct_colour(from) && direct_colour(to))) {
        return {target_colours(from, target_own.colours()), target_own};
    }
    return {target_colours(from, source.colours()), target_own};
}

} // namespace kt739::engine
