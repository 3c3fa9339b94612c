// Pixel reads, writes and span fills for each pixel format.
#include "engine/pixel_access.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace kt739::engine {

// Turns pixel positions into byte and bit positions within a row, and reads, writes or fills
// colour indices there. Single pixels switch on the format directly, while fill_span hands 1-bit
// spans to fill_bits and 24- and 32-bit spans to fill_bytes, and sets 8-bit spans with one memset.
// bitmap_view::of checks a surface record before a view exists, and fill then walks the rows of a
// clipped rectangle through fill_span. The row functions check no bounds, so their callers must
// keep x inside the row.
ULONG read_index(const BYTE* row, LONG x, pixel_format format) {
    switch (format) {
    case pixel_format::bpp1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case pixel_format::bpp8:
        return row[x];
    case pixel_format::bpp24: {
        const BYTE* p = row + static_cast<std::ptrdiff_t>(x) * 3;
        return p[0] | (ULONG{p[1]} << 8) | (ULONG{p[2]} << 16);
    }
    case pixel_format::bpp32: {
        const BYTE* p = row + static_cast<std::ptrdiff_t>(x) * 4;
        return p[0] | (ULONG{p[1]} << 8) | (ULONG{p[2]} << 16) | (ULONG{p[3]} << 24);
    }
    }
    return 0;
}

void write_index(BYTE* row, LONG x, pixel_format format, ULONG index) {
    switch (format) {
    case pixel_format::bpp1: {
        // The shift picks the pixel's bit from the left, so x = 10 gives 0x20 in byte 1; the other
        // seven pixels of the byte are kept.
        const BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
        BYTE& b = row[x >> 3];
        b = static_cast<BYTE>((index & 1u) != 0 ? b | bit : b & ~bit);
        return;
    }
    case pixel_format::bpp8:
        row[x] = static_cast<BYTE>(index);
        return;
    case pixel_format::bpp24:
    case pixel_format::bpp32: {
        // Writing exactly three bytes at 24 bits leaves the next pixel alone, which a four-byte
        // store would overwrite.
        const int bytes = format == pixel_format::bpp24 ? 3 : 4;
        BYTE* p = row + static_cast<std::ptrdiff_t>(x) * bytes;
        for (int i = 0; i < bytes; ++i) {
            p[i] = static_cast<BYTE>(index >> (8 * i));
        }
        return;
    }
    }
}

namespace {

// Bits of pixels x0 .. x1 - 1 within a 1-bit row, whole bytes set with memset.
void fill_bits(BYTE* row, LONG x0, LONG x1, bool set) {
    const LONG first = x0 >> 3;
    const LONG last = (x1 - 1) >> 3;
    // head keeps the bits from x0 rightwards and tail those up to x1 - 1. For x0 = 3 and x1 = 6
    // they are 0x1F and 0xFC, and since both lie in one byte their AND, 0x1C, marks pixels 3 to 5.
    const BYTE head = static_cast<BYTE>(0xFFu >> (x0 & 7));
    const BYTE tail = static_cast<BYTE>(0xFF00u >> (((x1 - 1) & 7) + 1));
    auto put = [&](LONG column, BYTE mask) {
        row[column] = static_cast<BYTE>(set ? row[column] | mask : row[column] & ~mask);
    };
    if (first == last) {
        put(first, static_cast<BYTE>(head & tail));
        return;
    }
    put(first, head);
    if (last - first > 1) {
        std::memset(row + first + 1, set ? 0xFF : 0x00, static_cast<std::size_t>(last - first - 1));
    }
    put(last, tail);
}

void fill_bytes(BYTE* row, LONG x0, LONG x1, int bytes, ULONG index) {
    BYTE pattern[4];
    bool uniform = true;
    for (int i = 0; i < bytes; ++i) {
        pattern[i] = static_cast<BYTE>(index >> (8 * i));
        uniform = uniform && pattern[i] == pattern[0];
    }
    BYTE* p = row + static_cast<std::ptrdiff_t>(x0) * bytes;
    // White and black, the usual fills, have every byte alike.
    if (uniform) {
        std::memset(p, pattern[0],
                    static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(bytes));
        return;
    }
    for (LONG x = x0; x < x1; ++x, p += bytes) {
        std::memcpy(p, pattern, static_cast<std::size_t>(bytes));
    }
}

} // namespace

