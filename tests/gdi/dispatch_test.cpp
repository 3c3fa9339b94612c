// What reaches the driver: each drawing call built into DDI objects in device coordinates
// (clip complexity, brush, colour translation, source and mask points), and sent to the hook
// only when the surface's hook flags name it, else drawn by the engine.
#include "gdi/bitmap.h"

#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using DispatchTest = FrontTest;

// Makes single drawing calls on an open page and compares the driver's log with the exact expected
// text. A call's target is cut to the page and to the clip before it is sent, and the source and
// mask points move with the cut; a call with nothing left is dropped. Starting a document and page
// logs calls too, so the log is cleared after that setup. Where the result matters more than the
// call, pixels are read from the page or the surface.
constexpr ULONG red = 0x0000FF;
constexpr ULONG green = 0x00FF00;
constexpr ULONG white = 0xFFFFFF;

struct clip_case {
    const char* name;
    // No value means no clip was set, so only the page cuts the target.
    std::optional<engine::region> clip;
    RECTL target;
    const char* logged; // the DrvBitBlt line, or nullptr when no call reaches the driver
};

// Two areas with a gap between columns 20 and 30, which a single rectangle cannot describe.
engine::region two_rects() {
    const RECTL rects[] = {{0, 0, 20, 10}, {30, 0, 50, 10}};
    return engine::region::from_rects(rects);
}

// A clip that cuts the target can still be logged as trivial: (4,4,20,20) within (10,0,40,12)
// becomes (10,4,20,12), and nothing inside that smaller target is clipped any more. Only the clip
// of two rectangles stays complex, because the gap lies inside the cut target (4,4,40,10). Empty
// and inverted targets send nothing.
const clip_case clip_cases[] = {
    {"inside the page",
     std::nullopt,
     {4, 4, 20, 20},
     "DrvBitBlt #1 trg=(4,4,20,20) src=- mask=- clip=trivial(4,4,20,20) rop=0xF0F0 brush=0xFF "
     "org=(0,0)"},
    {"over the page's corner",
     std::nullopt,
     {-10, -10, 20, 20},
     "DrvBitBlt #1 trg=(0,0,20,20) src=- mask=- clip=trivial(0,0,20,20) rop=0xF0F0 brush=0xFF "
     "org=(0,0)"},
    {"clip around the target",
     engine::region(RECTL{0, 0, 40, 40}),
     {4, 4, 20, 20},
     "DrvBitBlt #1 trg=(4,4,20,20) src=- mask=- clip=trivial(4,4,20,20) rop=0xF0F0 brush=0xFF "
     "org=(0,0)"},
    {"clip cutting the target",
     engine::region(RECTL{10, 0, 40, 12}),
     {4, 4, 20, 20},
     "DrvBitBlt #1 trg=(10,4,20,12) src=- mask=- clip=trivial(10,4,20,12) rop=0xF0F0 "
     "brush=0xFF org=(0,0)"},
    {"clip of two rectangles",
     two_rects(),
     {4, 4, 40, 20},
     "DrvBitBlt #1 trg=(4,4,40,10) src=- mask=- clip=complex[(4,4,20,10),(30,4,40,10)] "
     "rop=0xF0F0 brush=0xFF org=(0,0)"},
    {"clip missing the target", engine::region(RECTL{50, 50, 60, 60}), {4, 4, 20, 20}, nullptr},
    {"outside the page", std::nullopt, {70, 4, 80, 20}, nullptr},
    {"empty target", std::nullopt, {4, 4, 4, 20}, nullptr},
    {"inverted target", std::nullopt, {20, 20, 4, 4}, nullptr},
};

TEST_F(DispatchTest, ClipObjectIsTrivialOnlyWhenNothingClips) {
    for (const clip_case& c : clip_cases) {
        SCOPED_TRACE(c.name);
        restart_log();
        device_context dc = open();
        dc.start_doc(u"card");
        dc.start_page();
        dc.set_clip(c.clip);
        clear_log();
        dc.fill_rect(c.target, red);
        EXPECT_EQ(log(), c.logged != nullptr ? log_lines{c.logged} : log_lines{});
    }
}

TEST_F(DispatchTest, PaintHandsItsAreaAsTheClipObject) {
    device_context dc = open();
    dc.start_doc(u"card");
    dc.start_page();
    dc.set_brush_origin(POINTL{2, 3});
    clear_log();
    const RECTL one[] = {{4, 4, 8, 8}};
    // A single rectangle is logged as rect, not trivial, because here the clip object is the area
    // to paint. This call passes its own mix; the next one leaves it out and gets 0x0D0D.
    dc.paint(one, green, 0x0606);
    const RECTL two[] = {{4, 4, 8, 8}, {10, 4, 12, 8}};
    dc.paint(two, green);
    EXPECT_EQ(log(), (log_lines{
                         "DrvPaint #1 clip=rect[(4,4,8,8)] brush=0xFF00 org=(2,3) mix=0x606",
                         "DrvPaint #1 clip=complex[(4,4,8,8),(10,4,12,8)] brush=0xFF00 "
                         "org=(2,3) mix=0xD0D",
                     }));
}

