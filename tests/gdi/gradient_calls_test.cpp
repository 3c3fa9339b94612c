// Gradient calls: vertices in device coordinates with 16-bit colours, the extents and dither
// origin the hook receives, the ramps printed, and meshes naming missing vertices refused.
#include "engine/draw/gradient.h"
#include "gdi/bitmap.h"

#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using GradientCallsTest = FrontTest;

// Colours keep red in the low byte and blue in the high one, which is why the hook's log shows red
// as 0xFFFF/0x0/0x0.
constexpr ULONG red = 0x0000FF;
constexpr ULONG blue = 0xFF0000;
constexpr ULONG white = 0xFFFFFF;

// The level the engine prints at pixel i of a ramp of n pixels between two 8-bit levels.
ULONG ramp_level(ULONG from, ULONG to, LONG i, LONG n) {
    // Multiplying by 257 widens an 8-bit level to 16 bits by repeating its byte, so 255 becomes
    // 65535, the 0xFFFF the hook logs. The shift by 8 then keeps the high byte, which gives the
    // 8-bit level back: 255 * 257 >> 8 is 255.
    return engine::ramp_value(from * 257, to * 257, i, n) >> 8;
}

TEST_F(GradientCallsTest, RectangleRampReachesTheHookAndPrints) {
    const gradient_vertex vertices[] = {{4, 2, red}, {20, 6, blue}};
    const GRADIENT_RECT rects[] = {{0, 1}};
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    dc.set_brush_origin(POINTL{1, 2});
    // Clearing keeps the open instance numbered 1 and drops the lines logged while the document
    // and page were started, so the comparison sees the gradient alone.
    clear_log();
    dc.gradient_fill(vertices, rects, gradient_direction::horizontal);
    EXPECT_EQ(log(), (log_lines{"DrvGradientFill #1 vertices=2 first=(4,2)=0xFFFF/0x0/0x0 "
                                "meshes=1 mode=0 extents=(4,2,20,6) clip=trivial(4,2,20,6) "
                                "dither=(1,2)"}));
    dc.end_page();
    for (LONG x = 4; x < 20; ++x) {
        SCOPED_TRACE(testing::Message() << "column " << x);
        // The ramp is as long as the rectangle is wide, 20 - 4 = 16 pixels, and its index counts
        // from the left edge, so x = 4 is step 0 and x = 19 is step 15.
        const ULONG r = ramp_level(255, 0, x - 4, 16);
        const ULONG b = ramp_level(0, 255, x - 4, 16);
        EXPECT_EQ(pixel_of(page(dc), x, 2), engine::make_rgb(r, 0, b));
        EXPECT_EQ(pixel_of(page(dc), x, 5), engine::make_rgb(r, 0, b));
    }
    // The bottom and right edges are exclusive: row 6 and column 20 keep the paper's white.
    EXPECT_EQ(pixel_of(page(dc), 4, 6), white);
    EXPECT_EQ(pixel_of(page(dc), 20, 2), white);
}

TEST_F(GradientCallsTest, VerticalRampRunsDown) {
    const gradient_vertex vertices[] = {{0, 0, 0x000000}, {3, 8, white}};
    // The mesh names the lower right vertex first, yet black is still expected at the top: the
    // ramp follows the positions of the vertices, not their order in the mesh.
    const GRADIENT_RECT rects[] = {{1, 0}};
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    dc.gradient_fill(vertices, rects, gradient_direction::vertical);
    dc.end_page();
    for (LONG y = 0; y < 8; ++y) {
        const ULONG level = ramp_level(0, 255, y, 8);
        EXPECT_EQ(pixel_of(page(dc), 1, y), engine::make_rgb(level, level, level)) << y;
    }
}

