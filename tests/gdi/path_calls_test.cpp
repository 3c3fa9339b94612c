// Path calls: the application's path made into the engine's path object in device
// coordinates, the line attributes and transform of cosmetic and geometric pens, both fill
// rules, and what each prints.
#include <cmath>
#include <numbers>

#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using PathCallsTest = FrontTest;

constexpr ULONG red = 0x0000FF;
constexpr ULONG blue = 0xFF0000;
constexpr ULONG white = 0xFFFFFF;

// A five-pointed star drawn in one stroke: its centre is wound twice.
path star(double cx, double cy, double radius) {
    std::vector<page_point> points;
    for (int k = 0; k < 5; ++k) {
        // Starts straight up, as y grows downwards, and turns 144 degrees each time, two fifths of
        // a circle, so each stroke skips a corner. For star(32, 48, 24) the first point is (32,
        // 24) and the second about (46.1, 67.4).
        const double angle = (-90.0 + 144.0 * k) * std::numbers::pi / 180.0;
        points.push_back(page_point{cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    path shape;
    shape.polygon(points);
    return shape;
}

TEST_F(PathCallsTest, EachCallReachesItsHookWithThePathInDeviceCoordinates) {
    // The path hooks have to be switched on; the plain open() used by the last test here lacks
    // them.
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    // The origin has to come back as org=(5,6) in all four lines, for pens as well as brushes.
    dc.set_brush_origin(POINTL{5, 6});
    clear_log();
    path box;
    // The fill's clip is the path's bounds grown by one pixel on each side: (2,2,10,6) becomes
    // (1,1,11,7).
    box.rectangle(RECTL{2, 2, 10, 6});
    dc.fill_path(box, red);
    path oval;
    // An ellipse is one start point and four Bezier curves of three points each, 13 in all,
    // beginning at the middle of the right side, (40.5, 20). Half pixels are rounded outwards
    // before the clip grows by one, so 20.5 to 40.5 gives 19 to 42.
    oval.ellipse(20.5, 10, 40.5, 30);
    // Without a pen argument the stroke is a cosmetic line of width 1 and no transform is passed.
    dc.stroke_path(oval, blue);
    path open_line;
    open_line.move_to(4, 40).line_to(30, 40).line_to(30, 60);
    // A pen with a width makes a geometric line, which comes with a transform. The clip leaves
    // room for the thick line, here 8 pixels around (4,40)-(30,60), and is cut at the page: the
    // left side would be -4 and becomes 0.
    dc.stroke_path(open_line, blue, pen{4, line_cap::square, line_join::miter, 3});
    // The stroke colour and pen come before the fill colour. Winding is logged as options=0x2,
    // where the default rule above gave 0x1.
    dc.stroke_and_fill_path(box, blue, pen{2, line_cap::flat, line_join::bevel}, red,
                            fill_mode::winding);
    EXPECT_EQ(log(),
              (log_lines{
                  "DrvFillPath #1 figures=1 points=4 start=(2,2) fl=0x0 curves=3 "
                  "clip=trivial(1,1,11,7) brush=0xFF org=(5,6) mix=0xD0D options=0x1",
                  "DrvStrokePath #1 figures=1 points=13 start=(40.5,20) fl=0x3 curves=4 "
                  "clip=trivial(19,9,42,31) brush=0xFF0000 org=(5,6) line=cosmetic(1) xform=none "
                  "mix=0xD0D",
                  "DrvStrokePath #1 figures=1 points=3 start=(4,40) fl=0x0 curves=2 "
                  "clip=rect[(0,32,38,68)] brush=0xFF0000 org=(5,6) "
                  "line=geometric(4,cap=1,join=2,miter=3) xform=yes mix=0xD0D",
                  "DrvStrokeAndFillPath #1 figures=1 points=4 start=(2,2) fl=0x0 curves=3 "
                  "clip=rect[(0,0,14,10)] stroke=0xFF0000 fill=0xFF org=(5,6) "
                  "line=geometric(2,cap=2,join=1,miter=10) xform=yes mix=0xD0D options=0x2",
              }));
}

TEST_F(PathCallsTest, FilledRectangleCoversThePixelsWhoseCentresItHolds) {
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    path box;
    // The right and bottom edges are set exactly on the centres of column 10 and row 6, to pin
    // down that such pixels stay out.
    box.rectangle(2, 3, 10.5, 6.5);
    dc.fill_path(box, red);
    // The pixels are read once the page has ended; the document may still be open.
    dc.end_page();
    // Columns 2 .. 9 (centre 10.5 is on the right edge), rows 3 .. 5.
    EXPECT_EQ(pixels_other_than(page(dc), white), 8 * 3);
    EXPECT_EQ(pixel_of(page(dc), 2, 3), red);
    EXPECT_EQ(pixel_of(page(dc), 9, 5), red);
    EXPECT_EQ(pixel_of(page(dc), 10, 5), white);
    EXPECT_EQ(pixel_of(page(dc), 9, 6), white);
}

// The centre is wound twice. That is an even number, so the alternate rule leaves a hole there,
// while the winding rule fills whatever is wound at all.
TEST_F(PathCallsTest, FillRuleDecidesTheStarsCentre) {
    const struct {
        fill_mode rule;
        ULONG centre;
    } cases[] = {{fill_mode::alternate, white}, {fill_mode::winding, red}};
    for (const auto& c : cases) {
        restart_log();
        device_context dc = open(all_hooked());
        dc.start_doc(u"card");
        dc.start_page();
        dc.fill_path(star(32, 48, 24), red, c.rule);
        dc.end_page();
        EXPECT_EQ(pixel_of(page(dc), 32, 48), c.centre);
        // A point of the star is filled under both rules.
        EXPECT_EQ(pixel_of(page(dc), 32, 28), red);
    }
}

TEST_F(PathCallsTest, GeometricStrokeCoversItsWidth) {
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    path across;
    across.move_to(10, 20).line_to(50, 20);
    dc.stroke_path(across, blue, pen{6, line_cap::flat});
    dc.end_page();
    // Rows 17 .. 22 hold the centres within 3 pixels of y = 20; flat caps end at the points.
    EXPECT_EQ(pixels_other_than(page(dc), white), 40 * 6);
    EXPECT_EQ(pixel_of(page(dc), 10, 17), blue);
    EXPECT_EQ(pixel_of(page(dc), 49, 22), blue);
    EXPECT_EQ(pixel_of(page(dc), 30, 16), white);
    EXPECT_EQ(pixel_of(page(dc), 50, 20), white);
}

// The outline is centred on the edge, so a pen of 4 reaches 2 pixels to each side. Pixel (10, 20)
// lies inside the box and would be red if the fill came last. Below the edge at 30 the outline
// ends at 32, so row 31 is blue and row 33 white.
TEST_F(PathCallsTest, StrokeAndFillDrawsTheOutlineOverTheFill) {
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    path box;
    box.rectangle(RECTL{10, 10, 30, 30});
    dc.stroke_and_fill_path(box, blue, pen{4}, red);
    dc.end_page();
    EXPECT_EQ(pixel_of(page(dc), 20, 20), red);
    EXPECT_EQ(pixel_of(page(dc), 10, 20), blue);
    EXPECT_EQ(pixel_of(page(dc), 20, 31), blue);
    EXPECT_EQ(pixel_of(page(dc), 20, 33), white);
}

TEST_F(PathCallsTest, RoundedRectangleAndShapesBuildClosedFigures) {
    path shapes;
    shapes.rounded_rectangle(RECTL{0, 0, 20, 10}, 4, 4).ellipse(RECTL{30, 0, 40, 10});
    // The move starts a third figure, which needs its own close(); the two shapes before it close
    // themselves.
    shapes.move_to(0, 20).bezier_to(5, 15, 10, 25, 15, 20).close();
    const engine::object_ptr<engine::path_object> built = shapes.build();
    ASSERT_NE(built, nullptr);
    ULONG figures = 0;
    ULONG closed = 0;
    // Figures are counted by their flags, not by records, since one figure may be spread over
    // several records.
    for (const engine::path_record& r : built->records()) {
        figures += (r.flags & PD_BEGINSUBPATH) != 0 ? 1 : 0;
        closed += (r.flags & PD_CLOSEFIGURE) != 0 ? 1 : 0;
    }
    EXPECT_EQ(figures, 3u);
    EXPECT_EQ(closed, 3u);
    // A lone ellipse was logged with fl=0x3; in a mixed path only the curve flag may remain.
    EXPECT_EQ(built->po.fl, PO_BEZIERS);
    const std::optional<engine::fix_rect> box = built->bounds();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->left, 0);
    EXPECT_EQ(box->right, 40 * 16);
    // Bounds are in sixteenths of a pixel and include control points: 25 is the y of the second
    // control point, which the curve itself does not reach.
    EXPECT_EQ(box->bottom, 25 * 16);
}

// Two outcomes must not be confused: a path without lines is skipped silently, while a bad pen
// throws. Neither may reach the driver, so the log is checked once at the end.
TEST_F(PathCallsTest, EmptyPathDrawsNothingAndBadPensAreRefused) {
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    path nothing;
    dc.fill_path(nothing, red);
    path moves_only;
    moves_only.move_to(4, 4).move_to(8, 8);
    dc.stroke_path(moves_only, red);
    // A negative width, a width that is not a number, and a good width with a negative miter
    // limit.
    const pen bad_pens[] = {pen{-1}, pen{NAN}, pen{2, line_cap::round, line_join::miter, -3}};
    path line;
    // A real line is needed here, so that a pen is not let through because the path is empty.
    line.move_to(0, 0).line_to(10, 10);
    for (const pen& bad : bad_pens) {
        try {
            dc.stroke_path(line, red, bad);
            ADD_FAILURE() << "no error";
        } catch (const gdi_error& e) {
            EXPECT_STREQ(e.what(), "stroke_path: a pen's width and miter limit must be finite "
                                   "and not negative");
        }
    }
    EXPECT_EQ(log(), log_lines{});
}

// Drawing off the page is no error; the calls return without reaching a hook. The wide pen adds a
// margin, but still far from the page.
TEST_F(PathCallsTest, PathOutsideThePageIsNotSent) {
    device_context dc = open(all_hooked());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    path far;
    far.ellipse(RECTL{200, 200, 300, 300});
    dc.fill_path(far, red);
    dc.stroke_path(far, red, pen{8});
    EXPECT_EQ(log(), log_lines{});
}

TEST_F(PathCallsTest, UnhookedCallOnADeviceSurfaceIsAnError) {
    device_context dc = open();
    // The error depends on this: the engine can draw on its own bitmaps when a hook is absent, but
    // not on a surface that the driver manages.
    ASSERT_EQ(dc.surfobj()->iType, STYPE_DEVICE);
    dc.start_doc(u"card");
    dc.start_page();
    path box;
    box.rectangle(RECTL{0, 0, 8, 8});
    try {
        dc.fill_path(box, red);
        ADD_FAILURE() << "no error";
    } catch (const gdi_error& e) {
        EXPECT_STREQ(e.what(), "fill_path: EngFillPath failed (last error 87)");
    }
}

} // namespace
} // namespace kt739::gdi::test
