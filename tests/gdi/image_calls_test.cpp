// Image calls: stretching, parallelogram, alpha and transparent blits built into the hooks'
// arguments in device coordinates, with the pixels they print checked against the source.
#include <array>
#include <functional>

#include "engine/blit/alpha_blend.h"
#include "gdi/bitmap.h"

#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using ImageCallsTest = FrontTest;

constexpr ULONG red = 0x0000FF;
constexpr ULONG green = 0x00FF00;
constexpr ULONG white = 0xFFFFFF;

// A 24-bit image with a distinct colour in every pixel.
bitmap pattern(LONG cx, LONG cy) {
    // Red depends on x alone and green on y alone, so a misplaced pixel shows up as a wrong
    // colour. The sums fit a byte up to x = 10 and y = 9; a larger image would overflow into the
    // neighbouring channel.
    bitmap image = bitmap::rgb(SIZEL{cx, cy}, BMF_24BPP);
    for (LONG y = 0; y < cy; ++y) {
        for (LONG x = 0; x < cx; ++x) {
            image.view().set_pixel(x, y, engine::make_rgb(40 + x * 20, 30 + y * 25, 200 - x * y));
        }
    }
    return image;
}

TEST_F(ImageCallsTest, StretchReachesTheHookWithTheWholeCall) {
    const bitmap image = pattern(4, 4);
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    dc.set_brush_origin(POINTL{3, 7});
    clear_log();
    // No mode or colour adjustment is passed, so the log shows the defaults: mode 4, which is
    // HALFTONE, and "-" for the adjustment. The brush origin set above arrives as the hook's
    // halftone origin.
    dc.stretch_blt(RECTL{8, 4, 16, 12}, image.whole());
    COLORADJUSTMENT ca{};
    ca.caSize = sizeof(ca);
    // The three gammas are equal, so the single gamma in the log, the last number of
    // ca=(100,9000,10000), is the same for whichever channel it is read from.
    ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
    ca.caReferenceWhite = 9000;
    ca.caReferenceBlack = 100;
    // The destination runs past the page width of 64. Only the clip is cut, to (60,0,64,4); the
    // destination stays 10 pixels wide, because shortening it would change the scale of the
    // 2-pixel source.
    dc.stretch_blt(RECTL{60, 0, 70, 4}, image.area(RECTL{1, 1, 3, 3}), COLORONCOLOR, ca);
    EXPECT_EQ(log(), (log_lines{
                         "DrvStretchBlt #1 dst=(8,4,16,12) src=(0,0,4,4) "
                         "clip=trivial(8,4,16,12) mode=4 ca=- org=(3,7)",
                         "DrvStretchBlt #1 dst=(60,0,70,4) src=(1,1,3,3) "
                         "clip=rect[(60,0,64,4)] mode=3 ca=(100,9000,10000) org=(3,7)",
                     }));
}

TEST_F(ImageCallsTest, StretchScalesAndMirrorsThePixels) {
    const bitmap image = pattern(4, 4);
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    dc.stretch_blt(RECTL{0, 0, 8, 8}, image.whole(), COLORONCOLOR);
    // Left above right: the image flipped left to right.
    dc.stretch_blt(RECTL{24, 10, 16, 18}, image.whole(), COLORONCOLOR);
    // HALFTONE at a scale of one on a 24-bit page is a plain copy.
    dc.stretch_blt(RECTL{30, 30, 34, 34}, image.whole());
    dc.end_page();
    const SURFOBJ* printed = page(dc);
    for (LONG y = 0; y < 8; ++y) {
        for (LONG x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            // At a scale of two, each source pixel covers a 2 x 2 block, so halving the offset
            // finds its source: 5 / 2 is column 2. In the mirrored copy the column counts back
            // from 3, so offset 0 shows column 3 and offset 7 column 0.
            EXPECT_EQ(pixel_of(printed, x, y), image.view().pixel(x / 2, y / 2));
            EXPECT_EQ(pixel_of(printed, 16 + x, 10 + y), image.view().pixel(3 - x / 2, y / 2));
        }
    }
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 4; ++x) {
            EXPECT_EQ(pixel_of(printed, 30 + x, 30 + y), image.view().pixel(x, y));
        }
    }
    // These pixels border the copies. The mirrored one, given as 24 to 16, covers columns 16 to
    // 23, so 15 and 24 both stay white: the larger coordinate is the exclusive edge even when it
    // comes first.
    EXPECT_EQ(pixel_of(printed, 8, 0), white);
    EXPECT_EQ(pixel_of(printed, 15, 10), white);
    EXPECT_EQ(pixel_of(printed, 24, 10), white);
}

