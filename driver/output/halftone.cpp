// Halftoning of gray rows to packed one-bit rows, and the zero-run compression of every row.
#include "output/halftone.h"

#include <cstdint>

#include "output/output_buffer.h"
#include "output/row_kernels.h"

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
// decide(gray, count, dots) sets dots[i] to 1 for each printed pixel of the block and to 0 for
// the others. Zero flags after the last pixel clear the bits after it, and bytes of the packed
// row past the last pixel's byte are cleared.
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

// The Threshold shift a of the running-sum method, applied to a gray g other than black and
// white as g + a limited to 0..255. For any LONG g that is g held to lo..hi, minus lo, with
// lo = -a and hi = lo + 255; bounds past the largest LONG act as the largest LONG, which keeps
// it exact (a gray below every bound gives 0). For grays of 0..255 alone, a shift limited to
// -256..256 gives the same values, in 16 bits.
struct GrayShift {
    LONG lo;
    LONG hi;
    SHORT small;
};

GrayShift GrayShiftFor(std::int64_t a) {
    return GrayShift{BoundFor(-a), BoundFor(-a + 255),
                     SHORT(a < -256 ? -256 : (a > 256 ? 256 : a))};
}

// The shifted grays of a block. Rows hold 0..255 in practice (the encoder's gray levels), and
// then the 16-bit form does twice the pixels per vector operation.
void ShiftGrays(const LONG* gray, LONG count, const GrayShift& shift, WORD* shifted) {
    LONG bits = 0;
    for (LONG i = 0; i < count; ++i) {
        bits |= gray[i];
    }
    if ((bits & ~0xFF) == 0) {
        for (LONG i = 0; i < count; ++i) {
            const SHORT g = SHORT(gray[i]);
            const SHORT v = SHORT(g + shift.small);
            const SHORT held = v < 0 ? 0 : (v > 255 ? 255 : v);
            shifted[i] = WORD(((g == kBlack) | (g == kWhite)) ? g : held);
        }
        return;
    }
    for (LONG i = 0; i < count; ++i) {
        const LONG g = gray[i];
        const LONG held = g < shift.lo ? shift.lo : (g > shift.hi ? shift.hi : g);
        shifted[i] = WORD(((g == kBlack) | (g == kWhite)) ? g : held - shift.lo);
    }
}

// sums[0] = start and sums[i + 1] = start + shifted[0] + ... + shifted[i], for quads x 4
// values. Four 16-bit lanes of a 64-bit word are summed at once (two shifted adds give the
// running sums within the word), so the chain from word to word is a single addition. No
// lane carries into the next: every sum stays below 65,536.
void RunningSums(const WORD* shifted, LONG quads, WORD start, WORD* sums) {
    constexpr std::uint64_t kEveryLane = 0x0001000100010001u;
    std::uint64_t before = start * kEveryLane;
    sums[0] = start;
    for (LONG q = 0; q < quads; ++q) {
        const WORD* v = shifted + 4 * q;
        std::uint64_t x = std::uint64_t(v[0]) | std::uint64_t(v[1]) << 16 |
                          std::uint64_t(v[2]) << 32 | std::uint64_t(v[3]) << 48;
        x += x << 16;
        x += x << 32;
        const std::uint64_t total = x + before;
        before += (x >> 48) * kEveryLane;
        WORD* out = sums + 1 + 4 * q;
        out[0] = WORD(total);
        out[1] = WORD(total >> 16);
        out[2] = WORD(total >> 32);
        out[3] = WORD(total >> 48);
    }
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
    return SendPackedRow(pdev, RowKernelsOf(pdev->VectorLevel).Compress);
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
        // Eight pixels at a time, so each column meets its bound without an index computation.
        const LONG whole = count / 8 * 8;
        for (LONG b = 0; b < whole; b += 8) {
            for (int k = 0; k < 8; ++k) {
                const LONG g = gray[b + k];
                dots[b + k] = (g == kBlack) | ((g != kWhite) & (g <= limit[k]));
            }
        }
        for (LONG i = whole; i < count; ++i) {
            const LONG g = gray[i];
            dots[i] = (g == kBlack) | ((g != kWhite) & (g <= limit[i - whole]));
        }
    });
    return SendPackedRow(pdev, RowKernelsOf(pdev->VectorLevel).Compress);
}

