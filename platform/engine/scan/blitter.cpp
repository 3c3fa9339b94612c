// The blitter's plain rectangles and masks: rows of spans, and runs of ink.
#include "engine/scan/blitter.h"

namespace kt739::engine {
namespace {

// Breaks rectangles and one-bit masks into horizontal spans and passes each to blit_h, so a
// derived blitter needs to supply only that method. Mask columns are counted from the mask's left
// edge in 64 bits and turned back into surface positions for each run.
bool ink_at(const BYTE* row, std::int64_t c) {
    return (row[c >> 3] & (0x80u >> (c & 7))) != 0;
}

} // namespace

void blitter::blit_rect(const RECTL& r) {
    for (LONG y = r.top; y < r.bottom; ++y) {
        blit_h(y, r.left, r.right);
    }
}

void blitter::blit_mask(const bit_mask& mask, const RECTL& r) {
    const std::int64_t first = r.left - mask.left;
    const std::int64_t end = r.right - mask.left;
    for (LONG y = r.top; y < r.bottom; ++y) {
        const BYTE* row = mask.bits + static_cast<std::size_t>(y - mask.top) * mask.row_bytes;
        std::int64_t c = first;
        while (c < end) {
            // Only at a byte boundary does a zero byte mean eight blank columns ahead;
            // overshooting end just stops the loop.
            if ((c & 7) == 0 && row[c >> 3] == 0) {
                c += 8;
            } else if (!ink_at(row, c)) {
                ++c;
            } else {
                const std::int64_t start = c;
                while (c < end && ink_at(row, c)) {
                    ++c;
                }
                blit_h(y, static_cast<LONG>(mask.left + start), static_cast<LONG>(mask.left + c));
            }
        }
    }
}

} // namespace kt739::engine
