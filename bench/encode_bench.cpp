// The band encoder on a card drawn all over with photo-like content, for every surface mode and
// halftoning method, beside a hand-written AVX2 loop that makes the same rows: nanoseconds a
// pixel, microseconds a card and the encoder's time over the loop's. The loop's rows are checked
// against the encoder's before timing.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "bench_support.h"
#include "engine/device_object.h"
#include "entry/hook_table.h"
#include "output/encode_band.h"
#include "output/halftone.h"
#include "output/output_buffer.h"
#include "output/printer_commands.h"
#include "spooler/spooler_control.h"

namespace {

namespace engine = kt739::engine;
namespace spooler = kt739::spooler;

// Throws bytes away, or keeps them while recording.
class recording_sink final : public spooler::sink {
  public:
    // Reporting the full count tells the spooler that everything was taken, whether or not it was
    // kept.
    std::optional<std::size_t> write(const std::uint8_t* bytes, std::size_t count) override {
        if (recording) {
            kept.insert(kept.end(), bytes, bytes + count);
        }
        return count;
    }
    // Off except within encode_recorded, so the timed encodings do not pay for a growing vector.
    bool recording = false;
    std::vector<std::uint8_t> kept;
};

// A device instance enabled through the entry points, with its band bitmap drawn all over.
class encoded_card {
  public:
    // The three choices reach the driver through the printer's stored settings, as DrvEnablePDEV
    // gets no DEVMODE. The calls then follow the order a graphics engine uses: enable the device,
    // complete it, enable its surface. Only after that is there a band bitmap to paint.
    encoded_card(DWORD color_mode, DWORD color_option, DWORD halftone_mode) {
        DRVDEVMODE s;
        BuildDefaultSettings(&s, nullptr, u"KT739");
        s.Private.ColorMode = color_mode;
        s.Private.ColorOption = color_option;
        s.Private.HalftoneMode = halftone_mode;
        BuildPublicFields(&s, u"KT739");
        printer_ = spooler::add_printer(kt739::bench::printer_storing(s), sink_);
        device_ = engine::create_device(std::span<const DRVFN>(HookTable, HOOK_TABLE_ENTRIES));
        GDIINFO gdi;
        DEVINFO dev;
        dhpdev_ = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi), &gdi, sizeof(dev), &dev,
                                device_->handle(), nullptr, printer_);
        device_->set_dhpdev(dhpdev_);
        DrvCompletePDEV(dhpdev_, device_->handle());
        DrvEnableSurface(dhpdev_);
        pdev_ = reinterpret_cast<PDEV*>(dhpdev_);
        WritePageHeader(pdev_);
        paint_photo();
        // The edges are inclusive, hence the - 1: a page 648 dots wide has 647 as its right edge.
        // One rectangle over the whole page marks all of it as drawn.
        pdev_->DrawnRects[0] = {0, 0, pdev_->Band.PageWidth - 1, pdev_->Band.PageHeight - 1};
        pdev_->DrawnRectCount = 1;
        pdev_->BandBits = static_cast<BYTE*>(pdev_->BandSurfObj->pvBits);
    }
    // Teardown runs backwards: surface, device instance, printer. device_ is a member and is
    // released after this body, so the engine's device object outlives both driver calls.
    ~encoded_card() {
        DrvDisableSurface(dhpdev_);
        DrvDisablePDEV(dhpdev_);
        spooler::remove_printer(printer_);
    }
    encoded_card(const encoded_card&) = delete;
    encoded_card& operator=(const encoded_card&) = delete;

    void encode() {
        EncodeBand(pdev_);
        // Bytes still waiting in the output buffer are dropped, not sent, so each encoding starts
        // with an empty buffer.
        pdev_->OutputPending = 0;
    }
    // The bytes one encoding sends.
    std::vector<std::uint8_t> encode_recorded() {
        // Anything left from before, such as a pending page header, is dropped so that it does not
        // get into the recording.
        pdev_->OutputPending = 0;
        sink_->kept.clear();
        sink_->recording = true;
        EncodeBand(pdev_);
        // The end of the stream may still be in the driver's buffer; it has to be flushed while
        // the sink is recording.
        FlushOutputBuffer(pdev_);
        sink_->recording = false;
        return sink_->kept;
    }
    double pixels() const { return double(pdev_->Band.PageWidth) * pdev_->Band.PageHeight; }
    const PDEV& pdev() const { return *pdev_; }

  private:
    // Smooth shading with grain, as a photograph has; the same in every mode.
    void paint_photo() {
        SURFOBJ& band = *pdev_->BandSurfObj;
        for (LONG y = 0; y < band.sizlBitmap.cy; ++y) {
            // Rows are reached from pvScan0 with a signed lDelta, which works for top-down and
            // bottom-up bitmaps alike.
            BYTE* row = static_cast<BYTE*>(band.pvScan0) + std::ptrdiff_t(y) * band.lDelta;
            for (LONG x = 0; x < band.sizlBitmap.cx; ++x) {
                double shade = 127.5 + 90 * std::sin(x * 0.013) * std::cos(y * 0.011);
                // The shade rounds to 38..218 and the grain adds -11..11, so gray stays within
                // 27..229 and the cast never wraps.
                auto gray = BYTE(std::lround(shade) + ((x * 7 + y * 13) % 23) - 11);
                switch (pdev_->SurfaceMode) {
                case 0:
                    // One bit a pixel, leftmost in the highest bit: x = 10 is mask 0x20 of byte 1.
                    // Both branches write the bit, so the bitmap's earlier content does not
                    // matter.
                    if (gray & 0x80) {
                        row[x / 8] |= BYTE(0x80 >> (x % 8));
                    } else {
                        row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
                    }
                    break;
                case 1:
                    row[x] = gray;
                    break;
                default:
                    // The three channels differ, so a wrong weight or channel order in the gray
                    // conversion would show when the rows are compared.
                    row[3 * x] = gray;
                    row[3 * x + 1] = BYTE(255 - gray);
                    row[3 * x + 2] = BYTE(gray / 2);
                    break;
                }
            }
        }
    }

    std::shared_ptr<recording_sink> sink_ = std::make_shared<recording_sink>();
    HANDLE printer_ = nullptr;
    engine::object_ptr<engine::device_object> device_;
    DHPDEV dhpdev_ = nullptr;
    PDEV* pdev_ = nullptr;
};

