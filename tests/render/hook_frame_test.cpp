// The drawing hooks' shared frame and their per-hook rules, called as the engine calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "color/dithering.h"
#include "engine/clip_object.h"
#include "render/draw_frame.h"
#include "render/page_fixture.h"

namespace {

using kt739::test::page_in_progress;
using kt739::test::settings_with;
namespace engine = kt739::engine;
namespace kernel = kt739::kernel;

// Calls the drawing hooks and their helpers directly and checks the bytes in the band and the list
// of drawn rectangles. The first tests need no more than a zeroed PDEV with a few fields set; most
// others start a page through page_in_progress, whose destructor finishes it. Tests of one-bit
// output clear the band before drawing, so a stray bit shows up as a non-zero byte. In those bytes
// the leftmost pixel is the highest bit, and pixel x lies in byte x / 8.
TEST(TranslateToBand, MovesOriginsIntoTheBandUnlessACoordinateIsNegative) {
    PDEV pdev{};
    pdev.BandOrigin = {0, 512};
    struct Case {
        POINTL in, out;
    };
    // With the band at row 512, (10, 20) becomes 20 - 512 = -492: the input decides, and the
    // result may be negative. A negative x or y leaves both coordinates alone, as (-1, 600) shows,
    // while zero still counts as translatable.
    const Case cases[] = {
        {{10, 20}, {10, -492}}, {{5, -3}, {5, -3}}, {{-1, 600}, {-1, 600}}, {{0, 512}, {0, 0}}};
    for (const Case& c : cases) {
        POINTL out = TranslateToBand(&pdev, c.in);
        EXPECT_EQ(out.x, c.out.x);
        EXPECT_EQ(out.y, c.out.y);
    }
}

TEST(BandOrigin, IsTranslatedOnlyOnEightAndTwentyFourBitBands) {
    for (DWORD mode : {0u, 1u, 2u, 3u}) {
        PDEV pdev{};
        pdev.SurfaceMode = mode;
        pdev.BandOrigin = {0, 100};
        POINTL origin = {5, 300};
        POINTL storage;
        POINTL* result = BandOrigin(&pdev, &origin, &storage);
        // Mode 0 keeps 300; the other three modes subtract the band's row, 300 - 100 = 200.
        EXPECT_EQ(result->y, mode == 0 ? 300 : 200) << mode;
        // A missing origin must stay missing, even though storage for a translated one was
        // supplied.
        EXPECT_EQ(BandOrigin(&pdev, nullptr, &storage), nullptr);
    }
}

TEST(GrayBrushes, LinesArePureBlackOrWhiteAndFillsKeepTheirLevel) {
    page_in_progress page(settings_with(1, 1));
    struct Case {
        ULONG rgb;
        ULONG fill;
        ULONG line;
    };
    // 0xFE is 254, one short of white, and its line is already black: a line is white only at 255.
    // Fills keep the level itself, so 0xC8 gives 200.
    const Case cases[] = {
        {0x00FEFEFE, 254, 0}, {0x00FFFFFF, 255, 255}, {0x00C8C8C8, 200, 0}, {0x00000000, 0, 0}};
    for (const Case& c : cases) {
        auto brush = page.brush(c.rgb);
        ASSERT_NE(brush, nullptr);
        BRUSHOBJ fill;
        BRUSHOBJ line;
        // The helpers return the storage they were handed. The check is fatal because the values
        // below are read from that storage and not through the returned pointer.
        ASSERT_EQ(MakeGrayBrush(page.pdev, &brush->bo, &fill), &fill);
        EXPECT_EQ(fill.iSolidColor, c.fill);
        ASSERT_EQ(MakeLineBrush(page.pdev, &brush->bo, &line), &line);
        EXPECT_EQ(line.iSolidColor, c.line);
        // The realized brush pointer is carried over, so the copy differs from the original in
        // colour without losing its realization.
        EXPECT_EQ(line.pvRbrush, brush->bo.pvRbrush);
    }
    BRUSHOBJ storage;
    EXPECT_EQ(MakeGrayBrush(page.pdev, nullptr, &storage), nullptr);
}

// The dither pattern row of a level, as the driver's table holds it.
BYTE pattern_byte(const PDEV* pdev, ULONG gray, LONG row, LONG column) {
    // Each level has 16 rows of two bytes, so the pattern repeats every 16 pixels both ways. The
    // column counts bytes, not pixels: row 17, column 3 reads offset 2 * 1 + 1 = 3 within the
    // level.
    return pdev->WorkBuffers[DITHER_TABLE_BUFFER]
                            [gray * DITHER_PATTERN_BYTES + 2 * (row % 16) + column % 2];
}

TEST(FillBandPattern, ReplacesOnlyTheRectanglesBitsWithThePatternInPhase) {
    DRVDEVMODE s = settings_with(0, 1);
    s.Private.PatternIndexA = 2; // an 8 x 8 matrix, so rows differ
    page_in_progress page(s);
    std::memset(page.pdev->BandSurfObj->pvBits, 0, page.pdev->BandSurfObj->cjBits);
    // Left, top, right and bottom are all inclusive here, unlike a RECTL, whose right and bottom
    // lie outside. Pixels 3 to 5 give 0x10 + 0x08 + 0x04 = 0x1C.
    FillBandPattern(page.pdev->BandSurfObj, 3, 0, 5, 0, 255);
    EXPECT_EQ(page.band_row(0)[0], 0x1C); // pixels 3, 4 and 5 only
    EXPECT_EQ(page.band_row(1)[0], 0x00);

    const ULONG gray = 100;
    // Pixels 16 to 47 fill bytes 2 to 5 exactly. Rows 14 to 17 cross the end of the 16-row
    // pattern, so row 16 must start again at pattern row 0; a pattern counted from the rectangle's
    // top would fail here.
    FillBandPattern(page.pdev->BandSurfObj, 16, 14, 47, 17, gray);
    for (LONG y = 14; y <= 17; ++y) {
        for (LONG c = 2; c <= 5; ++c) {
            EXPECT_EQ(page.band_row(y)[c], pattern_byte(page.pdev, gray, y, c)) << y << "," << c;
        }
    }
    EXPECT_EQ(page.band_row(18)[2], 0x00);
}

TEST(FillBandPattern, ClampsEveryEdgeToTheBand) {
    page_in_progress page(settings_with(0, 1));
    std::memset(page.pdev->BandSurfObj->pvBits, 0, page.pdev->BandSurfObj->cjBits);
    // A caller's rectangle before the bitmap's start writes nothing outside it.
    FillBandPattern(page.pdev->BandSurfObj, -5, -5, 3, 3, 255);
    // The left edge of -5 is cut to 0 and the right edge 3 is inclusive, which leaves four pixels:
    // 0xF0. Rows are cut the same way, so row 3 is filled and row 4 is not.
    EXPECT_EQ(page.band_row(0)[0], 0xF0);
    EXPECT_EQ(page.band_row(3)[0], 0xF0);
    EXPECT_EQ(page.band_row(4)[0], 0x00);
    // Past the page's right edge (648 of the 672-pixel rows) nothing is written.
    FillBandPattern(page.pdev->BandSurfObj, 640, 10, 5000, 10, 255);
    // Byte 80 holds pixels 640 to 647, the last of the page. Byte 81 starts at 648, inside the
    // padded row but outside the page.
    EXPECT_EQ(page.band_row(10)[80], 0xFF);
    EXPECT_EQ(page.band_row(10)[81], 0x00);
    // The bottom edge lies far below the band, so the fill has to stop at the band's end while
    // still covering row 1026.
    FillBandPattern(page.pdev->BandSurfObj, 10, 1020, 20, 9000, 255);
    EXPECT_EQ(page.band_row(1026)[2], 0xF8); // columns 16 to 20
}

TEST(DrvPaint, OneBitBandFillsARectangularClipWithThePattern) {
    page_in_progress page(settings_with(0, 1));
    std::memset(page.pdev->BandSurfObj->pvBits, 0, page.pdev->BandSurfObj->cjBits);
    auto brush = page.brush(0x00808080);
    // A clip's right and bottom are exclusive: pixels 8 to 23 in rows 0 and 1, thus bytes 1 and 2.
    // The hook has to turn this into inclusive edges for the pattern fill.
    auto clip = engine::make_rect_clip({8, 0, 24, 2});
    ASSERT_TRUE(DrvPaint(&page.so, &clip->co, &brush->bo, nullptr, MIX_COPYPEN));
    for (LONG y = 0; y < 2; ++y) {
        EXPECT_EQ(page.band_row(y)[0], 0x00);
        EXPECT_EQ(page.band_row(y)[1], pattern_byte(page.pdev, 128, y, 1));
        EXPECT_EQ(page.band_row(y)[2], pattern_byte(page.pdev, 128, y, 2));
        EXPECT_EQ(page.band_row(y)[3], 0x00); // column 24 on is untouched
    }
    EXPECT_EQ(page.band_row(2)[1], 0x00);
    EXPECT_EQ(page.pdev->DrawnRectCount, 1u);
    EXPECT_EQ(page.pdev->DrawnRects[0].left, 8);
    EXPECT_EQ(page.pdev->DrawnRects[0].right, 24); // GDI's rectangle as received
}

TEST(DrvPaint, ComplexRegionsAreFilledRectangleByRectangle) {
    page_in_progress page(settings_with(0, 1));
    std::memset(page.pdev->BandSurfObj->pvBits, 0, page.pdev->BandSurfObj->cjBits);
    auto brush = page.brush(0x00FFFFFF);
    // The rectangles share rows 2 and 3 but no columns. Filling their common bounds would set byte
    // 2 in row 0 and byte 0 in row 5, which the checks below expect to be clear.
    RECTL parts[] = {{0, 0, 8, 4}, {16, 2, 24, 6}};
    auto clip = engine::make_clip(engine::region::from_rects(parts));
    // Makes sure the region wasn't reduced to a simple clip, which would leave the
    // rectangle-by-rectangle path untested.
    ASSERT_EQ(clip->co.iDComplexity, DC_COMPLEX);
    ASSERT_TRUE(DrvPaint(&page.so, &clip->co, &brush->bo, nullptr, MIX_COPYPEN));
    EXPECT_EQ(page.band_row(0)[0], 0xFF);
    EXPECT_EQ(page.band_row(0)[2], 0x00);
    EXPECT_EQ(page.band_row(3)[2], 0xFF);
    EXPECT_EQ(page.band_row(5)[0], 0x00);
    EXPECT_EQ(page.band_row(5)[2], 0xFF);
    EXPECT_EQ(page.band_row(6)[2], 0x00);
}

TEST(DrvLineTo, WithoutAClipRecordsTheBoxOfItsEnds) {
    page_in_progress page(settings_with(3, 1));
    auto brush = page.brush(0x00000000);
    // The line runs up and to the left, so both pairs of coordinates have to be swapped for the
    // box. Its right and bottom are the end coordinates themselves, with nothing added.
    ASSERT_TRUE(DrvLineTo(&page.so, nullptr, &brush->bo, 30, 40, 10, 5, nullptr, MIX_COPYPEN));
    ASSERT_EQ(page.pdev->DrawnRectCount, 1u);
    const DRAWNRECT& r = page.pdev->DrawnRects[0];
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 40);
}

