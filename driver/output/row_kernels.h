// The encoder's row loops over gray bytes, one set for each vector level.
#pragma once

#include "host/win32_types.h"

// Every loop handles exactly count pixels (or length bytes) and writes nothing past its output:
// a packed row of (count + 7) / 8 bytes, the first pixel in the most significant bit and the
// bits after the last pixel clear.
struct RowKernels {
    // Gray bytes of 24-bit pixels, bytes 0, 1 and 2 weighted 5, 9 and 2 sixteenths.
    void (*GrayOfPixels)(const BYTE* pixels, LONG count, BYTE* gray);
    // A dot wherever gray[i] <= limits[i % 8].
    void (*DotsByLimits)(const BYTE* gray, LONG count, const BYTE* limits, BYTE* packed);
    // The running sum of the row from 0: grays other than 0 and 255 are raised by raise and
    // lowered by lower, limited to 0..255; a pixel that brings the sum to 255 or more takes 255
    // off and stays blank, the others are dots.
    void (*DotsByRunningSum)(const BYTE* gray, LONG count, BYTE raise, BYTE lower, BYTE* packed);
    // One-bit pixels from bit shift (0..7) of source[0], the first pixel in the most significant
    // bit: a bit of 0 (black) gives the bit of black, a 1 (white) that of white, per column of
    // eight. Reads only the bytes that hold the row's pixels.
    void (*DotsOfBits)(const BYTE* source, int shift, LONG count, BYTE black, BYTE white,
                       BYTE* packed);
    // The zero-run row compression, as CompressRow.
    DWORD (*Compress)(const BYTE* source, BYTE* destination, DWORD length);
};

RowKernels RowKernelsOf(DWORD vectorLevel);

// The plain set, for every processor, and the AVX2 set, only for a processor that has it.
RowKernels BaselineRowKernels();
RowKernels Avx2RowKernels();
