// Halftoning of gray rows, the zero-run row compression and what reaches the printer, checked
// against worked bytes, a plain per-pixel model of each method and a reference decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "output/halftone.h"
#include "spooler/spooler_control.h"
#include "support/test_printer.h"

namespace {

namespace spooler = kt739::spooler;
using Bytes = std::vector<std::uint8_t>;
using Grays = std::vector<LONG>;

// The ways a gray row can become bits. Both ordered entries run the same function and differ only
// in the matrix passed to it. The numeric value also offsets the seed of the random model test, so
// reordering the entries changes which rows that test draws.
enum class Method { Threshold, OrderedA, OrderedB, Accumulate };

// Becomes the suffix of the parameterized test names, so each string has to be distinct and made
// of letters, digits and underscores.
const char* NameOf(Method m) {
    switch (m) {
    case Method::Threshold:
        return "threshold";
    case Method::OrderedA:
        return "ordered_a";
    case Method::OrderedB:
        return "ordered_b";
    case Method::Accumulate:
        return "accumulate";
    }
    return "";
}

// A row is complete once bytesPerRow data bytes are out; the rest of the input is the next row.
// Fails (returns false) on a truncated run or a run past the end of the row.
bool DecodeRow(const Bytes& in, std::size_t* at, std::size_t bytesPerRow, Bytes* row) {
    // The cursor at belongs to the caller and moves past each byte consumed, also when decoding
    // fails. A row of zero bytes succeeds without reading anything.
    row->clear();
    while (row->size() < bytesPerRow) {
        if (*at >= in.size()) {
            return false;
        }
        std::uint8_t b = in[(*at)++];
        if (b != 0) {
            row->push_back(b);
            continue;
        }
        if (*at >= in.size()) {
            return false;
        }
        // A zero byte is followed by the run length less one, so one pair covers 1 to 256 zeros.
        // With four bytes per row, 05 00 02 decodes to 05 00 00 00.
        std::size_t zeros = std::size_t(in[(*at)++]) + 1;
        // Checked before the insert, so a run can't spill into the next row: a row is encoded on
        // its own, and no zero run spans two of them.
        if (row->size() + zeros > bytesPerRow) {
            return false;
        }
        row->insert(row->end(), zeros, 0);
    }
    return true;
}

// Runs CompressRow into a buffer 16 bytes longer than the stated limit and filled with EE.
// Whatever lies beyond the returned length must still be EE, which shows a write past the reported
// end while it is still inside the vector. An empty input passes length 0, and its data pointer
// may then be null.
Bytes Compress(const Bytes& in) {
    Bytes out(CompressedRowLimit(DWORD(in.size())) + 16, 0xEE);
    DWORD n = CompressRow(in.data(), out.data(), DWORD(in.size()));
    // EXPECT is used here and in HalftoneOneRow because the ASSERT macros return without a value
    // and so can't stand in a function that returns bytes.
    EXPECT_LE(n, CompressedRowLimit(DWORD(in.size())));
    EXPECT_TRUE(std::all_of(out.begin() + n, out.end(), [](std::uint8_t b) { return b == 0xEE; }))
        << "wrote past the bytes it reported";
    out.resize(n);
    return out;
}

// A device record set up as the surface and the page header leave it for the encoder: the
// halftone buffers from GlobalAlloc with the instance's sizes, the gray and packed rows bound
// to buffers 1 and 4, and no output buffer, so that every row goes straight to the spooler.
class HalftoneRecord {
  public:
    explicit HalftoneRecord(LONG threshold = 128) {
        // GPTR gives fixed, zeroed memory, so the result can be used as a pointer at once. The
        // tests rely on the zeros: RowCounter starts at matrix row 0, JobStatus starts with no
        // flags, and a buffer that is not allocated stays null.
        pdev = static_cast<PDEV*>(GlobalAlloc(GPTR, sizeof(PDEV)));
        pdev->HeadTag = PDEV_TAG;
        pdev->RecordSize = sizeof(PDEV);
        pdev->TailTag = PDEV_TAG;
        pdev->Settings = kt739::test::default_settings();
        // Points into the same record, so the threshold set on the next line is also the one seen
        // through SettingsPtr.
        pdev->SettingsPtr = &pdev->Settings;
        pdev->Settings.Private.Threshold = threshold;
        // Entry 0 has no buffer. At 4 bytes per LONG, 15,000 bytes hold 3,750 gray values; 500
        // packed bytes hold the bits of 4,000 pixels. The refusal tests step just past these two
        // limits.
        const DWORD sizes[HALFTONE_BUFFER_COUNT] = {0, 15000, 15000, 15000, 500};
        for (int i = 0; i < HALFTONE_BUFFER_COUNT; ++i) {
            pdev->HalftoneBufferSizes[i] = sizes[i];
            if (sizes[i] != 0) {
                pdev->HalftoneBuffers[i] = static_cast<BYTE*>(GlobalAlloc(GPTR, sizes[i]));
                pdev->HalftoneBufferLengths[i] = sizes[i];
            }
        }
        pdev->GrayRow = reinterpret_cast<LONG*>(pdev->HalftoneBuffers[GRAY_ROW_BUFFER]);
        pdev->PackedRow = pdev->HalftoneBuffers[PACKED_ROW_BUFFER];
        pdev->Printer = printer_.handle();
        pdev->OutputCapacity = 0;
    }
    // Frees the buffers before the record that holds their pointers. The printer is a member and
    // is destroyed after this body, so its handle stays valid for as long as the record refers to
    // it.
    ~HalftoneRecord() {
        for (BYTE* buffer : pdev->HalftoneBuffers) {
            GlobalFree(buffer);
        }
        GlobalFree(pdev);
    }
    // The destructor frees raw pointers, so a copy would free the same blocks twice.
    HalftoneRecord(const HalftoneRecord&) = delete;
    HalftoneRecord& operator=(const HalftoneRecord&) = delete;

