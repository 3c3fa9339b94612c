// Binary raster operations (ROP2) and mixes: the sixteen ways a pen or brush pixel combines
// with the destination, applied bitwise to index bits (1 and 8 bits per pixel) or colour bytes
// (24 bits per pixel, whose index is its bytes).
#pragma once

#include "host/ddi_types.h"

namespace kt739::engine {

// ROP2 codes as a mix's bytes carry them.
constexpr ULONG R2_BLACK = 1;
constexpr ULONG R2_NOTMERGEPEN = 2;
constexpr ULONG R2_MASKNOTPEN = 3;
constexpr ULONG R2_NOTCOPYPEN = 4;
constexpr ULONG R2_MASKPENNOT = 5;
constexpr ULONG R2_NOT = 6;
constexpr ULONG R2_XORPEN = 7;
constexpr ULONG R2_NOTMASKPEN = 8;
constexpr ULONG R2_MASKPEN = 9;
constexpr ULONG R2_NOTXORPEN = 10;
constexpr ULONG R2_NOP = 11;
constexpr ULONG R2_MERGENOTPEN = 12;
constexpr ULONG R2_COPYPEN = 13;
constexpr ULONG R2_MERGEPENNOT = 14;
constexpr ULONG R2_MERGEPEN = 15;
constexpr ULONG R2_WHITE = 16;

constexpr bool valid_rop2(ULONG rop2) {
    return rop2 >= R2_BLACK && rop2 <= R2_WHITE;
}

// A mix holds the foreground ROP2 in its low byte and the background ROP2 (used where a brush
// with a mask is background) in the next.
constexpr ULONG foreground_rop2(MIX mix) {
    return mix & 0xFF;
}
constexpr ULONG background_rop2(MIX mix) {
    return (mix >> 8) & 0xFF;
}

// The truth table of a ROP2 is its code minus one: bit (2 * pen + dest) of it is the result for
// that pen bit and destination bit. R2_COPYPEN (13) is 1100b, the pen; R2_NOP (11) is 1010b.
constexpr ULONG rop2_table(ULONG rop2) {
    return (rop2 - 1) & 0xF;
}

// The ROP2 applied to every bit of pen and dest; callers mask the result to their pixel.
constexpr ULONG apply_rop2(ULONG rop2, ULONG pen, ULONG dest) {
    const ULONG t = rop2_table(rop2);
    ULONG result = 0;
    if ((t & 1) != 0) {
        result |= ~pen & ~dest;
    }
    if ((t & 2) != 0) {
        result |= ~pen & dest;
    }
    if ((t & 4) != 0) {
        result |= pen & ~dest;
    }
    if ((t & 8) != 0) {
        result |= pen & dest;
    }
    return result;
}

// Whether the result depends on the destination or on the pen at all.
constexpr bool rop2_reads_dest(ULONG rop2) {
    const ULONG t = rop2_table(rop2);
    return ((t >> 1) & 0x5) != (t & 0x5);
}
constexpr bool rop2_reads_pen(ULONG rop2) {
    const ULONG t = rop2_table(rop2);
    return ((t >> 2) & 0x3) != (t & 0x3);
}

static_assert(apply_rop2(R2_COPYPEN, 0xA5, 0x0F) == 0xA5);
static_assert((apply_rop2(R2_NOP, 0xA5, 0x0F) & 0xFF) == 0x0F);
static_assert((apply_rop2(R2_XORPEN, 0xA5, 0x0F) & 0xFF) == 0xAA);
static_assert((apply_rop2(R2_MASKPENNOT, 0xA5, 0x0F) & 0xFF) == 0xA0);
static_assert(!rop2_reads_dest(R2_COPYPEN) && rop2_reads_dest(R2_NOT));
static_assert(!rop2_reads_pen(R2_NOT) && rop2_reads_pen(R2_NOTCOPYPEN));

} // namespace kt739::engine