TEST(DrvBitBlt, MirroredTargetsWithoutAClipAreRecordedInOrder) {
    page_in_progress page(settings_with(3, 1));
    auto brush = page.brush(0x00000000);
    // Left exceeds right and top exceeds bottom; the record must hold 20 to 100 across and 10 to
    // 50 down.
    RECTL mirrored = {100, 50, 20, 10};
    DrvBitBlt(&page.so, nullptr, nullptr, nullptr, nullptr, &mirrored, nullptr, nullptr, &brush->bo,
              nullptr, ROP4_PATCOPY);
    ASSERT_EQ(page.pdev->DrawnRectCount, 1u);
    EXPECT_EQ(page.pdev->DrawnRects[0].left, 20);
    EXPECT_EQ(page.pdev->DrawnRects[0].bottom, 50);
}

TEST(DrvBitBlt, OneBitPatternCopyUnderTrivialClippingFillsTheBandItself) {
    page_in_progress page(settings_with(0, 1));
    std::memset(page.pdev->BandSurfObj->pvBits, 0, page.pdev->BandSurfObj->cjBits);
    auto brush = page.brush(0x00FFFFFF);
    auto clip = engine::make_trivial_clip({0, 0, 672, 1027});
    // Eight pixels wide from x 8, so just byte 1 changes, in rows 8 and 9; the exclusive edges
    // leave byte 2 and row 10 clear.
    RECTL target = {8, 8, 16, 10};
    ASSERT_TRUE(DrvBitBlt(&page.so, nullptr, nullptr, &clip->co, nullptr, &target, nullptr, nullptr,
                          &brush->bo, nullptr, ROP4_PATCOPY));
    EXPECT_EQ(page.band_row(8)[1], 0xFF);
    EXPECT_EQ(page.band_row(9)[1], 0xFF);
    EXPECT_EQ(page.band_row(10)[1], 0x00);
    EXPECT_EQ(page.band_row(8)[2], 0x00);
}

