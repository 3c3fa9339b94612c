// Ternary raster operations: each ROP3 code as the truth table it is, applied bitwise to whole
// pixel indices, the operands each code reads, and the ROP4 halves.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "host/ddi_types.h"

namespace kt739::engine {

// Codes the engine's fast paths and its callers name.
constexpr BYTE rop3_blackness = 0x00;
constexpr BYTE rop3_dstinvert = 0x55;
constexpr BYTE rop3_patinvert = 0x5A;
constexpr BYTE rop3_srcand = 0x88;
constexpr BYTE rop3_nop = 0xAA;
constexpr BYTE rop3_srccopy = 0xCC;
constexpr BYTE rop3_srcpaint = 0xEE;
constexpr BYTE rop3_patcopy = 0xF0;
constexpr BYTE rop3_whiteness = 0xFF;

// The low byte of a ROP4 applies where the mask is 1, the high byte where it is 0.
constexpr BYTE rop4_foreground(ROP4 rop4) {
    return static_cast<BYTE>(rop4 & 0xFF);
}
constexpr BYTE rop4_background(ROP4 rop4) {
    return static_cast<BYTE>((rop4 >> 8) & 0xFF);
}

// Bit (p << 2 | s << 1 | d) of a ROP3 code is its result for pattern bit p, source bit s and
// destination bit d. Each result bit of the index is that table looked up with the operands'
// bits in the same position, so the code is the sum of the minterms it names.
constexpr ULONG rop3_apply(BYTE rop3, ULONG p, ULONG s, ULONG d) {
    ULONG result = 0;
    for (unsigned term = 0; term < 8; ++term) {
        if (((rop3 >> term) & 1u) != 0) {
            result |= ((term & 4u) != 0 ? p : ~p) & ((term & 2u) != 0 ? s : ~s) &
                      ((term & 1u) != 0 ? d : ~d);
        }
    }
    return result;
}

// An operand matters when flipping it changes some entry of the table.
constexpr bool rop3_uses_pattern(BYTE rop3) {
    return (((rop3 >> 4) ^ rop3) & 0x0F) != 0;
}
constexpr bool rop3_uses_source(BYTE rop3) {
    return (((rop3 >> 2) ^ rop3) & 0x33) != 0;
}
constexpr bool rop3_uses_dest(BYTE rop3) {
    return (((rop3 >> 1) ^ rop3) & 0x55) != 0;
}

// The code applied along rows of operands, out[i] = f(p[i], s[i], d[i]). There is one routine
// per code with the code fixed at compile time, so each loop reduces to that code's few
// operations; the table is generated from rop3_apply, not written out.
using rop3_row = void (*)(ULONG* out, const ULONG* p, const ULONG* s, const ULONG* d,
                          std::size_t count);

template <BYTE Rop3>
void rop3_fixed_row(ULONG* out, const ULONG* p, const ULONG* s, const ULONG* d, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = rop3_apply(Rop3, p[i], s[i], d[i]);
    }
}

namespace detail {
template <std::size_t... Codes>
constexpr std::array<rop3_row, 256> make_rop3_rows(std::index_sequence<Codes...>) {
    return {&rop3_fixed_row<static_cast<BYTE>(Codes)>...};
}
} // namespace detail

inline constexpr std::array<rop3_row, 256> rop3_rows =
    detail::make_rop3_rows(std::make_index_sequence<256>{});

// Sanity of the table's meaning on the codes whose formulas are well known.
static_assert(rop3_apply(rop3_srccopy, 0, 0x5A, 0xFF) == 0x5A);
static_assert(rop3_apply(rop3_patcopy, 0x3C, 0, 0xFF) == 0x3C);
static_assert(rop3_apply(rop3_dstinvert, 0, 0, 0x0F) == 0xFFFFFFF0);
static_assert(rop3_apply(rop3_srcand, 0, 0x0C, 0x0A) == 0x08);
static_assert(rop3_apply(rop3_srcpaint, 0, 0x0C, 0x0A) == 0x0E);
static_assert(rop3_apply(rop3_patinvert, 0x0C, 0, 0x0A) == 0x06);
static_assert(!rop3_uses_source(rop3_patcopy) && rop3_uses_source(rop3_srccopy));
static_assert(!rop3_uses_dest(rop3_srccopy) && rop3_uses_dest(rop3_dstinvert));
static_assert(!rop3_uses_pattern(rop3_srcand) && rop3_uses_pattern(rop3_patinvert));

} // namespace kt739::engine