TEST_F(ImageCallsTest, ParallelogramRotatesTheSource) {
    const bitmap image = pattern(4, 2);
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    // A quarter turn clockwise: the source's top edge runs down the page at x = 12, its left
    // edge runs left along y = 2.
    dc.plg_blt({page_point{12, 2}, page_point{12, 6}, page_point{10, 2}}, image.whole(),
               COLORONCOLOR);
    // POINTFIX coordinates count sixteenths of a pixel, so 40 * 16 + 8 is 40.5. This overload can
    // place a corner between pixels, which the log must show unrounded.
    const std::array<POINTFIX, 3> fixed{POINTFIX{40 * 16 + 8, 20 * 16},
                                        POINTFIX{44 * 16 + 8, 20 * 16},
                                        POINTFIX{40 * 16 + 8, 22 * 16}};
    dc.plg_blt(fixed, image.whole(), COLORONCOLOR);
    // The clip is the box around all four corners, rounded outwards to whole pixels. The fourth
    // corner is the second plus the third minus the first, (10,6) in the first call; in the
    // second, 40.5 to 44.5 widens to 40 to 45.
    EXPECT_EQ(log(), (log_lines{
                         "DrvPlgBlt #1 pts=(12,2)(12,6)(10,2) src=(0,0,4,2) "
                         "clip=trivial(10,2,12,6) mode=3 ca=- org=(0,0)",
                         "DrvPlgBlt #1 pts=(40.5,20)(44.5,20)(40.5,22) src=(0,0,4,2) "
                         "clip=trivial(40,20,45,22) mode=3 ca=- org=(0,0)",
                     }));
    dc.end_page();
    for (LONG y = 2; y < 6; ++y) {
        for (LONG x = 10; x < 12; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            // Source columns run down the page and source rows run leftwards: page pixel (11,2)
            // shows source (0,0), and (10,5) shows source (3,1).
            EXPECT_EQ(pixel_of(page(dc), x, y), image.view().pixel(y - 2, 11 - x));
        }
    }
    EXPECT_EQ(pixel_of(page(dc), 12, 2), white);
    EXPECT_EQ(pixel_of(page(dc), 9, 2), white);
}

