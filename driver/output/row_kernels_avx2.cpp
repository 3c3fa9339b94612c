// The AVX2 row loops, compiled for AVX2 function by function so the rest of the driver keeps
// the baseline; the encoder calls them only where the processor has AVX2.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "color/gray_level.h"
#include "output/row_kernels.h"

#define KT739_AVX2 __attribute__((target("avx2,bmi")))

namespace {

// Within every eight bytes, the order reversed: movemask then puts the first pixel of each
// eight in the most significant bit of its byte, the printer's order.
KT739_AVX2 __m256i ReverseEights(__m256i v) {
    const __m256i order = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                           6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    return _mm256_shuffle_epi8(v, order);
}

// The packed bytes of the first count (1..32) pixels' dot mask, bits after the last cleared.
KT739_AVX2 void StorePackedTail(unsigned mask, LONG count, BYTE* packed) {
    BYTE bytes[4];
    std::memcpy(bytes, &mask, 4);
    const LONG n = (count + 7) / 8;
    if (count % 8 != 0) {
        bytes[n - 1] = BYTE(bytes[n - 1] & (0xFF00u >> (count % 8)));
    }
    std::memcpy(packed, bytes, std::size_t(n));
}

// Gray words of eight pixels, four from each 16-byte load (12 bytes used): the two weighted
// sums of each pixel, 5 b0 + 9 b1 and 2 b2, side by side.
KT739_AVX2 __m256i WeightedPairs(const BYTE* p) {
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i weights = _mm256_set1_epi32(0x00020905);
    return _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, spread), weights);
}

// Sixteen gray words: pixels 0-3 and 8-11 in the low lane, 4-7 and 12-15 in the high one.
KT739_AVX2 __m256i GraysOfSixteen(const BYTE* p) {
    return _mm256_srli_epi16(_mm256_hadd_epi16(WeightedPairs(p), WeightedPairs(p + 24)), 4);
}

KT739_AVX2 void GrayOfPixels(const BYTE* pixels, LONG count, BYTE* gray) {
    // Each step reads 32 pixels and 4 bytes past them, so it stops 2 pixels short of the end.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    LONG i = 0;
    for (; i + 34 <= count; i += 32) {
        const BYTE* p = pixels + 3 * i;
        const __m256i bytes = _mm256_packus_epi16(GraysOfSixteen(p), GraysOfSixteen(p + 48));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(gray + i),
                            _mm256_permutevar8x32_epi32(bytes, order));
    }
    for (; i < count; ++i) {
        const BYTE* p = pixels + 3 * i;
        gray[i] = BYTE(GrayOfBytes(p[0], p[1], p[2]));
    }
}

// Up to 32 bytes from source, the rest of the 32 filled with fill.
KT739_AVX2 __m256i LoadPartial(const BYTE* source, LONG count, BYTE fill) {
    alignas(32) BYTE bytes[32];
    std::memset(bytes, fill, sizeof(bytes));
    std::memcpy(bytes, source, std::size_t(count));
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

KT739_AVX2 unsigned DotMask(__m256i gray, __m256i limits) {
    const __m256i dots = _mm256_cmpeq_epi8(_mm256_min_epu8(gray, limits), gray);
    return unsigned(_mm256_movemask_epi8(ReverseEights(dots)));
}

KT739_AVX2 void DotsByLimits(const BYTE* gray, LONG count, const BYTE* limits, BYTE* packed) {
    std::uint64_t eight;
    std::memcpy(&eight, limits, 8);
    const __m256i limit = _mm256_set1_epi64x(static_cast<long long>(eight));
    LONG i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gray + i));
        const unsigned mask = DotMask(g, limit);
        std::memcpy(packed + i / 8, &mask, 4);
    }
    if (i < count) {
        StorePackedTail(DotMask(LoadPartial(gray + i, count - i, 0), limit), count - i,
                        packed + i / 8);
    }
}

// The grays as the running sum adds them: raised or lowered, limited to 0..255, with black and
// white left as they are.
KT739_AVX2 __m128i ShiftedGrays(__m128i g, __m128i raise, __m128i lower) {
    const __m128i moved = _mm_subs_epu8(_mm_adds_epu8(g, raise), lower);
    const __m128i black = _mm_cmpeq_epi8(g, _mm_setzero_si128());
    const __m128i white = _mm_cmpeq_epi8(g, _mm_set1_epi8(-1));
    return _mm_or_si128(_mm_andnot_si128(_mm_or_si128(black, white), moved), white);
}

// x / 255 for every 16-bit lane: (x * 0x8081) >> 23 is exact for all of 0..65535.
KT739_AVX2 __m256i DivideBy255(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(short(0x8081))), 7);
}

// The dots of sixteen shifted grays after a sum of carried (below 255); carried becomes the sum
// after them modulo 255. The sum s is the row's sum modulo 255, so a pixel is a dot exactly when
// it leaves the quotient of the row's sum by 255 unchanged. Sums stay below 255 + 16 x 255.
KT739_AVX2 unsigned RunningSumDots(__m128i shifted, unsigned* carried) {
    const __m256i v = _mm256_cvtepu8_epi16(shifted);
    __m256i s = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
    s = _mm256_add_epi16(s, _mm256_slli_si256(s, 4));
    s = _mm256_add_epi16(s, _mm256_slli_si256(s, 8));
    const __m256i lowLane = _mm256_permute2x128_si256(s, s, 0x08);
    const __m256i lastWord = _mm256_set1_epi16(0x0F0E);
    s = _mm256_add_epi16(s, _mm256_shuffle_epi8(lowLane, lastWord));
    s = _mm256_add_epi16(s, _mm256_set1_epi16(short(*carried)));
    const __m256i same = _mm256_cmpeq_epi16(DivideBy255(s), DivideBy255(_mm256_sub_epi16(s, v)));
    const unsigned total = unsigned(_mm256_extract_epi16(s, 15));
    *carried = total % 255;
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packs_epi16(same, same), 0x08);
    return unsigned(_mm256_movemask_epi8(ReverseEights(bytes))) & 0xFFFF;
}