// The hand-vectorised reference: the card's rows from the band bitmap to compressed bytes in one
// AVX2 pass a row, for the settings the benchmark prints with.
#define REFERENCE_AVX2 __attribute__((target("avx2")))

// The driver's own dither thresholds, with which the loop makes the rows the encoder makes.
constexpr const BYTE (&kMatrixA)[8][8] = HalftoneMatrixA;
// Bound by reference, not copied, so a change to the driver's matrices reaches the loop as well.
constexpr const BYTE (&kMatrixB)[8][8] = HalftoneMatrixB;

// What the loop needs to know of the card. bits points into the driver's own bitmap, so the
// encoded_card must outlive this.
struct reference_card {
    const BYTE* bits;
    LONG stride;
    LONG width;
    LONG height;
    DWORD surface_mode;
    DWORD halftone_mode; // 1..4
    LONG threshold;      // 1..254
    DWORD row_counter;   // before the first row
};

// Zero-run compression of a packed row, 32 bytes a step.
REFERENCE_AVX2 std::size_t reference_compress(const BYTE* in, std::size_t n, BYTE* out) {
    // Bytes other than zero are copied as they are; a run of 1 to 256 zeros becomes a zero and the
    // run's length less one. So 5 0 0 0 7 becomes 5 0 2 7, and 300 zeros become 0 255 0 43.
    std::size_t o = 0;
    std::size_t i = 0;
    const __m256i zero = _mm256_setzero_si256();
    while (i < n) {
        while (i + 32 <= n) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            const unsigned z = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)));
            if (z != 0) {
                const unsigned k = unsigned(__builtin_ctz(z));
                // All 32 bytes are stored though only the k before the first zero count; later
                // output overwrites the rest. The output buffer therefore needs spare room at its
                // end.
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), v);
                o += k;
                i += k;
                break;
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), v);
            o += 32;
            i += 32;
        }
        // Copies the tail shorter than 32 bytes. When the vector loop stopped at a zero, this does
        // nothing.
        while (i < n && in[i] != 0) {
            out[o++] = in[i++];
        }
        if (i == n) {
            break;
        }
        // A run is cut at 256 zeros so that its length less one fits in a byte.
        const std::size_t end = n - i > 256 ? i + 256 : n;
        std::size_t r = i + 1;
        while (r + 32 <= end) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + r));
            const unsigned z = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)));
            if (z != 0xFFFFFFFFu) {
                // The lowest clear bit of z marks the first byte that is not zero, where the run
                // ends.
                r += unsigned(__builtin_ctz(~z));
                break;
            }
            r += 32;
        }
        while (r < end && in[r] == 0) {
            ++r;
        }
        out[o++] = 0;
        out[o++] = BYTE(r - i - 1);
        i = r;
    }
    return o;
}