TEST_F(GradientCallsTest, TriangleFillsThePixelsWhoseCentresItHolds) {
    // One colour at all three corners makes the interior uniform, so counting pixels that are not
    // white measures coverage alone.
    const gradient_vertex vertices[] = {{0, 0, red}, {8, 0, red}, {0, 8, red}};
    const GRADIENT_TRIANGLE triangles[] = {{0, 1, 2}};
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    dc.gradient_fill(vertices, triangles);
    EXPECT_EQ(log(), (log_lines{"DrvGradientFill #1 vertices=3 first=(0,0)=0xFFFF/0x0/0x0 "
                                "meshes=1 mode=2 extents=(0,0,8,8) clip=trivial(0,0,8,8) "
                                "dither=(0,0)"}));
    dc.end_page();
    // Centres (x + 1/2, y + 1/2) with x + y < 7; the long edge is a bottom-right one.
    EXPECT_EQ(pixels_other_than(page(dc), white), 28);
    // Row y holds 7 - y pixels, and 7 + 6 + ... + 1 is 28. (6,0) and (3,3) are the last ones in
    // their rows; the centre of (4,3) is (4.5, 3.5), which lies exactly on the long edge x + y = 8
    // and is left out.
    EXPECT_EQ(pixel_of(page(dc), 6, 0), red);
    EXPECT_EQ(pixel_of(page(dc), 3, 3), red);
    EXPECT_EQ(pixel_of(page(dc), 4, 3), white);
}

TEST_F(GradientCallsTest, MissingVerticesAndFarCoordinatesAreRefused) {
    const gradient_vertex vertices[] = {{0, 0, red}, {8, 0, red}, {0, 8, red}};
    // Triangle 0 is valid and triangle 1 is not, so the empty log at the end also proves that a
    // call is refused as a whole, with no valid part drawn first. Messages count meshes and
    // vertices from 0.
    const GRADIENT_TRIANGLE triangles[] = {{0, 1, 2}, {0, 3, 1}};
    const GRADIENT_RECT rects[] = {{0, 1}, {2, 5}};
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    try {
        dc.gradient_fill(vertices, triangles);
        ADD_FAILURE() << "no error";
    } catch (const gdi_error& e) {
        EXPECT_STREQ(e.what(), "gradient_fill: triangle 1 names vertex 3 of 3");
    }
    try {
        dc.gradient_fill(vertices, rects, gradient_direction::horizontal);
        ADD_FAILURE() << "no error";
    } catch (const gdi_error& e) {
        EXPECT_STREQ(e.what(), "gradient_fill: rectangle 1 names vertex 5 of 3");
    }
    // The magnitude is what counts here: -2147483647 lies past the limit of 1073741824, which is 2
    // to the power 30. Both vertex indices exist, so the coordinate is the sole reason to refuse.
    const gradient_vertex far[] = {{0, 0, red}, {-0x7FFFFFFF, 8, red}};
    const GRADIENT_RECT one[] = {{0, 1}};
    try {
        dc.gradient_fill(far, one, gradient_direction::horizontal);
        ADD_FAILURE() << "no error";
    } catch (const gdi_error& e) {
        EXPECT_STREQ(e.what(), "gradient_fill: the coordinate -2147483647 is beyond 1073741824 "
                               "pixels");
    }
    EXPECT_EQ(log(), log_lines{});
}

TEST_F(GradientCallsTest, MeshesWithoutAreaDrawNothing) {
    // With y = 4 throughout, the rectangle has no height and the triangle no area. Such meshes are
    // accepted without an error, unlike bad indices, but must not reach the hook.
    const gradient_vertex on_a_line[] = {{0, 4, red}, {8, 4, blue}, {3, 4, red}};
    const GRADIENT_RECT rects[] = {{0, 1}};
    const GRADIENT_TRIANGLE triangles[] = {{0, 1, 2}};
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    dc.gradient_fill(on_a_line, rects, gradient_direction::vertical);
    dc.gradient_fill(on_a_line, triangles);
    dc.gradient_fill(on_a_line, std::span<const GRADIENT_TRIANGLE>{});
    EXPECT_EQ(log(), log_lines{});
}

} // namespace
} // namespace kt739::gdi::test