TEST_F(DispatchTest, SourceAndMaskPointsFollowTheCutTarget) {
    const bitmap source = bitmap::rgb(SIZEL{16, 16}, BMF_24BPP);
    const ULONG mono[] = {0x000000, 0xFFFFFF};
    const bitmap mask = bitmap::indexed(SIZEL{16, 16}, BMF_1BPP, mono);
    device_context dc = open();
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    // The target starts 2 columns and 3 rows off the page. Cutting it moves the source from (4,5)
    // to (6,8) and the mask from (1,1) to (3,4), so the pixels still line up.
    dc.bit_blt(RECTL{-2, -3, 10, 10}, source.at(POINTL{4, 5}), 0xAACC, red, mask.at(POINTL{1, 1}));
    // Cut on the right only, from 70 to 64, so the source point stays at (0,0).
    dc.copy_bits(RECTL{60, 0, 70, 8}, source.at(POINTL{0, 0}));
    EXPECT_EQ(log(), (log_lines{
                         "DrvBitBlt #1 trg=(0,0,10,10) src=(6,8) mask=(3,4) "
                         "clip=trivial(0,0,10,10) rop=0xAACC brush=0xFF org=(0,0)",
                         "DrvCopyBits #1 dst=(60,0,64,8) src=(0,0) clip=trivial(60,0,64,8)",
                     }));
}

TEST_F(DispatchTest, MaskMustBeOneBitPerPixel) {
    const bitmap source = bitmap::rgb(SIZEL{4, 4}, BMF_24BPP);
    device_context dc = open();
    dc.start_doc(u"card");
    dc.start_page();
    try {
        // Passes the 24-bit source as its own mask. The call must throw, and the exact message is
        // checked.
        dc.bit_blt(RECTL{0, 0, 4, 4}, source.at(), 0xAACC, std::nullopt, source.at());
        ADD_FAILURE() << "no error";
    } catch (const gdi_error& e) {
        EXPECT_STREQ(e.what(), "bit_blt: the mask is not a one-bit bitmap");
    }
}

TEST_F(DispatchTest, SourceColoursAreTranslatedToTheDevicesPalette) {
    const ULONG colours[] = {red, green};
    const bitmap source = bitmap::indexed(SIZEL{8, 1}, BMF_1BPP, colours);
    // Sets the second pixel to index 1, green. The others are expected to print as index 0, red.
    source.view().set_pixel(1, 0, 1);
    device_context dc = open();
    dc.start_doc(u"card");
    dc.start_page();
    dc.copy_bits(RECTL{0, 0, 8, 1}, source.at());
    dc.end_page();
    EXPECT_EQ(pixel_of(page(dc), 0, 0), red);
    EXPECT_EQ(pixel_of(page(dc), 1, 0), green);
    EXPECT_EQ(pixel_of(page(dc), 2, 0), red);
}

// An engine-managed surface that hooks blits only: everything else is the engine's.
fixture::options blits_only() {
    fixture::options chosen;
    chosen.engine_managed = 1;
    chosen.hooks = HOOK_BITBLT;
    return chosen;
}

TEST_F(DispatchTest, UnhookedCallsAreDrawnByTheEngineNotSent) {
    const bitmap source = bitmap::rgb(SIZEL{4, 4}, BMF_24BPP);
    source.view().fill(*source.view().clip(RECTL{0, 0, 4, 4}), green);
    device_context dc = open(blits_only());
    EXPECT_EQ(dc.hooks(), HOOK_BITBLT);
    // The surface is a plain bitmap, so the checks below read pixels straight from it without
    // ending the page.
    ASSERT_EQ(dc.surfobj()->iType, STYPE_BITMAP);
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    dc.paint(engine::region(RECTL{0, 0, 4, 4}), red);
    dc.line(0, 10, 9, 10, red);
    dc.copy_bits(RECTL{20, 20, 24, 24}, source.at());
    // The one hooked call: it alone may appear in the log, though all four must leave their
    // pixels.
    dc.fill_rect(RECTL{30, 30, 34, 34}, green);
    EXPECT_EQ(log(), (log_lines{"DrvBitBlt #1 trg=(30,30,34,34) src=- mask=- "
                                "clip=trivial(30,30,34,34) rop=0xF0F0 brush=0xFF00 org=(0,0)"}));
    const SURFOBJ* drawn = dc.surfobj();
    EXPECT_EQ(pixel_of(drawn, 0, 0), red);
    EXPECT_EQ(pixel_of(drawn, 3, 3), red);
    // Right and bottom edges are exclusive: the square from 0 to 4 colours (3,3) but not (4,4).
    EXPECT_EQ(pixel_of(drawn, 4, 4), white);
    EXPECT_EQ(pixel_of(drawn, 0, 10), red);
    EXPECT_EQ(pixel_of(drawn, 8, 10), red);
    EXPECT_EQ(pixel_of(drawn, 5, 11), white);
    EXPECT_EQ(pixel_of(drawn, 20, 20), green);
    EXPECT_EQ(pixel_of(drawn, 23, 23), green);
    EXPECT_EQ(pixel_of(drawn, 30, 30), green);
    EXPECT_EQ(pixel_of(drawn, 34, 34), white);
}

} // namespace
} // namespace kt739::gdi::test