    // Fills the gray row as the encoder does, with a packed row full of stale bits.
    void SetRow(const Grays& gray) {
        // Nothing is checked here: the caller must keep the row within 3,750 values. RowCounter is
        // left alone, so successive rows on one record continue through the matrix.
        std::copy(gray.begin(), gray.end(), pdev->GrayRow);
        pdev->RowPixels = LONG(gray.size());
        pdev->RowBytes = LONG((gray.size() + 7) / 8);
        // Starting from FF makes a method fail if it only sets bits or leaves the tail of the last
        // byte untouched; from zeros, both mistakes would pass.
        std::fill(pdev->PackedRow, pdev->PackedRow + pdev->RowBytes, 0xFF);
    }
    BOOL Run(Method m) {
        switch (m) {
        case Method::Threshold:
            return HalftoneRowThreshold(pdev);
        case Method::OrderedA:
            return HalftoneRowOrdered(pdev, HalftoneMatrixA);
        case Method::OrderedB:
            return HalftoneRowOrdered(pdev, HalftoneMatrixB);
        case Method::Accumulate:
            return HalftoneRowAccumulate(pdev);
        }
        return FALSE;
    }
    Bytes Packed() const { return Bytes(pdev->PackedRow, pdev->PackedRow + pdev->RowBytes); }
    // Returns a fresh copy of everything the printer has received so far, across all rows. A sink
    // of another type gives an empty result.
    Bytes Received() const {
        auto sink =
            std::dynamic_pointer_cast<spooler::memory_sink>(spooler::get_sink(printer_.handle()));
        return sink ? sink->bytes() : Bytes{};
    }
    HANDLE Printer() const { return printer_.handle(); }

    PDEV* pdev = nullptr;