// 32 gray bytes of 24-bit pixels at p (reading 4 bytes past them), in pixel order.
REFERENCE_AVX2 __m256i reference_gray24(const BYTE* p) {
    // Four 3-byte pixels are spread over four 32-bit lanes, the fourth byte zeroed, so that the
    // multiply-add can pair the first two channels and the third with nothing.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // The bytes in memory order are 5, 9, 2 and 0. The weights add up to 16, so a sum is at most
    // 4080, which fits 16 bits, and the shift by 4 divides by 16. A pixel of 100, 155, 50 gives
    // 1995 >> 4 = 124.
    const __m256i weights = _mm256_set1_epi32(0x00020905);
    __m256i words[2];
    for (int h = 0; h < 2; ++h) {
        __m256i pairs[2];
        for (int q = 0; q < 2; ++q) {
            const BYTE* at = p + 48 * h + 24 * q;
            const __m256i v = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), 1);
            pairs[q] = _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, spread), weights);
        }
        words[h] = _mm256_srli_epi16(_mm256_hadd_epi16(pairs[0], pairs[1]), 4);
    }
    const __m256i bytes = _mm256_packus_epi16(words[0], words[1]);
    // The horizontal add and the pack work within each 128-bit half, which leaves the groups of
    // four pixels interleaved; this permutation puts them back in order.
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Turns 32 bytes of 0xFF or 0 into 32 bits. movemask puts byte 0 in bit 0, but the leftmost dot
// belongs in the highest bit of its byte, so each group of eight is reversed first. A lone first
// dot gives 0x80.
REFERENCE_AVX2 unsigned reference_pack(__m256i dots) {
    const __m256i order = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                           6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    return unsigned(_mm256_movemask_epi8(_mm256_shuffle_epi8(dots, order)));
}

// The gray bytes of one row: the 8-bit row itself, or the 24-bit row converted.
REFERENCE_AVX2 const BYTE* reference_gray_row(const reference_card& c, const BYTE* line,
                                              BYTE* gray) {
    if (c.surface_mode == 1) {
        return line;
    }
    LONG i = 0;
    // 34 pixels must remain, not 32, because the conversion reads 4 bytes past its 96. At a width
    // of 648 it stops at pixel 640 and the scalar loop does the last 8 with the same weights and
    // rounding down.
    for (; i + 34 <= c.width; i += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(gray + i), reference_gray24(line + 3 * i));
    }
    for (; i < c.width; ++i) {
        const BYTE* p = line + 3 * i;
        gray[i] = BYTE((5 * p[0] + 9 * p[1] + 2 * p[2]) >> 4);
    }
    return gray;
}

// A packed row of dots where gray <= limits[i % 8].
REFERENCE_AVX2 void reference_limits(const BYTE* gray, LONG width, const BYTE* limits,
                                     BYTE* packed) {
    std::uint64_t eight;
    std::memcpy(&eight, limits, 8);
    // The eight limits repeat four times across the register; as i moves by 32, each pixel still
    // meets limits[i % 8].
    const __m256i l = _mm256_set1_epi64x(static_cast<long long>(eight));
    LONG i = 0;
    for (; i + 32 <= width; i += 32) {
        const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gray + i));
        // AVX2 has no unsigned byte comparison, so g <= l is tested as min(g, l) == g.
        const unsigned m = reference_pack(_mm256_cmpeq_epi8(_mm256_min_epu8(g, l), g));
        std::memcpy(packed + i / 8, &m, 4);
    }
    for (; i < width; i += 8) {
        BYTE b = 0;
        for (LONG k = 0; k < 8; ++k) {
            // Positions past the width become zero bits, and the width test comes first, so gray
            // is not read beyond the row.
            b = BYTE(b << 1 | (i + k < width && gray[i + k] <= limits[k]));
        }
        packed[i / 8] = b;
    }
}

