// Drawn bands encoded by the driver and decoded by the printer side: the card the printer shows
// is the band bitmap halftoned by a plain reference, inside the drawn rectangles only.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "output/job_fixture.h"
#include "output/vector_level.h"
#include "printer/raster.h"
#include "printer/stream.h"
#include "render/drawn_region.h"

namespace {

using kt739::test::device_surfobj;
using kt739::test::enabled_device;
using kt739::test::printed_bytes;
using kt739::test::settings_with;
namespace printer = kt739::printer;

// Used by method 2, as kMatrixB is by method 3. Entries are picked by the row counter and by the
// column within the rectangle, both modulo 8. They all lie between 1 and 254, so an adjusted gray
// of 0 gives a dot at each position and 255 gives none.
constexpr BYTE kMatrixA[8][8] = {
    {254, 179, 113, 47, 4, 9, 27, 165}, {221, 197, 122, 45, 1, 14, 32, 153},
    {143, 133, 79, 59, 41, 36, 54, 87}, {17, 21, 50, 70, 100, 108, 76, 62},
    {4, 7, 25, 171, 254, 187, 117, 47}, {1, 12, 30, 158, 237, 207, 127, 43},
    {39, 34, 54, 91, 147, 137, 83, 57}, {96, 104, 73, 64, 19, 23, 52, 67}};
constexpr BYTE kMatrixB[8][8] = {
    {254, 231, 181, 94, 8, 19, 52, 223},    {249, 239, 189, 85, 1, 27, 60, 214},
    {206, 198, 148, 119, 77, 69, 110, 156}, {31, 39, 98, 135, 169, 177, 144, 123},
    {8, 14, 48, 227, 254, 235, 185, 89},    {1, 23, 56, 219, 249, 243, 194, 81},
    {73, 64, 106, 160, 210, 202, 152, 114}, {164, 173, 139, 127, 35, 44, 102, 131}};

// The gray level of a band bitmap pixel, read the plain way.
LONG reference_gray(const SURFOBJ& band, DWORD mode, LONG x, LONG y) {
    // pvScan0 is the top row and lDelta the signed step to the next one, so this holds for bitmaps
    // stored in either direction.
    const BYTE* row = static_cast<const BYTE*>(band.pvScan0) + y * band.lDelta;
    if (mode == 0) {
        // The leftmost pixel is the high bit. For x = 10 this is byte 1 shifted right by 5; a set
        // bit is white.
        return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    }
    if (mode == 1) {
        return row[x];
    }
    const BYTE* p = row + 3 * x;
    // The weights add up to 16, so white stays at exactly 255 and the result can't leave the range
    // 0 to 255.
    return (5 * p[0] + 9 * p[1] + 2 * p[2]) / 16;
}

// Pure black and white pass unchanged whatever the threshold is. Other grays move by threshold -
// 128 and are capped at the top only: at threshold 150 a gray of 250 becomes 255, while at 100 a
// gray of 20 becomes -8. The callers deal with the negative values.
LONG adjusted(LONG g, LONG threshold) {
    if (g == 0 || g == 255) {
        return g;
    }
    g += threshold - 128;
    return g > 255 ? 255 : g;
}

// One row of dots by the halftoning method, from the pixel grays of the row.
std::vector<bool> reference_row(const std::vector<LONG>& gray, DWORD method, LONG threshold,
                                DWORD row_counter) {
    std::vector<bool> dots(gray.size());
    LONG sum = 0;
    for (std::size_t i = 0; i < gray.size(); ++i) {
        LONG g = gray[i];
        switch (method) {
        case 2:
        case 3: {
            const BYTE(*m)[8] = method == 2 ? kMatrixA : kMatrixB;
            LONG a = adjusted(g, threshold);
            // The column is counted from the rectangle's left edge, not the page's, so the same
            // gray can give other dots when the rectangle starts elsewhere.
            dots[i] = a < 0 || a <= m[row_counter % 8][i % 8];
            break;
        }
        // The remainder is carried along the row and starts at zero on each row. A steady adjusted
        // gray of 100 sums to 100 and 200 (dots), then 300 (no dot, 45 carried on), then 145 and
        // 245 (dots) and 345 (no dot). The carried sum stays below 255, so black gives a dot and
        // white gives none.
        case 4: {
            LONG a = adjusted(g, threshold);
            a = a < 0 ? 0 : a;
            sum += a;
            dots[i] = sum < 255;
            if (!dots[i]) {
                sum -= 255;
            }
            break;
        }
        default:
            // The plain cut, for any other method number. It uses the threshold directly, without
            // the exemption for black and white: 150 gives dots for grays up to 105, 256 gives
            // none even for black, and -1 gives dots even for white.
            dots[i] = g <= 255 - threshold;
        }
    }
    return dots;
}

// One combination of page settings. Orientation 1 is portrait and 2 is landscape; the threshold is
// used differently by method 1 than by methods 2 to 4.
struct RoundTripCase {
    DWORD color_mode;
    DWORD color_option;
    DWORD orientation;
    DWORD rotation;
    DWORD method;
    LONG threshold;
};

class EncodeRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Fills the band with noise, tracks some rectangles, and works out the expected dots from the band
// before the driver encodes it. The stream is then decoded and compared dot by dot, blank areas
// included.
TEST_P(EncodeRoundTrip, PrinterShowsTheHalftonedDrawnRectangles) {
    const RoundTripCase& c = GetParam();
    DRVDEVMODE s = settings_with(c.color_mode, c.orientation);
    s.Private.ColorOption = c.color_option;
    s.Private.Rotation = c.rotation;
    s.Private.HalftoneMode = c.method;
    s.Private.Threshold = c.threshold;
    enabled_device device(s);
    ASSERT_NE(device.enable_surface(), nullptr);
    PDEV* pdev = device.pdev();
    // The reference reads the band at page coordinates, which holds only when the bitmap isn't
    // turned against the page.
    ASSERT_EQ(pdev->Plan.BandLayout, BAND_LAYOUT_HORIZONTAL);
    SURFOBJ so = device_surfobj(device);
    DrvStartDoc(&so, nullptr, 1);
    DrvStartPage(&so);

    SURFOBJ& band = *pdev->BandSurfObj;
    // Seeded from the case, so a failing case can be run again with the same noise.
    std::mt19937 random(c.color_mode * 1000 + c.rotation * 100 + c.method * 10 + c.orientation);
    auto* bits = static_cast<BYTE*>(band.pvBits);
    for (ULONG i = 0; i < band.cjBits; ++i) {
        bits[i] = BYTE(random());
    }
    const LONG w = pdev->Band.PageWidth;
    const LONG h = pdev->Band.PageHeight;
    for (int k = 0; k < 6; ++k) {
        LONG left = LONG(random() % w);
        LONG top = LONG(random() % h);
        // The order in which the two random calls are evaluated is up to the compiler, so
        // rectangles may differ between builds. The reference reads them back from the device and
        // fits either way.
        TrackDrawnRegion(pdev, left, top, left + LONG(random() % 90), top + LONG(random() % 40));
    }
    TrackDrawnRegion(pdev, w - 20, h - 3, w + 50, h + 50); // cut at the page's edges

    std::vector<BYTE> expected(std::size_t(w) * std::size_t(h), 0);
    // The counter runs on from one rectangle to the next instead of restarting. After a first
    // rectangle of 5 rows, the second one begins 5 matrix rows further on.
    DWORD counter = pdev->RowCounter;
    for (DWORD r = 0; r < pdev->DrawnRectCount; ++r) {
        const DRAWNRECT& rect = pdev->DrawnRects[r];
        // Tracked rectangles include their right and bottom edges, unlike a RECTL.
        for (LONG y = rect.top; y <= rect.bottom; ++y) {
            std::vector<LONG> gray;
            for (LONG x = rect.left; x <= rect.right; ++x) {
                gray.push_back(reference_gray(band, pdev->SurfaceMode, x, y));
            }
            std::vector<bool> dots = reference_row(gray, c.method, c.threshold, counter++);
            for (LONG x = rect.left; x <= rect.right; ++x) {
                // Both dots and blanks are written, so where two rectangles overlap the later one
                // decides.
                expected[std::size_t(y) * std::size_t(w) + std::size_t(x)] = dots[x - rect.left];
            }
        }
    }
    DrvSendPage(&so);
    DrvEndDoc(&so, 0);

    auto stream = printed_bytes(device);
    printer::document document = printer::parse_stream(stream);
    ASSERT_EQ(document.pages.size(), 1u);
    auto geometry = printer::card_geometry(c.orientation == 1 ? printer::orientation::portrait
                                                              : printer::orientation::landscape);
    printer::dot_image page = printer::render_page(document.pages[0], geometry);
    // The sizes must match before the dots are compared by one shared index.
    ASSERT_EQ(page.width, std::size_t(w));
    ASSERT_EQ(page.height, std::size_t(h));
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        mismatches += expected[i] != page.dots[i];
    }
    EXPECT_EQ(mismatches, 0u);
}

