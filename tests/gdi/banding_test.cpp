// Banding surfaces: the page's calls recorded and played once per band between DrvStartBanding
// and DrvNextBand, translated by minus the band origin and clipped to the band, with brush
// origins left in page coordinates; the printed page matches the unbanded one.
#include "gdi/bitmap.h"

#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using BandingTest = FrontTest;

// Draws on a page split into bands and checks both the calls the driver logs and the pixels that
// come out. Drawing calls are held until end_page, which walks the bands and sends each call to
// the bands it touches. For that reason the tests clear the log just before end_page and read it
// just after. Other tests compare a banded page with an unbanded one, or change a source bitmap
// between the call and the replay.
constexpr ULONG red = 0x0000FF;
constexpr ULONG green = 0x00FF00;
constexpr ULONG blue = 0xFF0000;

// The fixture's page of 64 x 96 pixels in three bands of 32 rows.
fixture::options three_bands() {
    fixture::options chosen;
    chosen.bands = 3;
    return chosen;
}

TEST_F(BandingTest, ThreeBandPageReplaysEveryCallOncePerBand) {
    device_context dc = open(three_bands());
    ASSERT_TRUE(dc.banding());
    // The surface is one band high, 96 / 3 = 32 rows, while drawing still uses coordinates of the
    // whole page.
    EXPECT_EQ(dc.surface_size().cy, 32);
    dc.start_doc(u"card");
    dc.start_page();
    dc.set_brush_origin(POINTL{3, 5});
    dc.fill_rect(RECTL{8, 8, 56, 88}, red);
    dc.line(4, 4, 60, 92, blue);
    // Rows 40 to 50 lie wholly in the second band, so this call must appear once, at rows 8 to 18
    // (40 - 32 and 50 - 32).
    dc.paint(engine::region(RECTL{10, 40, 20, 50}), green);
    EXPECT_EQ(log_of("DrvBitBlt"), log_lines{}) << "a banded page is played at its end";
    clear_log();
    dc.end_page();
    // The fill's rows 8 to 88 become 8-32, 0-32 and 0-24. The line keeps both endpoints, shifted
    // but uncut, such as y 4 - 32 = -28, and leaves the cutting to its clip. The brush origin
    // stays (3,5) in each band. The origin (-1,-1) marks the end of the bands.
    EXPECT_EQ(log(),
              (log_lines{
                  "DrvStartBanding #1 origin=(0,0)",
                  "DrvBitBlt #1 trg=(8,8,56,32) src=- mask=- clip=trivial(8,8,56,32) rop=0xF0F0 "
                  "brush=0xFF org=(3,5)",
                  "DrvLineTo #1 from=(4,4) to=(60,92) bounds=(4,4,61,93) clip=rect[(4,4,61,32)] "
                  "brush=0xFF0000 mix=0xD0D",
                  "DrvNextBand #1 origin=(0,32)",
                  "DrvBitBlt #1 trg=(8,0,56,32) src=- mask=- clip=trivial(8,0,56,32) rop=0xF0F0 "
                  "brush=0xFF org=(3,5)",
                  "DrvLineTo #1 from=(4,-28) to=(60,60) bounds=(4,-28,61,61) "
                  "clip=rect[(4,0,61,32)] brush=0xFF0000 mix=0xD0D",
                  "DrvPaint #1 clip=rect[(10,8,20,18)] brush=0xFF00 org=(3,5) mix=0xD0D",
                  "DrvNextBand #1 origin=(0,64)",
                  "DrvBitBlt #1 trg=(8,0,56,24) src=- mask=- clip=trivial(8,0,56,24) rop=0xF0F0 "
                  "brush=0xFF org=(3,5)",
                  "DrvLineTo #1 from=(4,-60) to=(60,28) bounds=(4,-60,61,29) "
                  "clip=rect[(4,0,61,29)] brush=0xFF0000 mix=0xD0D",
                  "DrvNextBand #1 origin=(-1,-1)",
              }));
}