BOOL HalftoneRowAccumulate(PDEV* pdev) {
    if (!RowFits(pdev)) {
        return FALSE;
    }
    // The running sum s takes 255 off whenever adding a pixel brings it to 255 or more, and
    // that pixel stays blank. As s stays below 255 and a pixel adds at most 255, s is the sum
    // of the row so far modulo 255, and a pixel is a dot exactly when it leaves the quotient of
    // that sum by 255 unchanged. So only the running sums are sequential, and the tests run as
    // vectors. A block's sums start below 255 and grow by at most 256 x 255: 16 bits hold them.
    const GrayShift shift = GrayShiftFor(ThresholdShift(pdev));
    WORD carried = 0; // s before the block
    HalftoneBlocks(pdev, [&shift, &carried](const LONG* gray, LONG count, BYTE* dots) {
        WORD shifted[kBlockPixels]; // whole quads: the block size is a multiple of 4
        WORD sums[kBlockPixels + 1];
        const LONG quads = (count + 3) / 4;
        ShiftGrays(gray, count, shift, shifted);
        for (LONG i = count; i < quads * 4; ++i) {
            shifted[i] = 0;
        }
        RunningSums(shifted, quads, carried, sums);
        for (LONG i = 0; i < count; ++i) {
            dots[i] = sums[i + 1] / 255 == sums[i] / 255;
        }
        carried = WORD(sums[count] % 255);
    });
    return SendPackedRow(pdev, RowKernelsOf(pdev->VectorLevel).Compress);
}

BOOL SendPackedRow(PDEV* pdev, DWORD (*compress)(const BYTE*, BYTE*, DWORD)) {
    // Where the longest the row can become fits the output buffer, it is compressed there.
    BYTE* room = OutputRoom(pdev, CompressedRowLimit(DWORD(pdev->RowBytes)));
    if (room != nullptr) {
        AddOutput(pdev, compress(pdev->PackedRow, room, DWORD(pdev->RowBytes)));
        ++pdev->RowCounter;
        return TRUE;
    }
    BYTE* compressed = pdev->HalftoneBuffers[GRAY_ROW_BUFFER];
    DWORD length = compress(pdev->PackedRow, compressed, DWORD(pdev->RowBytes));
    BOOL written = WriteOutput(pdev, compressed, length);
    ++pdev->RowCounter;
    return written;
}

ByteHalftone ByteHalftoneOf(const PDEV* pdev) {
    ByteHalftone h = {};
    const std::int64_t a = ThresholdShift(pdev);
    const BYTE(*matrix)[8] = nullptr;
    switch (pdev->SettingsPtr->Private.HalftoneMode) {
    case HALFTONE_MODE_ORDERED_A:
        matrix = HalftoneMatrixA;
        break;
    case HALFTONE_MODE_ORDERED_B:
        matrix = HalftoneMatrixB;
        break;
    case HALFTONE_MODE_ACCUMULATE:
        // Past 255 either way every gray other than 0 and 255 is held at 255 or 0.
        h.RunningSum = TRUE;
        h.Raise = BYTE(a > 255 ? 255 : (a > 0 ? a : 0));
        h.Lower = BYTE(a < -255 ? 255 : (a < 0 ? -a : 0));
        return h;
    default: {
        // A threshold t below 0 prints nothing; from 255 on every gray prints.
        const LONG t = BoundFor(255 - std::int64_t(pdev->SettingsPtr->Private.Threshold));
        h.NoDots = t < 0;
        for (auto& row : h.Limits) {
            for (BYTE& limit : row) {
                limit = BYTE(t < 0 ? 0 : (t > 255 ? 255 : t));
            }
        }
        return h;
    }
    }
    // The ordered method's bound m - a, held to 0..254: black always prints (0 is within every
    // limit) and white never does (255 is beyond them), as the method has it.
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 8; ++k) {
            const std::int64_t bound = std::int64_t(matrix[r][k]) - a;
            h.Limits[r][k] = BYTE(bound < 0 ? 0 : (bound > 254 ? 254 : bound));
        }
    }
    return h;
}

BYTE* GetHalftoneBuffer(PDEV* pdev, int index) {
    if (!ValidatePdev(pdev) || index < 0 || index >= HALFTONE_BUFFER_COUNT) {
        return nullptr;
    }
    return pdev->HalftoneBuffers[index];
}