  private:
    kt739::test::test_printer printer_;
};

// One row through a method: the packed row it leaves, checked against what the printer got.
Bytes HalftoneOneRow(HalftoneRecord& record, Method m, const Grays& gray) {
    const std::size_t before = record.Received().size();
    // Unsigned arithmetic makes the later comparison hold at the wrap as well: FFFFFFFF plus 1 is
    // 0.
    const DWORD counter = record.pdev->RowCounter;
    record.SetRow(gray);
    EXPECT_TRUE(record.Run(m));
    EXPECT_EQ(record.pdev->RowCounter, counter + 1);
    const Bytes packed = record.Packed();
    // Kept in one local because Received returns a new vector on each call, and both iterators
    // below must come from the same one.
    const Bytes received = record.Received();
    const Bytes sent(received.begin() + std::ptrdiff_t(before), received.end());
    EXPECT_EQ(sent, Compress(packed));
    std::size_t at = 0;
    Bytes decoded;
    EXPECT_TRUE(DecodeRow(sent, &at, packed.size(), &decoded));
    EXPECT_EQ(at, sent.size());
    EXPECT_EQ(decoded, packed);
    return packed;
}

// The parentheses matter: braces would build a two-element row from the count and the gray value.
Grays Repeat(LONG gray, std::size_t n) {
    return Grays(n, gray);
}

// --- Worked rows -------------------------------------------------------------------------

struct RowCase {
    // Also the test's name once every character other than a letter or digit has become an
    // underscore, so names must still differ after that replacement.
    const char* name;
    Method method;
    // The ordered and accumulating methods shift grays by this value less 128, so 128 means no
    // shift. The threshold method prints grays up to 255 less this value.
    LONG threshold;
    // The counter before the row runs. Its value modulo 8 picks the matrix row; the other two
    // methods only count with it.
    DWORD rowCounter;
    Grays gray;
    // One bit per pixel, 1 for a printed dot, with the first pixel in the high bit of the first
    // byte. Unused low bits of the last byte are 0.
    Bytes packed;
};

// Pure black and white stand beside 1 and 254, so a row shows whether the shift spares exactly 0
// and 255. It has to be defined before the table below, which copies it during initialization in
// definition order.
const Grays kMixed = {0, 1, 254, 255, 100, 200, 255, 0};

// Worked by hand so that they don't depend on the model further down. In the first row 127, 127, 0
// and 126 are at most 255 - 128 = 127 and print, giving 10101010, or AA. For accumulation at gray
// 128 the sum runs 128 (dot), 256 (no dot, 1 kept), 129 (dot), 257 (no dot, 2 kept), again AA.
const RowCase kRowCases[] = {
    {"threshold 128: 127 prints, 128 does not",
     Method::Threshold,
     128,
     0,
     {127, 128, 127, 128, 0, 255, 126, 129},
     {0xAA}},
    {"threshold 0: white prints too", Method::Threshold, 0, 0, Repeat(255, 8), {0xFF}},
    {"threshold 255: only black prints",
     Method::Threshold,
     255,
     0,
     {0, 1, 255, 0, 2, 0, 0, 128},
     {0x96}},
    {"threshold compares signed values",
     Method::Threshold,
     300,
     0,
     {-45, -44, 0, -46, 255, -1000, INT_MIN, INT_MAX},
     {0x96}},
    {"threshold of the smallest setting prints all",
     Method::Threshold,
     INT_MIN,
     0,
     {0, 255, INT_MAX, 7, 7, 7, 7, 7},
     {0xFF}},
    {"threshold of the largest setting prints only far below black",
     Method::Threshold,
     INT_MAX,
     0,
     {0, 255, 1, 7, 7, 7, 7, INT_MIN + 200},
     {0x01}},
    {"17 pixels pack into 3 bytes", Method::Threshold, 128, 0, Repeat(0, 17), {0xFF, 0xFF, 0x80}},
    {"ordered A, gray 100, row 0", Method::OrderedA, 128, 0, Repeat(100, 8), {0xE1}},
    {"ordered A, gray 100, row 2", Method::OrderedA, 128, 2, Repeat(100, 8), {0xC0}},
    {"ordered A, row of the counter mod 8",
     Method::OrderedA,
     128,
     8 * 1000 + 3,
     Repeat(100, 8),
     {0x0C}},
    {"ordered A columns repeat every 8 pixels",
     Method::OrderedA,
     128,
     7,
     Repeat(100, 16),
     {0x40, 0x40}},
    {"ordered B, gray 100, row 0", Method::OrderedB, 128, 0, Repeat(100, 8), {0xE1}},
    {"ordered B, gray 60, row 0", Method::OrderedB, 128, 0, Repeat(60, 8), {0xF1}},
    {"ordered B, gray 100, row 7", Method::OrderedB, 128, 7, Repeat(100, 8), {0xF3}},
    {"ordered: shift below 0 prints", Method::OrderedA, 0, 0, Repeat(100, 8), {0xFF}},
    {"ordered: shift limited to 255 never prints",
     Method::OrderedA,
     255,
     0,
     Repeat(200, 8),
     {0x00}},
    {"ordered: lighter threshold", Method::OrderedA, 255, 0, Repeat(100, 8), {0x80}},
    {"ordered: black and white are not shifted", Method::OrderedA, 0, 0, kMixed, {0xC9}},
    {"ordered: black and white are not shifted, lighter", Method::OrderedB, 255, 5, kMixed, {0x89}},
    {"ordered: smallest setting", Method::OrderedA, INT_MIN, 0, kMixed, {0xED}},
    {"ordered: largest setting", Method::OrderedB, INT_MAX, 0, kMixed, {0x81}},
    {"ordered: 17 pixels", Method::OrderedA, 128, 0, Repeat(0, 17), {0xFF, 0xFF, 0x80}},
    {"accumulate: gray 128 every second pixel",
     Method::Accumulate,
     128,
     0,
     Repeat(128, 16),
     {0xAA, 0xAA}},
    {"accumulate: gray 64", Method::Accumulate, 128, 0, Repeat(64, 16), {0xEE, 0xEE}},
    {"accumulate: white never prints", Method::Accumulate, 0, 0, Repeat(255, 8), {0x00}},
    {"accumulate: black always prints", Method::Accumulate, 255, 0, Repeat(0, 8), {0xFF}},
    {"accumulate: shift limited to 0", Method::Accumulate, 0, 0, Repeat(100, 8), {0xFF}},
    {"accumulate: shift limited to 255", Method::Accumulate, 255, 0, Repeat(200, 8), {0x00}},
    {"accumulate: shift of 127", Method::Accumulate, 255, 0, Repeat(1, 8), {0xAA}},
    {"accumulate: white adds 255 unshifted", Method::Accumulate, 0, 0, kMixed, {0xED}},
    {"accumulate: smallest setting", Method::Accumulate, INT_MIN, 0, kMixed, {0xED}},
    {"accumulate: largest setting", Method::Accumulate, INT_MAX, 0, kMixed, {0x81}},
    {"accumulate: values beyond the gray range",
     Method::Accumulate,
     128,
     0,
     {INT_MIN, INT_MAX, -5, 300, 1, 254, 254, 0},
     {0xAB}},
    {"accumulate: 17 pixels", Method::Accumulate, 128, 0, Repeat(0, 17), {0xFF, 0xFF, 0x80}},
};

// Found by googletest through argument-dependent lookup, so it has to stay in the namespace of
// RowCase. Failure messages then show the case name instead of the raw bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class RowCaseTest : public testing::TestWithParam<RowCase> {};

TEST_P(RowCaseTest, PackedRowAndWhatThePrinterReceives) {
    const RowCase& c = GetParam();
    HalftoneRecord record(c.threshold);
    record.pdev->RowCounter = c.rowCounter;
    EXPECT_EQ(HalftoneOneRow(record, c.method, c.gray), c.packed);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowCaseTest, testing::ValuesIn(kRowCases),
                         [](const testing::TestParamInfo<RowCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // googletest accepts only letters, digits and underscores in
                                 // these names, while the case names hold colons and commas. The
                                 // cast avoids passing a negative char to isalnum, which is
                                 // undefined.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// Each test of this suite runs once per method, so it may rely only on what all of them share:
// with the default threshold, black prints, white doesn't, and a row that gets past the checks is
// counted.
class EveryMethodTest : public testing::TestWithParam<Method> {};

TEST_P(EveryMethodTest, BitsAfterTheLastPixelAreClearedForEveryWidth) {
    HalftoneRecord record;
    for (std::size_t width = 1; width <= 40; ++width) {
        const Bytes packed = HalftoneOneRow(record, GetParam(), Repeat(0, width));
        ASSERT_EQ(packed.size(), (width + 7) / 8);
        for (std::size_t i = 0; i < width / 8; ++i) {
            EXPECT_EQ(packed[i], 0xFF) << width;
        }
        if (width % 8 != 0) {
            // Keeps the top width % 8 bits. For width 3, FF00 shifted right by 3 is 1FE0, whose
            // low byte is E0: three dots and five clear bits.
            EXPECT_EQ(packed.back(), BYTE(0xFF00 >> (width % 8))) << width;
        }
    }
}

TEST_P(EveryMethodTest, AWhiteRowIsOneZeroRunOnTheWire) {
    HalftoneRecord record;
    // 648 pixels pack into 81 zero bytes, which travel as a zero byte and 81 - 1 = 80, or 50 in
    // hex.
    record.SetRow(Repeat(255, 648));
    EXPECT_TRUE(record.Run(GetParam()));
    EXPECT_EQ(record.Received(), (Bytes{0x00, 0x50}));
}

TEST_P(EveryMethodTest, AnEmptyRowSendsNothingButCounts) {
    HalftoneRecord record;
    record.SetRow({});
    EXPECT_TRUE(record.Run(GetParam()));
    EXPECT_EQ(record.pdev->RowCounter, 1u);
    EXPECT_TRUE(record.Received().empty());
}

// The counter moves even when the write fails, so later rows keep their place in the matrix.
// Compare the refused rows below, where it stays at 0 because the row is turned away before any
// work.
TEST_P(EveryMethodTest, AFailedSpoolerWriteIsTheResultAndTheRowStillCounts) {
    HalftoneRecord record;
    spooler::set_write_script(record.Printer(), {SIZE_MAX, 1});
    record.SetRow(Repeat(0, 24));
    EXPECT_FALSE(record.Run(GetParam()));
    EXPECT_TRUE(record.pdev->JobStatus & JOB_WRITE_FAILED);
    EXPECT_EQ(record.pdev->RowCounter, 1u);
    EXPECT_FALSE(record.Run(GetParam()));
    EXPECT_EQ(record.pdev->RowCounter, 2u);
    EXPECT_TRUE(record.Received().empty());
}

TEST_P(EveryMethodTest, RowsThatDoNotFitTheBuffersAreRefused) {
    HalftoneRecord record;
    record.SetRow(Repeat(0, 8));
    record.pdev->RowBytes = 501; // beyond the packed row's 500 bytes
    EXPECT_FALSE(record.Run(GetParam()));
    // Setting the row again restores both RowBytes and RowPixels, so each refusal has a single
    // cause. The pixel count is one past what fits: 3,751 values would need 15,004 bytes.
    record.SetRow(Repeat(0, 8));
    record.pdev->RowPixels = 3751; // beyond the 3,750 gray values
    EXPECT_FALSE(record.Run(GetParam()));
    record.SetRow(Repeat(0, 8));
    record.pdev->RowPixels = -1;
    EXPECT_FALSE(record.Run(GetParam()));
    EXPECT_EQ(record.pdev->RowCounter, 0u);
    EXPECT_TRUE(record.Received().empty());
}

TEST_P(EveryMethodTest, AnInvalidInstanceIsRefused) {
    HalftoneRecord record;
    record.SetRow(Repeat(0, 8));
    record.pdev->TailTag = 0;
    EXPECT_FALSE(record.Run(GetParam()));
    record.pdev->TailTag = PDEV_TAG;
    EXPECT_EQ(record.pdev->RowCounter, 0u);
    EXPECT_TRUE(record.Received().empty());
}

TEST_P(EveryMethodTest, RowsOfTheWidestCardFitTheBuffers) {
    HalftoneRecord record;
    Grays gray(3750);
    for (std::size_t i = 0; i < gray.size(); ++i) {
        // Black and white alternate because every method agrees on them at this threshold,
        // accumulation included: each white brings the sum to 255 and back to 0, and each black
        // adds nothing. The width is the full gray buffer, and 3,750 bits round up to 469 bytes.
        gray[i] = LONG(i % 2 == 0 ? 255 : 0); // packs as 55 55 ..., no zero byte
    }
    const Bytes packed = HalftoneOneRow(record, GetParam(), gray);
    EXPECT_EQ(packed.size(), 469u);
}

// Also covers the tests of this suite defined further down, such as the comparison with the model.
INSTANTIATE_TEST_SUITE_P(Methods, EveryMethodTest,
                         testing::Values(Method::Threshold, Method::OrderedA, Method::OrderedB,
                                         Method::Accumulate),
                         [](const testing::TestParamInfo<Method>& info) {
                             return std::string(NameOf(info.param));
                         });

// --- Rows in sequence ---------------------------------------------------------------------

TEST(HalftoneRows, MatrixRowsContinueAcrossRectangles) {
    HalftoneRecord record;
    // Gray 100 under matrix A gives, by matrix row: E1 E1 C0 0C 1E 1E 0C 40.
    Bytes first;
    for (int row = 0; row < 3; ++row) {
        const Bytes b = HalftoneOneRow(record, Method::OrderedA, Repeat(100, 8));
        first.insert(first.end(), b.begin(), b.end());
    }
    EXPECT_EQ(first, (Bytes{0xE1, 0xE1, 0xC0}));
    // The next rectangle, wider, starts at matrix row 3.
    Bytes second;
    // Starting from counter 3, these seven rows use matrix rows 3 to 7 and then 0 and 1. Each byte
    // appears twice because the columns repeat after eight pixels.
    for (int row = 0; row < 7; ++row) {
        const Bytes b = HalftoneOneRow(record, Method::OrderedA, Repeat(100, 16));
        second.insert(second.end(), b.begin(), b.end());
    }
    EXPECT_EQ(second, (Bytes{0x0C, 0x0C, 0x1E, 0x1E, 0x1E, 0x1E, 0x0C, 0x0C, 0x40, 0x40, 0xE1, 0xE1,
                             0xE1, 0xE1}));
    EXPECT_EQ(record.pdev->RowCounter, 10u);
}

TEST(HalftoneRows, TheRowCounterWrapsOnToMatrixRowZero) {
    HalftoneRecord record;
    // The matrix height of 8 divides the counter's 32-bit range, so the pattern goes from row 7 to
    // row 0 across the wrap without a jump.
    record.pdev->RowCounter = 0xFFFFFFFFu; // row 7
    EXPECT_EQ(HalftoneOneRow(record, Method::OrderedA, Repeat(100, 8)), Bytes{0x40});
    EXPECT_EQ(record.pdev->RowCounter, 0u);
    EXPECT_EQ(HalftoneOneRow(record, Method::OrderedA, Repeat(100, 8)), Bytes{0xE1});
}

TEST(HalftoneRows, TheRunningSumStartsAfreshOnEveryRow) {
    HalftoneRecord record;
    // Gray 64 over five pixels leaves a sum of 65; carried over, the next row would be D8.
    EXPECT_EQ(HalftoneOneRow(record, Method::Accumulate, Repeat(64, 5)), Bytes{0xE8});
    EXPECT_EQ(HalftoneOneRow(record, Method::Accumulate, Repeat(64, 5)), Bytes{0xE8});
}

TEST(HalftoneRows, EveryMethodCountsItsRows) {
    HalftoneRecord record;
    const Method methods[] = {Method::Threshold, Method::OrderedA, Method::OrderedB,
                              Method::Accumulate};
    for (Method m : methods) {
        HalftoneOneRow(record, m, Repeat(128, 8));
    }
    EXPECT_EQ(record.pdev->RowCounter, 4u);
}

// The upper bound keeps white blank: 255, and any gray limited to 255, is above every entry. The
// lower bound lets an unshifted gray of 1 print in every cell. The four single entries pin the
// orientation of the tables, row index first.
TEST(HalftoneMatrices, EntriesLieBetween1And254) {
    for (const auto* matrix : {HalftoneMatrixA, HalftoneMatrixB}) {
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                EXPECT_GE(matrix[r][c], 1) << r << "," << c;
                EXPECT_LE(matrix[r][c], 254) << r << "," << c;
            }
        }
    }
    EXPECT_EQ(HalftoneMatrixA[0][0], 254);
    EXPECT_EQ(HalftoneMatrixA[7][7], 67);
    EXPECT_EQ(HalftoneMatrixB[3][5], 177);
    EXPECT_EQ(HalftoneMatrixB[7][0], 164);
}

// --- The methods against a plain per-pixel model -------------------------------------------

bool ModelDot(Method m, LONG threshold, DWORD rowCounter, std::size_t i, LONG g,
              std::int64_t* sum) {
    // 64-bit arithmetic, because the smallest threshold less 128 and the later additions would
    // overflow a LONG.
    const std::int64_t a = std::int64_t(threshold) - 128;
    std::int64_t v = g;
    switch (m) {
    case Method::Threshold:
        return std::int64_t(g) <= 255 - std::int64_t(threshold);
    case Method::OrderedA:
    case Method::OrderedB: {
        const BYTE(*matrix)[8] = m == Method::OrderedA ? HalftoneMatrixA : HalftoneMatrixB;
        // Exactly 0 and 255 skip the shift; everything else takes it, including values outside the
        // gray range. Only the upper end is limited here, since a negative result prints anyway:
        // gray 100 at threshold 0 becomes -28.
        if (g != 0 && g != 255) {
            v = std::min<std::int64_t>(v + a, 255);
        }
        return v < 0 || v <= matrix[rowCounter % 8][i % 8];
    }
    case Method::Accumulate:
        if (g != 0 && g != 255) {
            // Unlike the ordered methods, this limits both ends, because the value goes into the
            // sum and a negative one would carry into later pixels.
            v = std::clamp<std::int64_t>(v + a, 0, 255);
        }
        *sum += v;
        // The error is carried by keeping what exceeds 255. At gray 64 the sums 64, 128 and 192
        // print, then 256 leaves a gap and keeps 1, so three pixels in four are dots.
        if (*sum < 255) {
            return true;
        }
        *sum -= 255;
        return false;
    }
    return false;
}

// Starts from zeroed bytes and only sets bits, so the padding after the last pixel is clear
// without a separate step.
Bytes ModelRow(Method m, LONG threshold, DWORD rowCounter, const Grays& gray) {
    Bytes packed((gray.size() + 7) / 8, 0);
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < gray.size(); ++i) {
        if (ModelDot(m, threshold, rowCounter, i, gray[i], &sum)) {
            packed[i / 8] |= std::uint8_t(0x80 >> (i % 8));
        }
    }
    return packed;
}

