// The brush blitter: a mix applied to spans of 1-bit pixels a byte at a time and to wider pixels
// one at a time, with a constant fill when the result does not depend on the destination.
#include "engine/scan/brush_fill.h"

#include <algorithm>

namespace kt739::engine {
namespace {

// The bits of byte column c of a 1-bit row that pixels x0 .. x1 - 1 cover.
BYTE column_mask(LONG c, LONG x0, LONG x1) {
    // Both ends are clamped to the byte, so middle bytes give 0xFF. For c = 1, x0 = 10 and x1 =
    // 14, first is 2 and end is 6, and 0x3F & 0x3FC leaves 0x3C.
    const LONG first = std::max<LONG>(x0 - c * 8, 0);
    const LONG end = std::min<LONG>(x1 - c * 8, 8);
    return static_cast<BYTE>((0xFFu >> first) & (0xFFu << (8 - end)));
}

BYTE merge(BYTE old, BYTE result, BYTE covered) {
    return static_cast<BYTE>((result & covered) | (old & ~covered));
}

} // namespace

std::optional<mix_rop2s> mix_rop2s::of(MIX mix) {
    const ULONG foreground = foreground_rop2(mix);
    if (!valid_rop2(foreground)) {
        return std::nullopt;
    }
    const ULONG background = background_rop2(mix);
    // A mix of 0x000D has background byte 0, which is no ROP2, so both become R2_COPYPEN.
    return mix_rop2s{foreground, valid_rop2(background) ? background : foreground};
}

brush_filler::brush_filler(const bitmap_view& view, const brush_pattern& pattern, mix_rop2s rop2s)
    : view_(view), pattern_(pattern), rop2s_(rop2s), index_mask_(index_mask(view.format())) {
    // The scratch rows are as wide as the view, so a span inside it fits without allocating while
    // drawing; solid brushes do not use them.
    if (pattern.valid() && !pattern.is_solid()) {
        indices_.resize(static_cast<std::size_t>(view.width()));
        mask_.resize(static_cast<std::size_t>(view.width()));
    }
}

void brush_filler::span(LONG y, LONG x0, LONG x1) {
    // Without a mask there are no background pixels, so a foreground R2_NOP alone is enough to
    // leave the row untouched.
    if (rop2s_.is_nop() || (rop2s_.foreground == R2_NOP && !pattern_.has_mask())) {
        return;
    }
    BYTE* row = view_.row(y);
    // An invalid pattern reaches here only under a mix that never reads the brush.
    if (!pattern_.valid() || pattern_.is_solid()) {
        solid_span(row, x0, x1);
    } else {
        pattern_span(row, y, x0, x1);
    }
}

void brush_filler::solid_span(BYTE* row, LONG x0, LONG x1) {
    const ULONG rop = rop2s_.foreground;
    const ULONG pen = pattern_.solid_index();
    const pixel_format format = view_.format();
    if (!rop2_reads_dest(rop)) {
        // The result is the same for either destination bit, so 0 stands in for it. The mask drops
        // high bits that inversion sets: R2_NOTCOPYPEN with pen 0x0F at 8 bits gives 0xFFFFFFF0,
        // cut to 0xF0.
        fill_span(row, x0, x1, format, apply_rop2(rop, pen, 0) & index_mask_);
        return;
    }
    switch (format) {
    case pixel_format::bpp1: {
        // The pen bit is spread over the whole byte so one apply_rop2 combines eight pixels; merge
        // then restores those outside the span.
        const ULONG pen_bits = (pen & 1u) != 0 ? 0xFFu : 0u;
        for (LONG c = x0 >> 3; c <= (x1 - 1) >> 3; ++c) {
            row[c] = merge(row[c], static_cast<BYTE>(apply_rop2(rop, pen_bits, row[c])),
                           column_mask(c, x0, x1));
        }
        return;
    }
    case pixel_format::bpp8:
        for (LONG x = x0; x < x1; ++x) {
            row[x] = static_cast<BYTE>(apply_rop2(rop, pen, row[x]));
        }
        return;
    default:
        for (LONG x = x0; x < x1; ++x) {
            write_index(row, x, format,
                        apply_rop2(rop, pen, read_index(row, x, format)) & index_mask_);
        }
        return;
    }
}

void brush_filler::pattern_span(BYTE* row, LONG y, LONG x0, LONG x1) {
    const auto n = static_cast<std::size_t>(x1 - x0);
    pattern_.fill_row(y, x0, std::span<ULONG>(indices_.data(), n));
    pattern_.fill_mask_row(y, x0, std::span<BYTE>(mask_.data(), n));
    const pixel_format format = view_.format();
    if (format == pixel_format::bpp1) {
        pattern_bits(row, x0, x1);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const ULONG rop = mask_[i] != 0 ? rop2s_.foreground : rop2s_.background;
        if (rop == R2_NOP) {
            continue;
        }
        const LONG x = x0 + static_cast<LONG>(i);
        const ULONG dest = rop2_reads_dest(rop) ? read_index(row, x, format) : 0;
        write_index(row, x, format, apply_rop2(rop, indices_[i], dest) & index_mask_);
    }
}

void brush_filler::pattern_bits(BYTE* row, LONG x0, LONG x1) {
    for (LONG c = x0 >> 3; c <= (x1 - 1) >> 3; ++c) {
        ULONG pen = 0;
        ULONG foreground = 0;
        // For x0 = 5 and x1 = 12, column 0 gathers pixels 5 to 7 and column 1 pixels 8 to 11,
        // while i keeps counting from x0 as the scratch rows do.
        for (LONG x = std::max(x0, c * 8); x < std::min(x1, c * 8 + 8); ++x) {
            const ULONG bit = 0x80u >> (x & 7);
            const auto i = static_cast<std::size_t>(x - x0);
            pen |= (indices_[i] & 1u) != 0 ? bit : 0;
            foreground |= mask_[i] != 0 ? bit : 0;
        }
        const BYTE old = row[c];
        // Both ROP2s run on the whole byte and foreground picks between them bit by bit. Bits
        // outside the span take the background result here, but merge puts the old ones back.
        const ULONG result = (apply_rop2(rop2s_.foreground, pen, old) & foreground) |
                             (apply_rop2(rop2s_.background, pen, old) & ~foreground);
        row[c] = merge(old, static_cast<BYTE>(result), column_mask(c, x0, x1));
    }
}

} // namespace kt739::engine
