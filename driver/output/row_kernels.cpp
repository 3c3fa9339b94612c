// The baseline row loops, plain C++ for every processor, and the choice of a set by vector level.
#include "output/row_kernels.h"

#include "color/gray_level.h"
#include "output/halftone.h"
#include "output/vector_level.h"

namespace {

void GrayOfPixels(const BYTE* pixels, LONG count, BYTE* gray) {
    for (LONG i = 0; i < count; ++i) {
        const BYTE* p = pixels + 3 * i;
        gray[i] = BYTE(GrayOfBytes(p[0], p[1], p[2]));
    }
}

// Packs eight dot flags (0 or 1) into a byte, the first in the most significant bit.
BYTE PackEight(const BYTE* flags) {
    BYTE b = 0;
    for (int k = 0; k < 8; ++k) {
        b = BYTE(b << 1 | flags[k]);
    }
    return b;
}

// The eight limits start over with each packed byte. A gray equal to its limit still prints.
void DotsByLimits(const BYTE* gray, LONG count, const BYTE* limits, BYTE* packed) {
    BYTE flags[8];
    const LONG whole = count / 8;
    for (LONG b = 0; b < whole; ++b) {
        for (int k = 0; k < 8; ++k) {
            flags[k] = gray[8 * b + k] <= limits[k];
        }
        packed[b] = PackEight(flags);
    }
    if (count % 8 != 0) {
        for (int k = 0; k < 8; ++k) {
            // The count test comes first so that no gray past the row's end is read; the missing
            // pixels become blank bits.
            flags[k] = k < count % 8 && gray[8 * whole + k] <= limits[k];
        }
        packed[whole] = PackEight(flags);
    }
}

void DotsByRunningSum(const BYTE* gray, LONG count, BYTE raise, BYTE lower, BYTE* packed) {
    // The sum is below 255 before each pixel, so it never exceeds 509 and one subtraction is
    // enough. Unshifted grays of 128 give sums 128 (dot), 256 (blank, leaving 1), 129 (dot), 257
    // (blank, leaving 2).
    ULONG sum = 0;
    BYTE flags[8] = {};
    for (LONG i = 0; i < count; ++i) {
        const LONG g = gray[i];
        const LONG shifted = g + raise - lower;
        const LONG held = shifted < 0 ? 0 : (shifted > 255 ? 255 : shifted);
        // Black and white skip the shift: 0 adds nothing and always prints, 255 always stays blank
        // and leaves the sum as it was.
        sum += ULONG(g == 0 || g == 255 ? g : held);
        const BYTE dot = sum < 255;
        sum -= dot ? 0 : 255;
        flags[i % 8] = dot;
        if (i % 8 == 7) {
            packed[i / 8] = PackEight(flags);
        }
    }
    if (count % 8 != 0) {
        // These flags still hold dots of the previous eight pixels.
        for (LONG k = count % 8; k < 8; ++k) {
            flags[k] = 0;
        }
        packed[count / 8] = PackEight(flags);
    }
}

// With black 0xFF and white 0x00 a source byte of 0xF0 becomes 0x0F; other masks lay a column
// pattern over either colour.
void DotsOfBits(const BYTE* source, int shift, LONG count, BYTE black, BYTE white, BYTE* packed) {
    const LONG bytes = (count + 7) / 8;
    if (shift == 0) {
        for (LONG b = 0; b < bytes; ++b) {
            packed[b] = BYTE((~source[b] & black) | (source[b] & white));
        }
    } else {
        // Byte b takes bits of source bytes b and b + 1; the last one only where it has pixels.
        for (LONG b = 0; b + 1 < bytes; ++b) {
            const ULONG bits = ULONG(source[b]) << shift | ULONG(source[b + 1]) >> (8 - shift);
            packed[b] = BYTE((~bits & black) | (bits & white));
        }
        ULONG bits = ULONG(source[bytes - 1]) << shift;
        // The bytes read so far hold 8 * bytes - shift pixels. At shift 3, 12 pixels fit in the 13
        // available, while 16 need one more source byte.
        if (8 * bytes - shift < count) {
            bits |= ULONG(source[bytes]) >> (8 - shift);
        }
        packed[bytes - 1] = BYTE((~bits & black) | (bits & white));
    }
    if (count % 8 != 0) {
        // For 12 pixels the mask's low byte is 0xF0, which keeps the last four.
        packed[bytes - 1] = BYTE(packed[bytes - 1] & (0xFF00u >> (count % 8)));
    }
}

} // namespace

RowKernels RowKernelsOf(DWORD vectorLevel) {
    return vectorLevel == VECTOR_LEVEL_AVX2 ? Avx2RowKernels() : BaselineRowKernels();
}

RowKernels BaselineRowKernels() {
    // Filled by position, so the order must follow the fields of RowKernels. The AVX2 DotsOfBits
    // finishes its rows through this set.
    return RowKernels{GrayOfPixels, DotsByLimits, DotsByRunningSum, DotsOfBits, CompressRow};
}