TEST_F(BandingTest, SourcePointMovesWithTheCutTarget) {
    const bitmap source = bitmap::rgb(SIZEL{32, 32}, BMF_24BPP);
    device_context dc = open(three_bands());
    dc.start_doc(u"card");
    dc.start_page();
    // Rows 16 to 48 cross the edge at 32. The second band starts 16 rows into the target, so its
    // source point must move from (0,0) to (0,16); otherwise the top half of the image would print
    // twice.
    dc.bit_blt(RECTL{0, 16, 32, 48}, source.at(POINTL{0, 0}), ROP4_SRCCOPY);
    clear_log();
    dc.end_page();
    EXPECT_EQ(log_of("DrvBitBlt"),
              (log_lines{"DrvBitBlt #1 trg=(0,16,32,32) src=(0,0) mask=- "
                         "clip=trivial(0,16,32,32) rop=0xCCCC brush=- org=(0,0)",
                         "DrvBitBlt #1 trg=(0,0,32,16) src=(0,16) mask=- "
                         "clip=trivial(0,0,32,16) rop=0xCCCC brush=- org=(0,0)"}));
}

// A source image with a distinct colour in every pixel.
bitmap gradient(LONG cx, LONG cy) {
    bitmap image = bitmap::rgb(SIZEL{cx, cy}, BMF_24BPP);
    for (LONG y = 0; y < cy; ++y) {
        for (LONG x = 0; x < cx; ++x) {
            image.view().set_pixel(x, y, engine::make_rgb(x * 7, y * 5, (x + y) * 3));
        }
    }
    return image;
}

// The same drawing on any of the fixture's layouts.
void draw_scene(device_context& dc, const bitmap& image) {
    dc.start_doc(u"scene");
    dc.start_page();
    dc.fill_rect(RECTL{2, 2, 62, 94}, 0x808080);
    // The first bar crosses both band edges, the second only row 32 and the third only row 64.
    const RECTL bars[] = {{5, 20, 15, 70}, {30, 25, 40, 36}, {30, 60, 50, 80}};
    dc.paint(bars, blue);
    dc.bit_blt(RECTL{20, 10, 52, 74}, image.at(POINTL{1, 2}), ROP4_SRCCOPY);
    dc.copy_bits(RECTL{0, 80, 30, 96}, image.at(POINTL{4, 0}));
    dc.line(1, 90, 63, 3, red);
    dc.line(10, 0, 10, 95, green);
    dc.end_page();
    dc.end_doc();
}

TEST_F(BandingTest, BandedPagePrintsTheSameAsOneBand) {
    const bitmap image = gradient(40, 70);
    device_context whole = open();
    draw_scene(whole, image);
    device_context banded = open(three_bands());
    draw_scene(banded, image);
    const SURFOBJ* expected = page(whole);
    const SURFOBJ* actual = page(banded);
    // Counts mismatches over the whole page, so a failure gives one number instead of up to 6144
    // messages.
    LONG differing = 0;
    for (LONG y = 0; y < 96; ++y) {
        for (LONG x = 0; x < 64; ++x) {
            differing += pixel_of(expected, x, y) != pixel_of(actual, x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    // Two blank pages would also match, so these pixels prove that the blit and the first bar were
    // drawn. Neither point is covered by a later call.
    EXPECT_EQ(pixel_of(actual, 20, 10), image.view().pixel(1, 2));
    EXPECT_EQ(pixel_of(actual, 5, 20), blue);
}

TEST_F(BandingTest, RecordedCallReadsTheBitmapAsItWasWhenCalled) {
    const bitmap image = bitmap::rgb(SIZEL{8, 8}, BMF_24BPP);
    image.view().fill(*image.view().clip(RECTL{0, 0, 8, 8}), green);
    device_context dc = open(three_bands());
    dc.start_doc(u"card");
    dc.start_page();
    // Rows 28 to 36 put part of the square in each of the first two bands, and the two pixels
    // checked below come one from each.
    dc.bit_blt(RECTL{28, 28, 36, 36}, image.at(), ROP4_SRCCOPY);
    // Repainted after the call but before the replay: reading the live bitmap at end_page would
    // print red.
    image.view().fill(*image.view().clip(RECTL{0, 0, 8, 8}), red);
    dc.end_page();
    EXPECT_EQ(pixel_of(page(dc), 28, 28), green);
    EXPECT_EQ(pixel_of(page(dc), 35, 35), green);
}

TEST_F(BandingTest, CallOutsideEveryBandIsNotSent) {
    device_context dc = open(three_bands());
    dc.start_doc(u"card");
    dc.start_page();
    // Row 100 is below the 96-row page, so no band touches it.
    dc.fill_rect(RECTL{0, 100, 10, 110}, red);
    dc.end_page();
    EXPECT_EQ(log_of("DrvBitBlt"), log_lines{});
    // The bands are still walked to the end: one DrvNextBand for each of the three.
    EXPECT_EQ(log_of("DrvNextBand").size(), 3u);
}

} // namespace
} // namespace kt739::gdi::test
