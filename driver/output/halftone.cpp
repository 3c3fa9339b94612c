// Halftoning of gray rows to packed one-bit rows, and the zero-run compression of every row.
#include "output/halftone.h"

#include <cstdint>

#include "output/output_buffer.h"

// Ordered-dither thresholds of halftone mode 2, [RowCounter mod 8][pixel mod 8]. Every entry
// is 1..254, so black always prints and white never does.
const BYTE HalftoneMatrixA[8][8] = {
    {254, 179, 113, 47, 4, 9, 27, 165}, {221, 197, 122, 45, 1, 14, 32, 153},
    {143, 133, 79, 59, 41, 36, 54, 87}, {17, 21, 50, 70, 100, 108, 76, 62},
    {4, 7, 25, 171, 254, 187, 117, 47}, {1, 12, 30, 158, 237, 207, 127, 43},
    {39, 34, 54, 91, 147, 137, 83, 57}, {96, 104, 73, 64, 19, 23, 52, 67},
};

// The same for halftone mode 3.
const BYTE HalftoneMatrixB[8][8] = {
    {254, 231, 181, 94, 8, 19, 52, 223},    {249, 239, 189, 85, 1, 27, 60, 214},
    {206, 198, 148, 119, 77, 69, 110, 156}, {31, 39, 98, 135, 169, 177, 144, 123},
    {8, 14, 48, 227, 254, 235, 185, 89},    {1, 23, 56, 219, 249, 243, 194, 81},
    {73, 64, 106, 160, 210, 202, 152, 114}, {164, 173, 139, 127, 35, 44, 102, 131},
};

namespace {

constexpr std::int64_t kLongMax = INT32_MAX;
constexpr LONG kBlack = 0;
constexpr LONG kWhite = 255;

// Pixels decided at a time: one dot flag a byte on the stack, then packed. A multiple of 8, so
// every block but the last starts a new byte and matrix column 0.
constexpr LONG kBlockPixels = 256;

// A comparison bound computed in 64 bits, brought back into LONG range. Gray values are LONGs,
// so every bound above the largest LONG acts like the largest LONG.
LONG BoundFor(std::int64_t bound) {
    return bound > kLongMax ? LONG(kLongMax) : LONG(bound);
}

// The shift of the Threshold setting applied to gray values other than pure black and white;
// 64-bit, as the setting is a caller's signed value.
std::int64_t ThresholdShift(const PDEV* pdev) {
    return std::int64_t(pdev->SettingsPtr->Private.Threshold) - 128;
}

// The row must fit the buffers it is read from and written to: the gray values and the
// compressed row in halftone buffer 1, the packed row in halftone buffer 4.
bool RowFits(const PDEV* pdev) {
    if (!ValidatePdev(pdev)) {
        return false;
    }
    const DWORD grayCapacity = pdev->HalftoneBufferLengths[GRAY_ROW_BUFFER];
    return pdev->GrayRow != nullptr && pdev->PackedRow != nullptr &&
           pdev->HalftoneBuffers[GRAY_ROW_BUFFER] != nullptr && pdev->RowPixels >= 0 &&
           pdev->RowBytes >= 0 && std::uint64_t(pdev->RowPixels) * sizeof(LONG) <= grayCapacity &&
           std::uint64_t(CompressedRowLimit(DWORD(pdev->RowBytes))) <= grayCapacity &&
           DWORD(pdev->RowBytes) <= pdev->HalftoneBufferLengths[PACKED_ROW_BUFFER];
}

// Packs dot flags (0 or 1) eight to a byte, the first pixel in the most significant bit. The
// multiplication moves flag k (bit 8k) to bit 63 - k and leaves no carry into the top byte.
void PackFlags(const BYTE* flags, LONG bytes, BYTE* packed) {
    for (LONG b = 0; b < bytes; ++b) {
        const BYTE* f = flags + 8 * b;
        const std::uint64_t x = std::uint64_t(f[0]) | std::uint64_t(f[1]) << 8 |
                                std::uint64_t(f[2]) << 16 | std::uint64_t(f[3]) << 24 |
                                std::uint64_t(f[4]) << 32 | std::uint64_t(f[5]) << 40 |
                                std::uint64_t(f[6]) << 48 | std::uint64_t(f[7]) << 56;
        packed[b] = BYTE((x * 0x8040201008040201u) >> 56);
    }
}

// Halftones the gray row into the packed row, a block of pixels at a time, left to right:
// decide(gray, count, dots) sets dots[i] to 1 for a printed pixel of the block's count. Flags
// after the last pixel are 0, so are the bits after it; bytes after its byte are cleared.
template <typename Decide> void HalftoneBlocks(PDEV* pdev, Decide decide) {
    BYTE dots[kBlockPixels];
    const LONG* gray = pdev->GrayRow;
    BYTE* packed = pdev->PackedRow;
    const std::int64_t fit = std::int64_t(pdev->RowBytes) * 8;
    const LONG pixels = pdev->RowPixels < fit ? pdev->RowPixels : LONG(fit);
    for (LONG start = 0; start < pixels; start += kBlockPixels) {
        const LONG count = pixels - start < kBlockPixels ? pixels - start : kBlockPixels;
        decide(gray + start, count, dots);
        const LONG bytes = (count + 7) / 8;
        for (LONG i = count; i < bytes * 8; ++i) {
            dots[i] = 0;
        }
        PackFlags(dots, bytes, packed + start / 8);
    }
    for (LONG b = (pixels + 7) / 8; b < pdev->RowBytes; ++b) {
        packed[b] = 0;
    }
}

// Compresses the packed row into halftone buffer 1, sends it and counts the row.
BOOL SendPackedRow(PDEV* pdev) {
    BYTE* compressed = GetHalftoneBuffer(pdev, GRAY_ROW_BUFFER);
    DWORD length = CompressRow(pdev->PackedRow, compressed, DWORD(pdev->RowBytes));
    BOOL written = WriteOutput(pdev, compressed, length);
    ++pdev->RowCounter;
    return written;
}

} // namespace