void fill_span(BYTE* row, LONG x0, LONG x1, pixel_format format, ULONG index) {
    switch (format) {
    case pixel_format::bpp1:
        fill_bits(row, x0, x1, (index & 1u) != 0);
        return;
    case pixel_format::bpp8:
        std::memset(row + x0, static_cast<BYTE>(index), static_cast<std::size_t>(x1 - x0));
        return;
    case pixel_format::bpp24:
        fill_bytes(row, x0, x1, 3, index);
        return;
    case pixel_format::bpp32:
        fill_bytes(row, x0, x1, 4, index);
        return;
    }
}

std::optional<bitmap_view> bitmap_view::of(const SURFOBJ& so) {
    const std::optional<pixel_format> format = pixel_format_of(so.iBitmapFormat);
    if (!format || so.pvScan0 == nullptr || so.sizlBitmap.cx <= 0 || so.sizlBitmap.cy <= 0) {
        return std::nullopt;
    }
    // The magnitude is taken because bottom-up bitmaps have a negative lDelta, and in 64 bits so
    // that negating the lowest LONG cannot overflow.
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(std::llabs(so.lDelta));
    if (row_bytes < min_row_bytes(*format, so.sizlBitmap.cx)) {
        return std::nullopt;
    }
    return bitmap_view(static_cast<BYTE*>(so.pvScan0), so.lDelta, so.sizlBitmap, *format);
}

namespace {

// The byte every byte of a fill with this index holds, when they are all alike.
std::optional<BYTE> uniform_fill_byte(pixel_format format, ULONG index) {
    switch (format) {
    case pixel_format::bpp1:
        return static_cast<BYTE>((index & 1u) != 0 ? 0xFF : 0x00);
    case pixel_format::bpp8:
        return static_cast<BYTE>(index);
    case pixel_format::bpp24:
    case pixel_format::bpp32: {
        const ULONG mask = format == pixel_format::bpp24 ? 0xFFFFFFu : 0xFFFFFFFFu;
        const ULONG repeated = (index & 0xFFu) * 0x01010101u;
        if ((index & mask) != (repeated & mask)) {
            return std::nullopt;
        }
        return static_cast<BYTE>(index);
    }
    }
    return std::nullopt;
}

} // namespace

void bitmap_view::fill(const surface_rect& rect, ULONG index) const {
    // A rectangle clipped to another surface's size is refused rather than written past.
    if (rect.right() > size_.cx || rect.bottom() > size_.cy) {
        return;
    }
    // Whole rows that lie end to end, without padding or bits past the last pixel, filled with
    // one byte value, are one block: a single fill of it runs at the memory's pace, where a fill
    // per row of a large bitmap takes half as long again.
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(std::llabs(delta_));
    const std::optional<BYTE> byte = uniform_fill_byte(format_, index);
    if (byte && rect.left() == 0 && rect.right() == size_.cx &&
        row_bytes * 8 == static_cast<std::uint64_t>(size_.cx) * bits_per_pixel(format_)) {
        BYTE* first = row(delta_ > 0 ? rect.top() : rect.bottom() - 1);
        std::memset(first, *byte,
                    static_cast<std::size_t>(row_bytes) * (rect.bottom() - rect.top()));
        return;
    }
    for (LONG y = rect.top(); y < rect.bottom(); ++y) {
        fill_span(row(y), rect.left(), rect.right(), format_, index);
    }
}

} // namespace kt739::engine
