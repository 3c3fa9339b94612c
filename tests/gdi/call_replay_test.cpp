// Every image, gradient, path and text call played three ways: sent to its hook on a page of
// one band, replayed on a page of three bands, and drawn by the engine on a surface that does
// not hook it. All three print the same pixels, and only the hooked ones reach the driver.
#include <cmath>
#include <functional>
#include <numbers>

#include "gdi/bitmap.h"

#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using CallReplayTest = FrontTest;

// Runs a table of scenes, each a drawing function paired with the hook it should reach, through
// three kinds of device context. The main test plays a scene on all three, counts the hook's log
// lines for each and then compares the finished pages pixel by pixel. The other tests fix the
// exact log text, showing how coordinates, clips and glyph positions shift from band to band.
// Source bitmaps are built once and shared, so a scene must only read them.
constexpr ULONG white = 0xFFFFFF;

// The bitmaps the scenes read.
struct scene_images {
    bitmap photo = bitmap::rgb(SIZEL{5, 7}, BMF_24BPP);
    bitmap with_alpha = bitmap::rgb(SIZEL{6, 6}, BMF_32BPP);
    bitmap keyed = bitmap::indexed(SIZEL{8, 8}, BMF_8BPP, palette_entries());

    // Returns a view, so the entries are static and outlive the call. It runs while the members
    // are being initialised, before the constructor body, and so uses no member.
    static std::span<const ULONG> palette_entries() {
        static const ULONG entries[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
        return entries;
    }

    scene_images() {
        for (LONG y = 0; y < 7; ++y) {
            for (LONG x = 0; x < 5; ++x) {
                // Channels stay within a byte: red reaches 4 * 60 = 240, green falls from 255 to
                // 45 and blue peaks at 90 + 24 = 114.
                photo.view().set_pixel(x, y, engine::make_rgb(x * 60, 255 - y * 35, 90 + x * y));
            }
        }
        for (LONG y = 0; y < 6; ++y) {
            for (LONG x = 0; x < 6; ++x) {
                // Premultiplied colours: no channel above the alpha.
                const ULONG alpha = 40 * x + 30;
                // Alpha runs from 30 to 230 across a row. At x = 5, y = 5 it is 230, with red 230
                // * 5 / 6 = 191, green 115 and blue 230, so blue equals the alpha and the others
                // stay below it.
                with_alpha.view().set_pixel(
                    x, y, (alpha << 24) | engine::make_rgb(alpha * y / 6, alpha / 2, alpha));
            }
        }
        for (LONG y = 0; y < 8; ++y) {
            for (LONG x = 0; x < 8; ++x) {
                // Each row of eight pixels holds all five palette indices, shifted by two from the
                // row above: row 0 starts at 0, row 1 at 2.
                keyed.view().set_pixel(x, y, static_cast<ULONG>((x + 2 * y) % 5));
            }
        }
    }
};

// Five corners taken 144 degrees apart, so each edge skips a corner and the outline crosses
// itself. The first corner is straight up, because y grows downwards: star(38, 50, 30) starts at
// (38,20).
path star(double cx, double cy, double radius) {
    std::vector<page_point> points;
    for (int k = 0; k < 5; ++k) {
        const double angle = (-90.0 + 144.0 * k) * std::numbers::pi / 180.0;
        points.push_back(page_point{cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    path shape;
    shape.polygon(points);
    return shape;
}

font_spec small_sans() {
    font_spec font;
    font.family = "DejaVu Sans";
    font.points = 3;
    return font;
}

// One row of the scene table. The draw function runs inside an open page, once for each of the
// three contexts, so it must draw the same thing every time and leave starting and ending the page
// to play.
struct scene {
    const char* name;
    const char* hook; // the hook the call reaches when hooked
    std::function<void(device_context&, const scene_images&)> draw;
};

// Each call crosses the band edges at rows 32 and 64 of the 64 x 96 page.
const scene scenes[] = {
    {"halftone stretch", "DrvStretchBlt",
     [](device_context& dc, const scene_images& images) {
         dc.stretch_blt(RECTL{3, 20, 50, 75}, images.photo.whole());
     }},
    {"mirrored stretch", "DrvStretchBlt",
     [](device_context& dc, const scene_images& images) {
         // Left is greater than right and top greater than bottom, which mirrors the image both
         // ways. Only a 4 x 5 part of the photo is read.
         dc.stretch_blt(RECTL{60, 90, 10, 5}, images.photo.area(RECTL{1, 1, 5, 6}), COLORONCOLOR);
     }},
    {"rotated parallelogram", "DrvPlgBlt",
     [](device_context& dc, const scene_images& images) {
         const double c = std::cos(0.5);
         const double s = std::sin(0.5);
         const page_point a{20, 15};
         // The corners are top left, top right and bottom left. For an angle of 0.5 they come to
         // about (20,15), (55.1,34.2) and (-1.6,54.5), so the shape also runs slightly over the
         // page's left edge.
         dc.plg_blt(
             {a, page_point{a.x + 40 * c, a.y + 40 * s}, page_point{a.x - 45 * s, a.y + 45 * c}},
             images.photo.whole(), COLORONCOLOR);
     }},
    {"constant alpha", "DrvAlphaBlend",
     [](device_context& dc, const scene_images& images) {
         // Blending depends on what is underneath, so the page is first filled with a colour other
         // than white.
         dc.fill_rect(RECTL{0, 0, 64, 96}, 0x3060C0);
         dc.alpha_blend(RECTL{5, 10, 55, 80}, images.photo.whole(), 100);
     }},
    {"per-pixel alpha", "DrvAlphaBlend",
     [](device_context& dc, const scene_images& images) {
         dc.fill_rect(RECTL{0, 0, 64, 96}, 0x808080);
         // Combines the bitmap's own alpha with a constant alpha of 200.
         dc.alpha_blend(RECTL{2, 25, 62, 70}, images.with_alpha.whole(), 200, true);
     }},
    {"transparent blit", "DrvTransparentBlt",
     [](device_context& dc, const scene_images& images) {
         dc.fill_rect(RECTL{0, 0, 64, 96}, 0x102030);
         // Mirrored left to right. The key 2 is an index held by the bitmap's pixels, such as
         // (2,0) and (0,1), not a colour from its palette.
         dc.transparent_blt(RECTL{50, 10, 4, 85}, images.keyed.whole(), 2);
     }},
    {"horizontal and vertical ramps", "DrvGradientFill",
     [](device_context& dc, const scene_images&) {
         const gradient_vertex vertices[] = {
             {2, 4, 0x0000FF}, {40, 50, 0xFF0000}, {20, 40, 0x000000}, {62, 94, 0xFFFFFF}};
         const GRADIENT_RECT across[] = {{0, 1}};
         // Names the lower right vertex first: 3 is (62,94) and 2 is (20,40). The ramp has to come
         // out right with its corners in reverse order.
         const GRADIENT_RECT down[] = {{3, 2}};
         dc.gradient_fill(vertices, across, gradient_direction::horizontal);
         dc.gradient_fill(vertices, down, gradient_direction::vertical);
     }},
    {"triangles", "DrvGradientFill",
     [](device_context& dc, const scene_images&) {
         const gradient_vertex vertices[] = {
             {5, 5, 0x0000FF}, {60, 12, 0x00FF00}, {8, 90, 0xFF0000}, {58, 80, 0x00FFFF}};
         // The two triangles share the edge between vertices 1 and 2, so a gap or overlap along it
         // that differs between the three routes would show.
         const GRADIENT_TRIANGLE triangles[] = {{0, 1, 2}, {1, 3, 2}};
         dc.gradient_fill(vertices, triangles);
     }},
    {"filled ellipse and star", "DrvFillPath",
     [](device_context& dc, const scene_images&) {
         path shapes;
         shapes.ellipse(4.5, 6.25, 40.75, 70.5);
         dc.fill_path(shapes, 0x00A0FF);
         // The middle of the star is circled twice. Winding fill colours it, where alternate fill
         // would leave a hole.
         dc.fill_path(star(38, 50, 30), 0x800080, fill_mode::winding);
     }},
    {"cosmetic curve", "DrvStrokePath",
     [](device_context& dc, const scene_images&) {
         path curve;
         // The control points at y = -20 and y = 120 lie outside the page, though the curve starts
         // and ends on it.
         curve.move_to(2, 90).bezier_to(10, -20, 60, 120, 62, 3).line_to(30, 60);
         dc.stroke_path(curve, 0x0000FF);
     }},
    {"geometric zigzag", "DrvStrokePath",
     [](device_context& dc, const scene_images&) {
         path zigzag;
         zigzag.move_to(8, 5).line_to(50, 30).line_to(12, 40).line_to(55, 66).line_to(20, 90);
         // An open figure with sharp corners, so both the square caps and the miter limit of 4
         // come into play. The ellipse below is closed and has no ends to cap.
         dc.stroke_path(zigzag, 0x00C000, pen{5, line_cap::square, line_join::miter, 4});
         path dot;
         dot.ellipse(RECTL{40, 60, 50, 70});
         dc.stroke_path(dot, 0xC00000, pen{3.5, line_cap::round, line_join::round});
     }},
    {"stroked and filled rounded rectangle", "DrvStrokeAndFillPath",
     [](device_context& dc, const scene_images&) {
         path card;
         card.rounded_rectangle(6, 12, 58, 84, 10, 14);
         dc.stroke_and_fill_path(card, 0x202020, pen{3, line_cap::flat, line_join::bevel},
                                 0x40E0E0);
     }},
    {"short text", "DrvTextOut",
     [](device_context& dc, const scene_images&) {
         dc.text_out(3, 37, "Kt 739", small_sans(), 0x0000C0);
     }},
    {"long text with background", "DrvTextOut",
     [](device_context& dc, const scene_images&) {
         font_spec font = small_sans();
         font.underline = true;
         // Starts left of the page at x = -4 and has 24 characters, more than the 16 glyphs of one
         // batch. The last colour fills the background.
         dc.text_out(-4, 69, "A long line of card text", font, 0x000000, 0xC0FFC0);
     }},
};

void play(device_context& dc, const scene& s, const scene_images& images) {
    dc.start_doc(u"scene");
    dc.start_page();
    // Set to something other than (0,0) so that brush origins take part in the comparison.
    dc.set_brush_origin(POINTL{3, 5});
    s.draw(dc, images);
    dc.end_page();
    dc.end_doc();
}

TEST_F(CallReplayTest, HookedBandedAndEngineDrawnPagesMatch) {
    const scene_images images;
    for (const scene& s : scenes) {
        SCOPED_TRACE(s.name);
        restart_log();
        device_context whole = open(all_hooked());
        play(whole, s, images);
        // Guards the pixel checks below: without it a scene that never reached its hook could
        // still match the engine's drawing.
        EXPECT_FALSE(log_of(s.hook).empty()) << "the hooked call did not reach " << s.hook;

        device_context banded = open(all_hooked(3));
        // Opening the context may log calls of its own; from here the log holds only this scene.
        clear_log();
        play(banded, s, images);
        EXPECT_GE(log_of(s.hook).size(), 2u) << "the call spans more than one band";

        device_context by_engine = open(engine_drawn());
        clear_log();
        play(by_engine, s, images);
        EXPECT_EQ(log_of(s.hook), log_lines{}) << "an unhooked call reached the driver";

        // Three empty pages would be equal too, so the scene must have marked more than 50 pixels.
        EXPECT_GT(pixels_other_than(page(whole), white), 50);
        EXPECT_EQ(differing_pixels(page(whole), page(banded)), 0);
        EXPECT_EQ(differing_pixels(page(whole), page(by_engine)), 0);
    }
}

TEST_F(CallReplayTest, BandsReceiveTheCallsMovedByTheirOrigin) {
    const bitmap image = bitmap::rgb(SIZEL{4, 4}, BMF_24BPP);
    device_context dc = open(all_hooked(3));
    dc.start_doc(u"card");
    dc.start_page();
    dc.set_brush_origin(POINTL{3, 5});
    // Mirrored left to right: the logged target keeps its order (40,20,4,50), while the clip is
    // put in order as (4,20,40,32).
    dc.stretch_blt(RECTL{40, 20, 4, 50}, image.whole(), COLORONCOLOR);
    // Half-pixel corners show that the shift keeps fractions: 30.5 - 32 = -1.5. The clip rounds
    // outwards, so 40.5 ends at row 41, which is 9 in the second band.
    dc.plg_blt({page_point{10, 30.5}, page_point{20, 30.5}, page_point{10, 40.5}}, image.whole(),
               COLORONCOLOR);
    // Rows 60 to 70 miss the first band, so the gradient is logged only in the second, from row
    // 28, and in the third, from row -4.
    const gradient_vertex vertices[] = {{0, 60, 0x0000FF}, {64, 70, 0xFF0000}};
    const GRADIENT_RECT rects[] = {{0, 1}};
    dc.gradient_fill(vertices, rects, gradient_direction::vertical);
    path box;
    // The path's clip is its bounds rounded outwards plus one pixel on each side. The bottom at
    // 36.25 goes to 37, then 38, which is row 6 of the second band.
    box.rectangle(2, 28, 30, 36.25);
    dc.fill_path(box, 0x00FF00);
    clear_log();
    dc.end_page();
    EXPECT_EQ(log(),
              (log_lines{
                  "DrvStartBanding #1 origin=(0,0)",
                  "DrvStretchBlt #1 dst=(40,20,4,50) src=(0,0,4,4) clip=rect[(4,20,40,32)] mode=3 "
                  "ca=- org=(3,5)",
                  "DrvPlgBlt #1 pts=(10,30.5)(20,30.5)(10,40.5) src=(0,0,4,4) "
                  "clip=rect[(10,30,20,32)] mode=3 ca=- org=(3,5)",
                  "DrvFillPath #1 figures=1 points=4 start=(2,28) fl=0x0 curves=3 "
                  "clip=rect[(1,27,31,32)] brush=0xFF00 org=(3,5) mix=0xD0D options=0x1",
                  "DrvNextBand #1 origin=(0,32)",
                  "DrvStretchBlt #1 dst=(40,-12,4,18) src=(0,0,4,4) clip=rect[(4,0,40,18)] mode=3 "
                  "ca=- org=(3,5)",
                  "DrvPlgBlt #1 pts=(10,-1.5)(20,-1.5)(10,8.5) src=(0,0,4,4) "
                  "clip=rect[(10,0,20,9)] mode=3 ca=- org=(3,5)",
                  "DrvGradientFill #1 vertices=2 first=(0,28)=0xFFFF/0x0/0x0 meshes=1 mode=1 "
                  "extents=(0,28,64,38) clip=rect[(0,28,64,32)] dither=(3,5)",
                  "DrvFillPath #1 figures=1 points=4 start=(2,-4) fl=0x0 curves=3 "
                  "clip=rect[(1,0,31,6)] brush=0xFF00 org=(3,5) mix=0xD0D options=0x1",
                  "DrvNextBand #1 origin=(0,64)",
                  "DrvGradientFill #1 vertices=2 first=(0,-4)=0xFFFF/0x0/0x0 meshes=1 mode=1 "
                  "extents=(0,-4,64,6) clip=rect[(0,0,64,6)] dither=(3,5)",
                  "DrvNextBand #1 origin=(-1,-1)",
              }));
}

TEST_F(CallReplayTest, TextIsLaidOutAgainInEachBand) {
    device_context dc = open(all_hooked(3));
    dc.start_doc(u"card");
    dc.start_page();
    dc.text_out(5, 34, "Kt", small_sans(), 0x000000);
    dc.text_out(5, 40, "one line longer than a batch", small_sans(), 0x000000);
    clear_log();
    dc.end_page();
    const log_lines lines = log_of("DrvTextOut");
    // Both strings reach from their start points at rows 34 and 40 up past row 32, so each is sent
    // to the first two bands: two calls times two bands.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find(" glyphs=2 pgp=yes first=(5,34) "), std::string::npos) << lines[0];
    // Up to one batch the glyphs are passed directly (pgp=yes). The 28 characters here exceed 16,
    // so they are fetched as 16 and then 12, and the split must be the same again in the second
    // band.
    EXPECT_NE(lines[1].find(" glyphs=28 pgp=null batches=16+12 first=(5,40) "), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(" glyphs=2 pgp=yes first=(5,2) "), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(" glyphs=28 pgp=null batches=16+12 first=(5,8) "), std::string::npos)
        << lines[3];
}

} // namespace
} // namespace kt739::gdi::test