TEST_F(ImageCallsTest, AlphaBlendHandsTheBlendFunction) {
    const bitmap image = bitmap::rgb(SIZEL{4, 4}, BMF_32BPP);
    // The top byte is alpha, so the image starts as opaque red; the pixels changed next differ
    // from it in transparency.
    image.view().fill(*image.view().clip(RECTL{0, 0, 4, 4}), 0xFF0000FF);
    // Premultiplied: half-transparent red, and a fully transparent pixel.
    image.view().set_pixel(1, 0, 0x80000080);
    image.view().set_pixel(2, 0, 0x00000000);
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    // A green page gives the blends a destination that differs from both the source and the white
    // paper. It is filled before the log is cleared, so its own call does not count.
    dc.fill_rect(RECTL{0, 0, 64, 96}, green);
    clear_log();
    dc.alpha_blend(RECTL{0, 0, 4, 4}, image.whole(), 0x80);
    // The last argument turns on per-pixel alpha, logged as format 0x1. A constant alpha of 0xFF
    // adds no fading, so what this copy shows depends on the source's own alpha.
    dc.alpha_blend(RECTL{10, 0, 14, 4}, image.whole(), 0xFF, true);
    EXPECT_EQ(log(), (log_lines{
                         "DrvAlphaBlend #1 dst=(0,0,4,4) src=(0,0,4,4) clip=trivial(0,0,4,4) "
                         "op=0x0 alpha=0x80 format=0x0",
                         "DrvAlphaBlend #1 dst=(10,0,14,4) src=(0,0,4,4) "
                         "clip=trivial(10,0,14,4) op=0x0 alpha=0xFF format=0x1",
                     }));
    dc.end_page();
    const SURFOBJ* printed = page(dc);
    // The first copy is faded by the constant 0x80 alone. In the second, the opaque pixel replaces
    // the green, the half-transparent one mixes with it, and the one with zero alpha leaves it as
    // it was.
    EXPECT_EQ(pixel_of(printed, 0, 0), engine::blend_colour(red, 255, 0x80, green));
    EXPECT_EQ(pixel_of(printed, 10, 0), red);
    EXPECT_EQ(pixel_of(printed, 11, 0), engine::blend_colour(0x80, 0x80, 0xFF, green));
    EXPECT_EQ(pixel_of(printed, 12, 0), green);
    EXPECT_EQ(pixel_of(printed, 4, 0), green);
}

TEST_F(ImageCallsTest, TransparentBlitSkipsTheTransparentIndex) {
    const bitmap image = pattern(4, 4);
    // The pattern has no pure green of its own, since its red never falls below 40, so exactly
    // these two pixels match the transparent colour.
    image.view().set_pixel(1, 1, green);
    image.view().set_pixel(2, 3, green);
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    dc.fill_rect(RECTL{0, 0, 64, 96}, red);
    clear_log();
    dc.transparent_blt(RECTL{4, 4, 12, 12}, image.whole(), green);
    EXPECT_EQ(log(), (log_lines{"DrvTransparentBlt #1 dst=(4,4,12,12) src=(0,0,4,4) "
                                "clip=trivial(4,4,12,12) colour=0xFF00"}));
    dc.end_page();
    for (LONG y = 0; y < 8; ++y) {
        for (LONG x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            const ULONG source = image.view().pixel(x / 2, y / 2);
            // Skipped pixels must show the red already on the page. Source (1,1), for example,
            // leaves the 2 x 2 block at page (6,6) to (7,7) red.
            EXPECT_EQ(pixel_of(page(dc), 4 + x, 4 + y), source == green ? red : source);
        }
    }
}

TEST_F(ImageCallsTest, EmptyRectanglesDrawNothing) {
    const bitmap image = pattern(4, 4);
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    // The calls vary which side is empty: here the destination has no width, in the next two the
    // source has no width or no height. All must return quietly, as an exception would fail the
    // test.
    dc.stretch_blt(RECTL{4, 4, 4, 10}, image.whole());
    dc.stretch_blt(RECTL{4, 4, 10, 10}, image.area(RECTL{2, 0, 2, 4}));
    dc.plg_blt({page_point{0, 0}, page_point{4, 0}, page_point{0, 4}},
               image.area(RECTL{0, 3, 4, 3}));
    dc.alpha_blend(RECTL{4, 4, 10, 4}, image.whole());
    dc.transparent_blt(RECTL{4, 4, 4, 4}, image.whole(), 0);
    // Wholly outside the page.
    dc.stretch_blt(RECTL{100, 4, 110, 10}, image.whole());
    EXPECT_EQ(log(), log_lines{});
}

// One row of the table of refused calls. The call receives the shared context and image, and the
// message must match the error's text exactly; the name only labels a failure.
struct refused_case {
    const char* name;
    std::function<void(device_context&, const bitmap&)> call;
    const char* message;
};