DWORD CompressRow(const BYTE* source, BYTE* destination, DWORD length) {
    DWORD out = 0;
    DWORD i = 0;
    while (i < length) {
        // Non-zero bytes stand for themselves; copy the stretch up to the next zero.
        while (i < length && source[i] != 0) {
            destination[out++] = source[i++];
        }
        if (i == length) {
            break;
        }
        // A zero and up to 255 more zeros after it: 00 and the run length minus one.
        DWORD end = length - i > 256 ? i + 256 : length;
        DWORD run = i + 1;
        while (run < end && source[run] == 0) {
            ++run;
        }
        destination[out++] = 0;
        destination[out++] = BYTE(run - i - 1);
        i = run;
    }
    return out;
}

BOOL HalftoneRowThreshold(PDEV* pdev) {
    if (!RowFits(pdev)) {
        return FALSE;
    }
    // A dot wherever the gray value is at most 255 - Threshold, as a signed comparison.
    const LONG t = BoundFor(255 - std::int64_t(pdev->SettingsPtr->Private.Threshold));
    HalftoneBlocks(pdev, [t](const LONG* gray, LONG count, BYTE* dots) {
        for (LONG i = 0; i < count; ++i) {
            dots[i] = gray[i] <= t;
        }
    });
    return SendPackedRow(pdev);
}

BOOL HalftoneRowOrdered(PDEV* pdev, const BYTE (*matrix)[8]) {
    if (!RowFits(pdev) || matrix == nullptr) {
        return FALSE;
    }
    // A shifted gray g + a is a dot when it is at most the matrix entry m (so always when it is
    // below 0, as m >= 1, and never once it is limited to 255, as m <= 254); that is g <= m - a.
    // Black stays 0 and prints, white stays 255 and never prints.
    const std::int64_t a = ThresholdShift(pdev);
    const BYTE* row = matrix[pdev->RowCounter % 8];
    LONG limit[8];
    for (int k = 0; k < 8; ++k) {
        limit[k] = BoundFor(std::int64_t(row[k]) - a);
    }
    HalftoneBlocks(pdev, [&limit](const LONG* gray, LONG count, BYTE* dots) {
        for (LONG i = 0; i < count; ++i) {
            const LONG g = gray[i];
            dots[i] = (g == kBlack) | ((g != kWhite) & (g <= limit[i % 8]));
        }
    });
    return SendPackedRow(pdev);
}

BOOL HalftoneRowAccumulate(PDEV* pdev) {
    if (!RowFits(pdev)) {
        return FALSE;
    }
    // The shifted gray limited to 0..255 is g + a held to 0..255, which is g held to lo..hi,
    // minus lo, with lo = -a and hi = lo + 255. Bounds past the largest LONG act as the
    // largest LONG, which keeps that exact: a gray below every bound gives 0.
    const std::int64_t a = ThresholdShift(pdev);
    const LONG lo = BoundFor(-a);
    const LONG hi = BoundFor(-a + 255);
    // The running sum s takes 255 off whenever adding a pixel brings it to 255 or more, and
    // that pixel stays blank. As s stays below 255 and a pixel adds at most 255, s is the sum
    // of the row so far modulo 255, and a pixel is a dot exactly when it leaves the quotient of
    // that sum by 255 unchanged. So one sequential loop adds, and the tests run as vectors.
    LONG carried = 0; // s before the block
    HalftoneBlocks(pdev, [lo, hi, &carried](const LONG* gray, LONG count, BYTE* dots) {
        LONG shifted[kBlockPixels];
        for (LONG i = 0; i < count; ++i) {
            const LONG g = gray[i];
            const LONG held = g < lo ? lo : (g > hi ? hi : g);
            shifted[i] = (g == kBlack) | (g == kWhite) ? g : held - lo;
        }
        DWORD sums[kBlockPixels + 1];
        DWORD sum = DWORD(carried);
        sums[0] = sum;
        for (LONG i = 0; i < count; ++i) {
            sum += DWORD(shifted[i]);
            sums[i + 1] = sum;
        }
        for (LONG i = 0; i < count; ++i) {
            dots[i] = sums[i + 1] / 255 == sums[i] / 255;
        }
        carried = LONG(sum % 255);
    });
    return SendPackedRow(pdev);
}

BYTE* GetHalftoneBuffer(PDEV* pdev, int index) {
    if (!ValidatePdev(pdev) || index < 0 || index >= HALFTONE_BUFFER_COUNT) {
        return nullptr;
    }
    return pdev->HalftoneBuffers[index];
}