TEST_P(EveryMethodTest, MatchesThePlainModelOnSeededRandomRows) {
    const Method m = GetParam();
    // A fixed seed per method makes a failure repeatable while giving each method different rows.
    std::mt19937 rng(739 + unsigned(m));
    auto uniform = [&rng](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    // Besides the ordinary range, 383 and -127 shift by 255 and -255, enough to push every gray
    // from 1 to 254 to an end of the scale. The two extremes exercise the overflow handling.
    const LONG thresholds[] = {128, 0,   255,  1,    127, 129,     -1,
                               256, 383, -127, -300, 700, INT_MIN, INT_MAX};
    for (LONG threshold : thresholds) {
        HalftoneRecord record(threshold);
        for (int row = 0; row < 60; ++row) {
            record.pdev->RowCounter = DWORD(uniform(0, UINT32_MAX));
            // Saved first, because running the row advances the counter and the model needs the
            // value the row started with.
            const DWORD counter = record.pdev->RowCounter;
            Grays gray(std::size_t(uniform(1, 700)));
            // Kinds of row: any gray; mid grays; one pixel in ten out of the gray range, just
            // above it, or anywhere at all.
            const int kind = int(uniform(0, 4));
            // Of the pixels that aren't drawn as outliers, one in five is exactly black or white
            // in every kind of row, so the unshifted values keep mixing with shifted ones.
            for (LONG& g : gray) {
                if (kind == 3 && uniform(0, 9) == 0) {
                    g = LONG(uniform(256, 511));
                } else if (kind == 4 && uniform(0, 9) == 0) {
                    g = LONG(uniform(0, 1) == 0 ? uniform(-600, 600) : uniform(INT_MIN, INT_MAX));
                } else if (uniform(0, 4) == 0) {
                    g = uniform(0, 1) == 0 ? 0 : 255;
                } else {
                    g = LONG(kind == 0 ? uniform(0, 255) : uniform(96, 160));
                }
            }
            ASSERT_EQ(HalftoneOneRow(record, m, gray), ModelRow(m, threshold, counter, gray))
                << "threshold " << threshold << " row " << row << " width " << gray.size();
        }
    }
}

// --- Row compression ---------------------------------------------------------------------

struct CompressCase {
    const char* name;
    Bytes in;
    Bytes out;
};

// Parentheses again, so that n is a length and not an element.
Bytes Zeros(std::size_t n) {
    return Bytes(n, 0);
}

// The lengths around 256 matter most, since one pair can't hold more: 300 zeros split into 256 and
// 44, giving 00 FF and 00 2B, and 257 leave a second run of one, 00 00. A lone zero grows to two
// bytes.
const CompressCase kCompressCases[] = {
    {"nothing", {}, {}},
    {"FF 00 FF", {0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0x00, 0xFF}},
    {"300 zeros", Zeros(300), {0x00, 0xFF, 0x00, 0x2B}},
    {"two zeros", Zeros(2), {0x00, 0x01}},
    {"one zero", Zeros(1), {0x00, 0x00}},
    {"256 zeros", Zeros(256), {0x00, 0xFF}},
    {"257 zeros", Zeros(257), {0x00, 0xFF, 0x00, 0x00}},
    {"512 zeros", Zeros(512), {0x00, 0xFF, 0x00, 0xFF}},
    {"no zeros", {0x01, 0x80, 0xFF}, {0x01, 0x80, 0xFF}},
    {"zero last", {0x05, 0x00}, {0x05, 0x00, 0x00}},
    {"runs between data",
     {0x00, 0x00, 0x00, 0x07, 0x00, 0x10, 0x00, 0x00},
     {0x00, 0x02, 0x07, 0x00, 0x00, 0x10, 0x00, 0x01}},
};

void PrintTo(const CompressCase& c, std::ostream* os) {
    *os << c.name;
}

class CompressCaseTest : public testing::TestWithParam<CompressCase> {};

TEST_P(CompressCaseTest, Encodes) {
    EXPECT_EQ(Compress(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompressCaseTest, testing::ValuesIn(kCompressCases),
                         [](const testing::TestParamInfo<CompressCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // Only spaces are replaced here, so these case names must
                                 // otherwise consist of letters, digits or underscores.
                                 ch = ch == ' ' ? '_' : ch;
                             }
                             return name;
                         });

TEST(CompressRow, RoundTripsSeededRandomRowsThroughTheDecoder) {
    std::mt19937 rng(5005);
    auto uniform = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    for (int trial = 0; trial < 2000; ++trial) {
        Bytes row;
        const std::size_t length = std::size_t(uniform(0, 600));
        const int zeroShare = uniform(0, 10); // tenths of the row in zero runs
        while (row.size() < length) {
            // One run in four may reach 700 bytes, so zero runs longer than 256 turn up and have
            // to be split; the rest stay at 12 or fewer to mix data and zeros closely. The inner
            // loop cuts the last run at the row length.
            const std::size_t run = std::size_t(uniform(1, uniform(0, 3) == 0 ? 700 : 12));
            // Drawn once per run, not per byte: a share of 0 gives a row without zeros and a share
            // of 10 a row of nothing else. Neighboring zero runs join into one.
            const bool zeros = uniform(1, 10) <= zeroShare;
            for (std::size_t k = 0; k < run && row.size() < length; ++k) {
                row.push_back(zeros ? 0 : std::uint8_t(uniform(1, 255)));
            }
        }
        const Bytes packed = Compress(row);
        std::size_t at = 0;
        Bytes decoded;
        ASSERT_TRUE(DecodeRow(packed, &at, row.size(), &decoded)) << trial;
        EXPECT_EQ(at, packed.size()) << trial;
        ASSERT_EQ(decoded, row) << trial;
    }
}

// Isolated zeros cost the most, as each becomes two bytes. A row that starts and ends with one,
// which needs an odd length, takes (3 * length + 1) / 2 bytes: 00 5A 00 becomes 00 00 5A 00 00,
// five bytes for three. Even lengths are held only to the bound.
TEST(CompressRow, AlternatingZerosReachTheWorstCaseBoundExactly) {
    for (std::size_t length = 0; length <= 1001; ++length) {
        Bytes row(length);
        for (std::size_t i = 0; i < length; ++i) {
            row[i] = i % 2 == 0 ? 0 : 0x5A;
        }
        const Bytes packed = Compress(row);
        ASSERT_LE(packed.size(), CompressedRowLimit(DWORD(length))) << length;
        if (length % 2 == 1) {
            EXPECT_EQ(packed.size(), CompressedRowLimit(DWORD(length))) << length;
        }
    }
    // 500 is the largest packed row the record allows, and 15,000 the size of its buffers 1 to 3,
    // so even the worst row fits one of them when compressed.
    EXPECT_LE(CompressedRowLimit(500), 15000u);
}

// --- Buffer access -----------------------------------------------------------------------

TEST(GetHalftoneBuffer, AnswersEachEntryAndRefusesOthers) {
    HalftoneRecord record;
    for (int i = 0; i < HALFTONE_BUFFER_COUNT; ++i) {
        EXPECT_EQ(GetHalftoneBuffer(record.pdev, i), record.pdev->HalftoneBuffers[i]) << i;
    }
    // Null has two meanings here: a valid entry that has no buffer, as for 0, and a refused index
    // or record.
    EXPECT_EQ(GetHalftoneBuffer(record.pdev, 0), nullptr);
    EXPECT_NE(GetHalftoneBuffer(record.pdev, 1), nullptr);
    EXPECT_EQ(GetHalftoneBuffer(record.pdev, 5), nullptr);
    EXPECT_EQ(GetHalftoneBuffer(record.pdev, -1), nullptr);
    EXPECT_EQ(GetHalftoneBuffer(nullptr, 1), nullptr);
    record.pdev->HeadTag = 0x8A05;
    EXPECT_EQ(GetHalftoneBuffer(record.pdev, 1), nullptr);
    // Restored before the size is changed, so that the next refusal comes from RecordSize alone.
    record.pdev->HeadTag = PDEV_TAG;
    record.pdev->RecordSize = sizeof(PDEV) - 1;
    EXPECT_EQ(GetHalftoneBuffer(record.pdev, 1), nullptr);
    record.pdev->RecordSize = sizeof(PDEV);
}

} // namespace
