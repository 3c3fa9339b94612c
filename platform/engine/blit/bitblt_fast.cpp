// The table of fast paths of the bit-block transfer: fills and destination-only operations with
// a solid or no pattern, SRCCOPY between equal formats, between 1-bit bitmaps and from indexed
// sources, and the row path for everything else. Each draws exactly what plain_span would.
#include <algorithm>
#include <cstring>

#include "engine/blit/bitblt_job.h"

namespace kt739::engine {
namespace {

// The pattern operand of a job whose ROP3 reads no per-pixel pattern.
ULONG constant_pattern(const blit_job& job) {
    return rop3_uses_pattern(job.foreground) ? job.pattern.solid_index() : 0;
}

bool pattern_is_constant(const blit_job& job) {
    return !rop3_uses_pattern(job.foreground) || job.pattern.is_solid();
}

bool is_plain_copy(const blit_job& job) {
    return job.single_rop() && job.foreground == rop3_srccopy && job.source.has_value();
}

// Bits of 1-bit row pixels x0 .. x1 - 1 that fall in byte column b.
BYTE span_bits_in_byte(LONG b, LONG x0, LONG x1) {
    unsigned mask = 0xFF;
    if (b == (x0 >> 3)) {
        mask &= 0xFFu >> (x0 & 7);
    }
    if (b == ((x1 - 1) >> 3)) {
        mask &= 0xFF00u >> (((x1 - 1) & 7) + 1);
    }
    return static_cast<BYTE>(mask);
}

// --- A result that depends on nothing: BLACKNESS, WHITENESS, PATCOPY with a solid brush.

bool accepts_solid_fill(const blit_job& job) {
    return job.single_rop() && !rop3_uses_source(job.foreground) &&
           !rop3_uses_dest(job.foreground) && pattern_is_constant(job);
}

// Pixels of 3 or 4 bytes: the first is written, then the filled part is copied onto the rest,
// doubling each time.
void fill_wide(BYTE* row, LONG x0, LONG x1, unsigned width, ULONG value) {
    BYTE* start = row + static_cast<std::ptrdiff_t>(x0) * width;
    const std::size_t total = static_cast<std::size_t>(x1 - x0) * width;
    for (unsigned k = 0; k < width; ++k) {
        start[k] = static_cast<BYTE>(value >> (8 * k));
    }
    for (std::size_t done = width; done < total;) {
        const std::size_t n = std::min(done, total - done);
        std::memcpy(start + done, start, n);
        done += n;
    }
}

void draw_solid_fill(const blit_job& job, LONG y, LONG x0, LONG x1, bool) {
    const ULONG value = rop3_apply(job.foreground, constant_pattern(job), 0, 0) & job.index_mask();
    const pixel_format format = job.target.format();
    if (format == pixel_format::bpp24 || format == pixel_format::bpp32) {
        fill_wide(job.target.row(y), x0, x1, bytes_per_pixel(format), value);
    } else {
        fill_span(job.target.row(y), x0, x1, format, value);
    }
}

// --- A result that depends on the destination alone: DSTINVERT, PATINVERT with a solid
// brush. Per bit it is 0, 1, d or not d, so it is (d & keep) ^ flip with constant masks.

bool accepts_destination_only(const blit_job& job) {
    return job.single_rop() && !rop3_uses_source(job.foreground) &&
           rop3_uses_dest(job.foreground) && pattern_is_constant(job);
}

void draw_destination_only(const blit_job& job, LONG y, LONG x0, LONG x1, bool) {
    const ULONG p = constant_pattern(job);
    const ULONG with_zero = rop3_apply(job.foreground, p, 0, 0) & job.index_mask();
    const ULONG with_one = rop3_apply(job.foreground, p, 0, 0xFFFFFFFF) & job.index_mask();
    const ULONG keep = with_zero ^ with_one;
    const ULONG flip = with_zero;
    if (keep == job.index_mask() && flip == 0) {
        return;
    }
    BYTE* row = job.target.row(y);
    const pixel_format format = job.target.format();
    if (format == pixel_format::bpp1) {
        const BYTE keep_byte = keep != 0 ? 0xFF : 0x00;
        const BYTE flip_byte = flip != 0 ? 0xFF : 0x00;
        for (LONG b = x0 >> 3; b <= (x1 - 1) >> 3; ++b) {
            const BYTE bits = span_bits_in_byte(b, x0, x1);
            const BYTE changed = static_cast<BYTE>((row[b] & keep_byte) ^ flip_byte);
            row[b] = static_cast<BYTE>((row[b] & ~bits) | (changed & bits));
        }
        return;
    }
    const unsigned width = bytes_per_pixel(format);
    BYTE keep_bytes[4];
    BYTE flip_bytes[4];
    for (unsigned i = 0; i < width; ++i) {
        keep_bytes[i] = static_cast<BYTE>(keep >> (8 * i));
        flip_bytes[i] = static_cast<BYTE>(flip >> (8 * i));
    }
    BYTE* p_byte = row + static_cast<std::ptrdiff_t>(x0) * width;
    for (LONG x = x0; x < x1; ++x) {
        for (unsigned i = 0; i < width; ++i, ++p_byte) {
            *p_byte = static_cast<BYTE>((*p_byte & keep_bytes[i]) ^ flip_bytes[i]);
        }
    }
}

// --- SRCCOPY between 1-bit bitmaps; the translation makes it a copy, an inverted copy or a
// fill.

bool accepts_bit_copy(const blit_job& job) {
    return is_plain_copy(job) && job.target.format() == pixel_format::bpp1 &&
           job.source->view.format() == pixel_format::bpp1;
}

// Eight pixels of a 1-bit row from pixel s on, the first in the top bit. Only bytes first ..
// last are read; pixels of other bytes count as 0 (they lie outside the span being copied).
BYTE gather_bits(const BYTE* row, LONG s, LONG first, LONG last) {
    const LONG b = s >> 3;
    const unsigned shift = static_cast<unsigned>(s & 7);
    const unsigned high = b >= first && b <= last ? row[b] : 0u;
    const unsigned low = b + 1 >= first && b + 1 <= last ? row[b + 1] : 0u;
    return static_cast<BYTE>(((high << 8) | low) >> (8 - shift));
}

void draw_bit_copy(const blit_job& job, LONG y, LONG x0, LONG x1, bool right_to_left) {
    BYTE* row = job.target.row(y);
    const std::span<const ULONG> table = job.translate.table();
    if (table[0] == table[1]) {
        fill_span(row, x0, x1, pixel_format::bpp1, table[0]);
        return;
    }
    const BYTE invert = table[0] != 0 ? 0xFF : 0x00;
    const BYTE* source = job.source->row_for(y);
    const LONG dx = job.source->dx;
    const LONG first = x0 >> 3;
    const LONG last = (x1 - 1) >> 3;
    const LONG source_first = (x0 + dx) >> 3;
    const LONG source_last = (x1 - 1 + dx) >> 3;
    auto put = [&](LONG b) {
        const BYTE bits = span_bits_in_byte(b, x0, x1);
        const BYTE value =
            static_cast<BYTE>(gather_bits(source, b * 8 + dx, source_first, source_last) ^ invert);
        row[b] = static_cast<BYTE>((row[b] & ~bits) | (value & bits));
    };
    // Same bit phase: the whole bytes between the ends move as they are; memmove copes with an
    // overlap within the row, and the ends are done in the order that reads them first.
    if (invert == 0 && (dx & 7) == 0 && last - first > 1) {
        const std::size_t middle = static_cast<std::size_t>(last - first - 1);
        put(right_to_left ? last : first);
        std::memmove(row + first + 1, source + first + 1 + (dx >> 3), middle);
        put(right_to_left ? first : last);
        return;
    }
    // Shifted: the bytes between the ends take two neighbouring source bytes each, all inside
    // the span's source bytes (the second is not needed when the phase is the same).
    const unsigned shift = static_cast<unsigned>(dx & 7);
    auto put_inner = [&](LONG b) {
        const LONG s = (b * 8 + dx) >> 3;
        const unsigned low = shift != 0 ? source[s + 1] : 0u;
        row[b] = static_cast<BYTE>((((unsigned{source[s]} << 8) | low) >> (8 - shift)) ^ invert);
    };
    put(right_to_left ? last : first);
    for (LONG i = 1; i < last - first; ++i) {
        put_inner(right_to_left ? last - i : first + i);
    }
    if (last != first) {
        put(right_to_left ? first : last);
    }
}

// --- SRCCOPY between equal byte formats with indices kept: each row span moves as bytes.

bool accepts_same_format_copy(const blit_job& job) {
    return is_plain_copy(job) && job.target.format() != pixel_format::bpp1 &&
           job.source->view.format() == job.target.format() && job.translate.is_identity();
}

void draw_same_format_copy(const blit_job& job, LONG y, LONG x0, LONG x1, bool) {
    const unsigned width = bytes_per_pixel(job.target.format());
    BYTE* to = job.target.row(y) + static_cast<std::ptrdiff_t>(x0) * width;
    const BYTE* from =
        job.source->row_for(y) + static_cast<std::ptrdiff_t>(x0 + job.source->dx) * width;
    std::memmove(to, from, static_cast<std::size_t>(x1 - x0) * width);
}

// --- SRCCOPY from a 1- or 8-bit source into a byte format, through the translation table.

bool accepts_indexed_copy(const blit_job& job) {
    const pixel_format from = job.source ? job.source->view.format() : pixel_format::bpp1;
    return is_plain_copy(job) && job.target.format() != pixel_format::bpp1 &&
           (from == pixel_format::bpp1 || from == pixel_format::bpp8);
}

template <pixel_format From, unsigned Width>
void copy_indexed(const blit_job& job, LONG y, LONG x0, LONG x1, bool right_to_left) {
    const std::span<const ULONG> table = job.translate.table();
    BYTE* row = job.target.row(y);
    const BYTE* source = job.source->row_for(y);
    const LONG dx = job.source->dx;
    for (LONG i = 0; i < x1 - x0; ++i) {
        const LONG x = right_to_left ? x1 - 1 - i : x0 + i;
        const LONG s = x + dx;
        ULONG index;
        if constexpr (From == pixel_format::bpp1) {
            index = table[(source[s >> 3] >> (7 - (s & 7))) & 1u];
        } else {
            index = table[source[s]];
        }
        BYTE* p = row + static_cast<std::ptrdiff_t>(x) * Width;
        for (unsigned k = 0; k < Width; ++k) {
            p[k] = static_cast<BYTE>(index >> (8 * k));
        }
    }
}

// A 1-bit source from the left, four pixels at a time once its pixels start a half byte: each
// half byte's four target pixels copied from the sixteen patterns of the two translated indices,
// made for the span on the stack.
template <unsigned Width> void copy_bits_by_halves(const blit_job& job, LONG y, LONG x0, LONG x1) {
    const std::span<const ULONG> table = job.translate.table();
    BYTE pixels[2][Width];
    for (unsigned bit = 0; bit < 2; ++bit) {
        for (unsigned k = 0; k < Width; ++k) {
            pixels[bit][k] = static_cast<BYTE>(table[bit] >> (8 * k));
        }
    }
    BYTE patterns[16][4 * Width];
    for (unsigned half = 0; half < 16; ++half) {
        for (unsigned k = 0; k < 4; ++k) {
            std::memcpy(&patterns[half][k * Width], pixels[(half >> (3 - k)) & 1u], Width);
        }
    }
    const BYTE* source = job.source->row_for(y);
    LONG s = x0 + job.source->dx;
    BYTE* out = job.target.row(y) + static_cast<std::ptrdiff_t>(x0) * Width;
    LONG n = x1 - x0;
    const auto one = [&] {
        std::memcpy(out, pixels[(source[s >> 3] >> (7 - (s & 7))) & 1u], Width);
        out += Width;
        ++s;
        --n;
    };
    while (n > 0 && (s & 3) != 0) {
        one();
    }
    for (; n >= 4; n -= 4, s += 4, out += 4 * Width) {
        std::memcpy(out, patterns[(source[s >> 3] >> (4 - (s & 4))) & 0xFu], 4 * Width);
    }
    while (n > 0) {
        one();
    }
}

template <pixel_format From>
void copy_indexed_to(const blit_job& job, LONG y, LONG x0, LONG x1, bool right_to_left) {
    const bool halves = From == pixel_format::bpp1 && !right_to_left;
    switch (job.target.format()) {
    case pixel_format::bpp8:
        halves ? copy_bits_by_halves<1>(job, y, x0, x1)
               : copy_indexed<From, 1>(job, y, x0, x1, right_to_left);
        return;
    case pixel_format::bpp24:
        halves ? copy_bits_by_halves<3>(job, y, x0, x1)
               : copy_indexed<From, 3>(job, y, x0, x1, right_to_left);
        return;
    case pixel_format::bpp32:
        halves ? copy_bits_by_halves<4>(job, y, x0, x1)
               : copy_indexed<From, 4>(job, y, x0, x1, right_to_left);
        return;
    case pixel_format::bpp1:
        return;
    }
}

void draw_indexed_copy(const blit_job& job, LONG y, LONG x0, LONG x1, bool right_to_left) {
    if (job.source->view.format() == pixel_format::bpp1) {
        copy_indexed_to<pixel_format::bpp1>(job, y, x0, x1, right_to_left);
    } else {
        copy_indexed_to<pixel_format::bpp8>(job, y, x0, x1, right_to_left);
    }
}

bool accepts_anything(const blit_job&) {
    return true;
}

// Tried in this order; the fills come first because they read nothing, and the row path takes
// whatever no other entry does.
constexpr fast_path table[] = {
    {"solid fill", accepts_solid_fill, draw_solid_fill},
    {"destination only", accepts_destination_only, draw_destination_only},
    {"1-bit copy", accepts_bit_copy, draw_bit_copy},
    {"same-format copy", accepts_same_format_copy, draw_same_format_copy},
    {"indexed copy", accepts_indexed_copy, draw_indexed_copy},
    {"rows", accepts_anything, rows_span},
};

} // namespace

std::span<const fast_path> fast_paths() {
    return table;
}

} // namespace kt739::engine