// A packed row by the running sum, 16 sums a step (prefix sums in 16-bit lanes).
REFERENCE_AVX2 void reference_running_sum(const BYTE* gray, LONG width, int shift, BYTE* packed) {
    // Grays are added along the row. A pixel whose sum stays below 255 prints a dot; otherwise it
    // is blank and 255 is taken off. Grays of 100, 100, 100 give dot, dot, blank and leave 45. The
    // sum starts at 0 in every row.
    const __m128i up = _mm_set1_epi8(char(shift > 0 ? shift : 0));
    const __m128i down = _mm_set1_epi8(char(shift < 0 ? -shift : 0));
    const __m128i ff = _mm_set1_epi8(-1);
    const __m256i magic = _mm256_set1_epi16(short(0x8081));
    unsigned sum = 0;
    LONG i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + i));
        // Pure black and pure white skip the threshold shift, as in the scalar loop below, so a
        // shift cannot put dots in white or gaps in black.
        const __m128i ends =
            _mm_or_si128(_mm_cmpeq_epi8(g, _mm_setzero_si128()), _mm_cmpeq_epi8(g, ff));
        const __m128i moved = _mm_subs_epu8(_mm_adds_epu8(g, up), down);
        const __m256i v = _mm256_cvtepu8_epi16(_mm_blendv_epi8(moved, g, ends));
        // Three shift-and-add steps make the prefix sums of eight pixels in each half. The next
        // step adds the low half's total to every sum in the high half.
        __m256i s = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
        s = _mm256_add_epi16(s, _mm256_slli_si256(s, 4));
        s = _mm256_add_epi16(s, _mm256_slli_si256(s, 8));
        s = _mm256_add_epi16(s, _mm256_shuffle_epi8(_mm256_permute2x128_si256(s, s, 0x08),
                                                    _mm256_set1_epi16(0x0F0E)));
        s = _mm256_add_epi16(s, _mm256_set1_epi16(short(sum)));
        // Multiplying by 0x8081 and shifting right by 23 in all divides a 16-bit number by 255
        // exactly. The sums reach at most 254 + 16 * 255 = 4334.
        const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(s, magic), 7);
        const __m256i p = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_sub_epi16(s, v), magic), 7);
        // s - v is the sum before each pixel. Equal quotients mean that the pixel did not cross a
        // multiple of 255, which is the scalar loop's test for a dot.
        const __m256i same = _mm256_cmpeq_epi16(q, p);
        const unsigned m =
            reference_pack(_mm256_permute4x64_epi64(_mm256_packs_epi16(same, same), 0x08));
        std::memcpy(packed + i / 8, &m, 2);
        // The last sum modulo 255 is the remainder the scalar loop would hold here, so either loop
        // can carry on from it.
        sum = unsigned(_mm256_extract_epi16(s, 15)) % 255;
    }
    BYTE b = 0;
    for (; i < width; ++i) {
        int g = gray[i];
        if (g != 0 && g != 255) {
            g = std::clamp(g + shift, 0, 255);
        }
        sum += unsigned(g);
        const bool dot = sum < 255;
        sum -= dot ? 0 : 255;
        b = BYTE(b << 1 | dot);
        if (i % 8 == 7) {
            packed[i / 8] = b;
        }
    }
    if (width % 8 != 0) {
        // The bits of an unfinished byte move to its high end, leaving the unused low bits blank.
        packed[width / 8] = BYTE(b << (8 - width % 8));
    }
}

// Every row of the card, then the blank rows of the last group: the bytes after the block's
// commands. Returns their count.
REFERENCE_AVX2 std::size_t reference_encode(const reference_card& c, BYTE* gray, BYTE* packed,
                                            BYTE* out) {
    const LONG bytes = (c.width + 7) / 8;
    // Runs from -127 to 126 for thresholds 1 to 254; above 128 the grays are raised, so fewer dots
    // print.
    const int shift = int(c.threshold) - 128;
    std::size_t o = 0;
    DWORD counter = c.row_counter;
    for (LONG y = 0; y < c.height; ++y, ++counter) {
        const BYTE* line = c.bits + std::ptrdiff_t(y) * c.stride;
        if (c.surface_mode == 0) {
            // Black prints and white does not in every method at these thresholds.
            LONG b = 0;
            for (; b + 32 <= bytes; b += 32) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + b));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(packed + b),
                                    _mm256_xor_si256(v, _mm256_set1_epi8(-1)));
            }
            for (; b < bytes; ++b) {
                packed[b] = BYTE(~line[b]);
            }
            if (c.width % 8 != 0) {
                // Inverting also set the padding bits past the width. With a width of 8n + 3 the
                // mask is 0xE0, which keeps the three real dots.
                packed[bytes - 1] &= BYTE(0xFF00u >> (c.width % 8));
            }
        } else if (c.halftone_mode == 4) {
            reference_running_sum(reference_gray_row(c, line, gray), c.width, shift, packed);
        } else {
            // Ordered: g + shift <= m, black always and white never; threshold: g <= 255 - t.
            const BYTE(*matrix)[8] = c.halftone_mode == 2 ? kMatrixA : kMatrixB;
            BYTE limits[8];
            for (int k = 0; k < 8; ++k) {
                // The upper bound of 254 keeps white blank, the lower bound of 0 keeps black
                // printing. A matrix entry of 200 with threshold 60 has shift -68 and would give
                // 268, so it is held at 254.
                limits[k] =
                    BYTE(c.halftone_mode == 1 ? 255 - c.threshold
                                              : std::clamp(matrix[counter % 8][k] - shift, 0, 254));
            }
            reference_limits(reference_gray_row(c, line, gray), c.width, limits, packed);
        }
        // Each row is compressed by itself, so a run of zeros never reaches into the next row.
        o += reference_compress(packed, std::size_t(bytes), out + o);
    }
    std::memset(packed, 0, std::size_t(bytes));
    // Fills up the last group of eight rows: a height of 1027 gets five blank rows, and a height
    // divisible by eight gets none.
    for (LONG y = c.height; y % 8 != 0; ++y) {
        o += reference_compress(packed, std::size_t(bytes), out + o);
    }
    return o;
}