KT739_AVX2 void DotsByRunningSum(const BYTE* gray, LONG count, BYTE raise, BYTE lower,
                                 BYTE* packed) {
    const __m128i up = _mm_set1_epi8(char(raise));
    const __m128i down = _mm_set1_epi8(char(lower));
    unsigned carried = 0;
    LONG i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + i));
        const unsigned mask = RunningSumDots(ShiftedGrays(g, up, down), &carried);
        std::memcpy(packed + i / 8, &mask, 2);
    }
    if (i < count) {
        // Zero grays past the end add nothing; their dots are cleared.
        const __m128i g = _mm256_castsi256_si128(LoadPartial(gray + i, count - i, 0));
        const __m128i padding =
            _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           _mm_set1_epi8(char(count - i - 1)));
        const __m128i shifted = _mm_andnot_si128(padding, ShiftedGrays(g, up, down));
        StorePackedTail(RunningSumDots(shifted, &carried), count - i, packed + i / 8);
    }
}

KT739_AVX2 void DotsOfBits(const BYTE* source, int shift, LONG count, BYTE black, BYTE white,
                           BYTE* packed) {
    const LONG bytes = (count + 7) / 8;
    const __m256i blackBits = _mm256_set1_epi8(char(black));
    const __m256i whiteBits = _mm256_set1_epi8(char(white));
    const __m128i left = _mm_cvtsi32_si128(shift);
    LONG b = 0;
    if (shift == 0) {
        for (; b + 32 <= bytes; b += 32) {
            const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + b));
            const __m256i dots = _mm256_or_si256(_mm256_andnot_si256(bits, blackBits),
                                                 _mm256_and_si256(bits, whiteBits));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(packed + b), dots);
        }
        for (; b + 16 <= bytes; b += 16) {
            const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + b));
            const __m128i dots =
                _mm_or_si128(_mm_andnot_si128(bits, _mm256_castsi256_si128(blackBits)),
                             _mm_and_si128(bits, _mm256_castsi256_si128(whiteBits)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(packed + b), dots);
        }
    }
    // Each step reads source bytes b .. b + 32, all of them holding pixels of the row. The
    // words (byte b, byte b + 1) shifted left keep the packed byte in their high half.
    for (; b + 33 <= bytes; b += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + b));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + b + 1));
        const __m256i low =
            _mm256_srli_epi16(_mm256_sll_epi16(_mm256_unpacklo_epi8(next, first), left), 8);
        const __m256i high =
            _mm256_srli_epi16(_mm256_sll_epi16(_mm256_unpackhi_epi8(next, first), left), 8);
        const __m256i bits = _mm256_packus_epi16(low, high);
        const __m256i dots = _mm256_or_si256(_mm256_andnot_si256(bits, blackBits),
                                             _mm256_and_si256(bits, whiteBits));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(packed + b), dots);
    }
    if (b < bytes) {
        // The rest through the baseline loop, from the pixel byte b starts with.
        BaselineRowKernels().DotsOfBits(source + b, shift, count - 8 * b, black, white, packed + b);
    } else if (count % 8 != 0) {
        packed[bytes - 1] = BYTE(packed[bytes - 1] & (0xFF00u >> (count % 8)));
    }
}

// Zero bits of 32 bytes: bit k set when byte k is zero.
KT739_AVX2 unsigned ZeroMask(const BYTE* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}

// Where the stretch of non-zero bytes from i ends: the next zero byte or length.
KT739_AVX2 DWORD NextZero(const BYTE* source, DWORD i, DWORD length) {
    for (; i + 32 <= length; i += 32) {
        const unsigned zeros = ZeroMask(source + i);
        if (zeros != 0) {
            return i + DWORD(__builtin_ctz(zeros));
        }
    }
    while (i < length && source[i] != 0) {
        ++i;
    }
    return i;
}

// Where the run of zero bytes from i ends, at end at most.
KT739_AVX2 DWORD NextNonZero(const BYTE* source, DWORD i, DWORD end) {
    for (; i + 32 <= end; i += 32) {
        const unsigned zeros = ZeroMask(source + i);
        if (zeros != 0xFFFFFFFFu) {
            return i + DWORD(__builtin_ctz(~zeros));
        }
    }
    while (i < end && source[i] == 0) {
        ++i;
    }
    return i;
}

KT739_AVX2 DWORD Compress(const BYTE* source, BYTE* destination, DWORD length) {
    DWORD out = 0;
    DWORD i = 0;
    while (i < length) {
        const DWORD zero = NextZero(source, i, length);
        std::memcpy(destination + out, source + i, zero - i);
        out += zero - i;
        if (zero == length) {
            break;
        }
        const DWORD run = NextNonZero(source, zero + 1, length - zero > 256 ? zero + 256 : length);
        destination[out++] = 0;
        destination[out++] = BYTE(run - zero - 1);
        i = run;
    }
    return out;
}

} // namespace

RowKernels Avx2RowKernels() {
    return RowKernels{GrayOfPixels, DotsByLimits, DotsByRunningSum, DotsOfBits, Compress};
}