TEST_F(ImageCallsTest, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    const refused_case cases[] = {
        {"unknown stretch mode",
         [](device_context& dc, const bitmap& image) {
             // The valid modes are numbered 1 to 4, so 7 is outside them.
             dc.stretch_blt(RECTL{0, 0, 4, 4}, image.whole(), 7);
         },
         "stretch_blt: stretch mode 7 is not one of BLACKONWHITE, WHITEONBLACK, COLORONCOLOR "
         "and HALFTONE"},
        {"coordinate out of range",
         [](device_context& dc, const bitmap& image) {
             dc.stretch_blt(RECTL{0, 0, 0x7FFFFFFF, 4}, image.whole());
         },
         "stretch_blt: the coordinate 2147483647 is beyond 1073741824 pixels"},
        {"source not a bitmap",
         [](device_context& dc, const bitmap&) {
             // An empty surface handle stands for a source that no engine bitmap backs; the area
             // itself has a valid size, so only the handle can be at fault.
             dc.stretch_blt(RECTL{0, 0, 4, 4}, bitmap_area(HSURF{}, RECTL{0, 0, 4, 4}));
         },
         "stretch_blt: the source is not an engine bitmap"},
        {"mirrored blend",
         [](device_context& dc, const bitmap& image) {
             // Left 4 and right 0 ask for a flip. stretch_blt accepts edges in that order, but a
             // blend must refuse them.
             dc.alpha_blend(RECTL{4, 0, 0, 4}, image.whole());
         },
         "alpha_blend: a blend cannot mirror: (4, 0, 0, 4) from (0, 0, 4, 4)"},
        {"blend source outside the bitmap",
         [](device_context& dc, const bitmap& image) {
             dc.alpha_blend(RECTL{0, 0, 4, 4}, image.area(RECTL{2, 2, 6, 6}));
         },
         "alpha_blend: the source rectangle (2, 2, 6, 6) is not inside the bitmap of 4 x 4"},
        {"per-pixel alpha without alpha",
         [](device_context& dc, const bitmap& image) {
             // The pattern is a 24-bit image, so its pixels have no alpha byte to read.
             dc.alpha_blend(RECTL{0, 0, 4, 4}, image.whole(), 255, true);
         },
         "alpha_blend: per-pixel alpha needs a 32-bit source"},
        {"transparent source outside the bitmap",
         [](device_context& dc, const bitmap& image) {
             // The area is 4 pixels wide, like the bitmap, but shifted one to the left: the
             // position must be checked, not just the size.
             dc.transparent_blt(RECTL{0, 0, 4, 4}, image.area(RECTL{-1, 0, 3, 4}), 0);
         },
         "transparent_blt: the source rectangle (-1, 0, 3, 4) is not inside the bitmap of 4 x 4"},
    };
    const bitmap image = pattern(4, 4);
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call(dc, image);
            // Reached only when the call was accepted. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "no error";
        } catch (const gdi_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Checked once after the loop, so a hook call made by any row before it threw would show up
    // here.
    EXPECT_EQ(log(), log_lines{});
}

TEST_F(ImageCallsTest, HookThatFailsBecomesAnError) {
    const bitmap image = pattern(4, 4);
    fixture::options chosen = all_hooked();
    // The arguments of the call below are valid, so it passes the front's own checks and the error
    // can only come from the hook's FALSE. The 31 in the message is ERROR_GEN_FAILURE, the last
    // error the fixture sets.
    chosen.failing_hook = INDEX_DrvStretchBlt;
    device_context dc = open(chosen);
    dc.start_doc(u"card");
    dc.start_page();
    try {
        dc.stretch_blt(RECTL{0, 0, 4, 4}, image.whole());
        ADD_FAILURE() << "no error";
    } catch (const gdi_error& e) {
        EXPECT_STREQ(e.what(), "stretch_blt: DrvStretchBlt failed (last error 31)");
    }
}

} // namespace
} // namespace kt739::gdi::test