TEST(DrawingHooks, AnInvalidInstanceDrawsThroughTheEngineOnItsOwnSurface) {
    SIZEL size = {16, 4};
    // A row of 16 pixels at three bytes each takes 48 bytes.
    HSURF bitmap =
        reinterpret_cast<HSURF>(EngCreateBitmap(size, 48, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(bitmap);
    // A zeroed PDEV is not a valid instance, so the hooks can't use its band and must draw on the
    // surface they were given.
    PDEV bogus{};
    so->dhpdev = reinterpret_cast<DHPDEV>(&bogus);
    BRUSHOBJ black{0, nullptr, 0};
    RECTL target = {0, 0, 4, 4};
    EXPECT_TRUE(DrvBitBlt(so, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, &black,
                          nullptr, ROP4_PATCOPY));
    EXPECT_EQ(static_cast<BYTE*>(so->pvBits)[0], 0x00);
    EXPECT_TRUE(DrvLineTo(so, nullptr, &black, 0, 3, 16, 3, nullptr, MIX_COPYPEN));
    // Unlock before deleting: the SURFOBJ must not be used once its surface is gone.
    EngUnlockSurface(so);
    EngDeleteSurface(bitmap);
}

TEST(DrawingHooks, WithTrackingOffNothingIsRecordedButEverythingIsDrawn) {
    DRVDEVMODE s = settings_with(3, 1);
    // Set before the fixture is built, because the device is enabled from these settings.
    s.Private.DrawOption = 0;
    page_in_progress page(s);
    auto brush = page.brush(0x00000000);
    RECTL target = {0, 0, 4, 4};
    ASSERT_TRUE(DrvBitBlt(&page.so, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                          &brush->bo, nullptr, ROP4_PATCOPY));
    EXPECT_EQ(page.band_row(0)[0], 0x00);
    // With tracking off there is no list at all, so code that reads the records must go by the
    // count and not assume a valid pointer.
    EXPECT_EQ(page.pdev->DrawnRects, nullptr);
}

TEST(DrvStretchBltROP, OneBitBandHalftonesDirectlyOnNewerPlatformsAndInTwoStepsOtherwise) {
    page_in_progress page(settings_with(0, 1));
    SIZEL size = {32, 32};
    HSURF source =
        reinterpret_cast<HSURF>(EngCreateBitmap(size, 96, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* src = EngLockSurface(source);
    std::memset(src->pvBits, 0x40, src->cjBits);
    RECTL dest = {0, 0, 32, 32};
    RECTL from = {0, 0, 32, 32};
    // Runs the same stretch under a given Windows version and returns how many allocations were
    // attempted meanwhile. The version scope lives until the lambda returns, so it covers the hook
    // call and both readings of the counter.
    auto attempts_for = [&](const kernel::windows_version& version) {
        kt739::test::windows_version_scope scope(version);
        std::uint64_t before = kernel::allocation_attempts();
        EXPECT_TRUE(DrvStretchBltROP(&page.so, src, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &dest, &from, nullptr, COLORONCOLOR, nullptr, ROP4_SRCCOPY));
        return kernel::allocation_attempts() - before;
    };
    std::uint64_t direct = attempts_for({6, 2, 9200, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION});
    std::uint64_t two_step = attempts_for({6, 1, 7601, VER_PLATFORM_WIN32_NT, VER_NT_SERVER});
    // Comparing the two runs cancels out allocations they share, so the test doesn't depend on an
    // exact number.
    EXPECT_GT(two_step, direct); // the temporary bitmap
    EngUnlockSurface(src);
    EngDeleteSurface(source);
}

} // namespace