// Gives 64 portrait cases (four modes, four rotations, four methods) and 32 landscape ones.
// Landscape is left to modes 2 and 3, because the test needs a band that isn't cut into vertical
// strips.
std::vector<RoundTripCase> all_cases() {
    std::vector<RoundTripCase> cases;
    const std::pair<DWORD, DWORD> modes[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}};
    for (auto [mode, option] : modes) {
        for (DWORD rotation = 0; rotation < 4; ++rotation) {
            for (DWORD method = 1; method <= 4; ++method) {
                // At 128 the adjustment would be zero, so methods 2 to 4 get 150 to shift the
                // grays up. The landscape cases use 100, which shifts them down and makes some
                // negative.
                cases.push_back({mode, option, 1, rotation, method, method == 1 ? 128 : 150});
                if (mode >= 2) {
                    cases.push_back({mode, option, 2, rotation, method, 100});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeRoundTrip, testing::ValuesIn(all_cases()));

// A page encoded at one vector level: its stream, and how many dots the printer shows that the
// plain per-pixel procedure does not.
struct FastPathPage {
    std::vector<std::uint8_t> stream;
    std::size_t mismatches = 0;
};

// The band and the rectangles depend on the seed but not on the level, so calls that differ only
// in level encode the same page and their streams can be compared.
FastPathPage encode_random_page(DWORD color_mode, DWORD method, LONG threshold, DWORD level,
                                unsigned seed) {
    DRVDEVMODE s = settings_with(color_mode, 1);
    s.Private.ColorOption = color_mode == 3 ? 1 : 0;
    s.Private.HalftoneMode = method;
    s.Private.Threshold = threshold;
    enabled_device device(s);
    // EXPECT, because ASSERT returns without a value and can't be used in a function that returns
    // one.
    EXPECT_NE(device.enable_surface(), nullptr);
    PDEV* pdev = device.pdev();
    // Replaces the level the device came with, and has to be set before the page is encoded.
    pdev->VectorLevel = level;
    SURFOBJ so = device_surfobj(device);
    DrvStartDoc(&so, nullptr, 1);
    DrvStartPage(&so);

    // Random bytes with runs of black and white, which the methods treat apart.
    SURFOBJ& band = *pdev->BandSurfObj;
    std::mt19937 random(seed);
    auto* bits = static_cast<BYTE*>(band.pvBits);
    for (ULONG i = 0; i < band.cjBits;) {
        // Runs of 1 to 40 bytes: about a quarter black, a quarter white and half noise. The inner
        // loop also checks the buffer's end, which the last run may reach.
        const ULONG run = 1 + random() % 40;
        const unsigned kind = random() % 4;
        for (ULONG k = 0; k < run && i < band.cjBits; ++k, ++i) {
            bits[i] = kind == 0 ? 0 : kind == 1 ? 255 : BYTE(random());
        }
    }
    const LONG w = pdev->Band.PageWidth;
    const LONG h = pdev->Band.PageHeight;
    for (int k = 0; k < 12; ++k) {
        const LONG left = LONG(random() % w);
        const LONG top = LONG(random() % h);
        // Up to 400 columns wide, so that long rows are covered as well as short ones, with left
        // edges at any column.
        TrackDrawnRegion(pdev, left, top, left + LONG(random() % 400), top + LONG(random() % 30));
    }
    TrackDrawnRegion(pdev, 0, h - 12, w - 1, h - 1); // whole rows

    std::vector<BYTE> expected(std::size_t(w) * std::size_t(h), 0);
    DWORD counter = pdev->RowCounter;
    for (DWORD r = 0; r < pdev->DrawnRectCount; ++r) {
        const DRAWNRECT& rect = pdev->DrawnRects[r];
        for (LONG y = rect.top; y <= rect.bottom; ++y) {
            std::vector<LONG> gray;
            for (LONG x = rect.left; x <= rect.right; ++x) {
                gray.push_back(reference_gray(band, pdev->SurfaceMode, x, y));
            }
            std::vector<bool> dots = reference_row(gray, method, threshold, counter++);
            for (LONG x = rect.left; x <= rect.right; ++x) {
                expected[std::size_t(y) * std::size_t(w) + std::size_t(x)] = dots[x - rect.left];
            }
        }
    }
    DrvSendPage(&so);
    DrvEndDoc(&so, 0);

    FastPathPage page;
    page.stream = printed_bytes(device);
    printer::document document = printer::parse_stream(page.stream);
    EXPECT_EQ(document.pages.size(), 1u);
    printer::dot_image dots = printer::render_page(
        document.pages[0], printer::card_geometry(printer::orientation::portrait));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        page.mismatches += expected[i] != dots.dots[i];
    }
    return page;
}

// The threshold isn't part of the case; the test goes through its own list of them.
struct FastPathCase {
    DWORD color_mode;
    DWORD method;
};

class EncodeFastPaths : public testing::TestWithParam<FastPathCase> {};

// The row loops of every vector level the processor has, on random bands, rectangles at any
// column and thresholds on both sides of every limit: the plain procedure's dots, and the same
// bytes at every level.
TEST_P(EncodeFastPaths, MatchThePlainProcedureAtEveryVectorLevel) {
    const FastPathCase& c = GetParam();
    // On a processor without AVX2 only the baseline runs. Its dots are still checked against the
    // reference, but there is no second stream to compare.
    std::vector<DWORD> levels = {VECTOR_LEVEL_BASELINE};
    if (DetectVectorLevel() == VECTOR_LEVEL_AVX2) {
        levels.push_back(VECTOR_LEVEL_AVX2);
    }
    // For the plain cut, 0 gives dots everywhere, 1 spares only white, 255 leaves only black and
    // 256 gives none. For the other methods, -300 pushes each gray between black and white below
    // zero, and 383 and above pushes each of them to 255.
    for (LONG threshold : {-300, -1, 0, 1, 100, 128, 200, 254, 255, 256, 383, 384, 700}) {
        // Adding 300 keeps the last term from going negative at the lowest threshold. The level is
        // left out on purpose, so that each level gets the same page.
        const unsigned seed = c.color_mode * 100000 + c.method * 1000 + unsigned(threshold + 300);
        std::vector<std::uint8_t> first;
        for (DWORD level : levels) {
            FastPathPage page = encode_random_page(c.color_mode, c.method, threshold, level, seed);
            EXPECT_EQ(page.mismatches, 0u) << "threshold " << threshold << ", level " << level;
            if (first.empty()) {
                first = page.stream;
            } else {
                // Stricter than equal dots, since different streams can print the same picture.
                EXPECT_EQ(page.stream, first) << "threshold " << threshold << ", level " << level;
            }
        }
    }
}

std::vector<FastPathCase> fast_path_cases() {
    std::vector<FastPathCase> cases;
    for (DWORD mode = 0; mode < 4; ++mode) {
        // Method 0 takes the plain cut, as method 1 does.
        for (DWORD method : {1u, 2u, 3u, 4u, 0u}) {
            cases.push_back({mode, method});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeFastPaths, testing::ValuesIn(fast_path_cases()));

// A landscape one-bit page is stored a quarter turn from the printer's frame. The encoder reads
// each frame row down a column of the band bitmap, so the frame shows the page turned.
TEST(EncodeLandscape, OneBitStripsAreReadThroughTheQuarterTurn) {
    for (DWORD landscape_rotation : {0u, 1u}) {
        DRVDEVMODE s = settings_with(0, 2, landscape_rotation);
        // No further rotation, so the quarter turn of the landscape layout is the only one to
        // account for.
        s.Private.Rotation = 0;
        enabled_device device(s);
        ASSERT_NE(device.enable_surface(), nullptr);
        PDEV* pdev = device.pdev();
        SURFOBJ so = device_surfobj(device);
        DrvStartDoc(&so, nullptr, 1);
        DrvStartPage(&so);
        // An L: a long bar along the top of the landscape page and a short one down its left.
        RECTL bar = {10, 20, 900, 30};
        RECTL foot = {10, 20, 20, 600};
        EngEraseSurface(pdev->BandSurfObj, &bar, 0);
        EngEraseSurface(pdev->BandSurfObj, &foot, 0);
        // The box around both bars, with inclusive edges: 899 and 599 for the exclusive 900 and
        // 600. It also takes in the white area between the bars, which must print blank.
        TrackDrawnRegion(pdev, 10, 20, 899, 599);
        DrvSendPage(&so);
        DrvEndDoc(&so, 0);

        printer::document document = printer::parse_stream(printed_bytes(device));
        auto geometry = printer::card_geometry(printer::orientation::landscape);
        printer::dot_image frame = printer::rasterize_frame(document.pages[0], geometry);
        // The landscape page's size. The printer's frame is the other way round, 648 wide and 1027
        // high.
        const LONG w = 1027;
        const LONG h = 648;
        std::size_t wrong = 0;
        std::size_t dots = 0;
        for (LONG y = 0; y < h; ++y) {
            for (LONG x = 0; x < w; ++x) {
                bool inked = (x >= bar.left && x < bar.right && y >= bar.top && y < bar.bottom) ||
                             (x >= foot.left && x < foot.right && y >= foot.top && y < foot.bottom);
                // Layout 34 turns page pixel (x, y) to frame (y, W - 1 - x); layout 18 to
                // (H - 1 - y, x).
                LONG u = landscape_rotation == 0 ? y : h - 1 - y;
                // Page pixel (10, 20) is expected at frame (20, 1016) for rotation 0 and at (627,
                // 10) for rotation 1.
                LONG v = landscape_rotation == 0 ? w - 1 - x : x;
                wrong += frame.at(std::size_t(u), std::size_t(v)) != inked;
                dots += inked;
            }
        }
        EXPECT_EQ(wrong, 0u) << "landscape rotation " << landscape_rotation;
        // The bars cover 8900 and 5800 dots and share 100, which makes 14600. The bound makes sure
        // the comparison wasn't made on a nearly empty page.
        EXPECT_GT(dots, 10000u);
    }
}

} // namespace