void BM_EncodeBand(benchmark::State& state) {
    const auto color_mode = DWORD(state.range(0));
    const auto halftone_mode = DWORD(state.range(1));
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("the reference loop needs AVX2");
        return;
    }
    encoded_card card(color_mode, color_mode == 3 ? 1 : 0, halftone_mode);
    const PDEV& pdev = card.pdev();
    const SURFOBJ& band = *pdev.BandSurfObj;
    // Filled in before the first encoding, so row_counter is the value that encoding starts from
    // and the matrix rows line up.
    reference_card reference{static_cast<const BYTE*>(band.pvScan0),
                             band.lDelta,
                             pdev.Band.PageWidth,
                             pdev.Band.PageHeight,
                             pdev.SurfaceMode,
                             halftone_mode,
                             pdev.SettingsPtr->Private.Threshold,
                             pdev.RowCounter};
    const std::size_t row_bytes = std::size_t(reference.width + 7) / 8;
    std::vector<BYTE> gray(std::size_t(reference.width) + 64);
    std::vector<BYTE> packed(row_bytes + 64);
    // Compression grows a row most when single zeros alternate with other bytes: 81 bytes with 41
    // zeros become 122, which is 81 * 3 / 2 + 1. Eight more rows cover the blank ones, and the 64
    // bytes take the whole-register stores at the end.
    std::vector<BYTE> out((std::size_t(reference.height) + 8) * (row_bytes * 3 / 2 + 1) + 64);

    const std::vector<std::uint8_t> stream = card.encode_recorded();
    const std::size_t n = reference_encode(reference, gray.data(), packed.data(), out.data());
    // The stream must hold more than the rows, since the block's commands come first. The rows are
    // compared with its last n bytes, and the size test keeps that range inside the stream.
    if (stream.size() <= n || stream[0] != 0x1B || stream[1] != 'R' ||
        !std::equal(out.begin(), out.begin() + std::ptrdiff_t(n),
                    stream.end() - std::ptrdiff_t(n))) {
        state.SkipWithError("the reference rows differ from the encoder's");
        return;
    }

    // Encoder and reference alternate, so a load on the machine falls on both alike.
    double reference_seconds = 0;
    double encoder_seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        card.encode();
        auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            reference_encode(reference, gray.data(), packed.data(), out.data()));
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        const double took = std::chrono::duration<double>(middle - start).count();
        encoder_seconds += took;
        reference_seconds += std::chrono::duration<double>(end - middle).count();
        // Only the encoder's share counts as the iteration's time; the loop's time is summed
        // separately for the counters.
        state.SetIterationTime(took);
    }
    // The inverted rate is seconds over pixels * 1e-9, which is nanoseconds a pixel: 1 ms for
    // 665496 pixels shows as about 1.5.
    state.counters["ns_per_pixel"] =
        benchmark::Counter(card.pixels() * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
    state.counters["reference_us"] = reference_seconds * 1e6 / double(state.iterations());
    // A value of 2 means that the encoder took twice as long as the loop.
    state.counters["vs_reference"] = encoder_seconds / reference_seconds;
    state.SetLabel("surface mode " + std::to_string(pdev.SurfaceMode) + ", halftone mode " +
                   std::to_string(halftone_mode));
}

// Colour modes 0, 1, 2 and 3 (with the BGR palette) give surface modes 0, 1, 2 and 3.
BENCHMARK(BM_EncodeBand)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
