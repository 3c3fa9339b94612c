// EngStrokePath and EngStrokeAndFillPath: cosmetic strokes against EngLineTo and fractional
// points; cosmetic styles; geometric widths, caps and joins against reference polygons; the
// miter limit; widths through the transform; dashes; one coat under XOR; clipping, depths,
// degenerate and extreme input, bad arguments and allocation failures.
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <tuple>

#include "brush_test_support.h"
#include "engine/path_object.h"
#include "engine/xform_object.h"

namespace kt739::engine::test {
namespace {

using StrokePathTest = EngineTest;

object_ptr<path_object> polyline_path(const polygon& points, bool closed) {
    path_builder builder;
    // A closed figure has one more segment, from the last point back to the first, and no ends to
    // cap.
    closed ? builder.polygon(points) : builder.polyline(points);
    return builder.finish();
}

// The rectangle from pixel (10, 10) to (30, 25) as a closed figure.
object_ptr<path_object> frame_path() {
    path_builder builder;
    builder.rectangle(fix_rect{fix_from_pixels(10), fix_from_pixels(10), fix_from_pixels(30),
                               fix_from_pixels(25)});
    return builder.finish();
}

// Right and bottom are exclusive, and parts outside the bitmap are cut off: on a bitmap 40 wide,
// columns -3 to 5 mark pixels 0 to 4. The values are 0 and 1, row by row, so tests can add,
// subtract and combine the results.
std::vector<int> rect_bits(SIZEL size, const RECTL& r) {
    std::vector<int> out(static_cast<std::size_t>(size.cx) * size.cy, 0);
    for (LONG y = std::max<LONG>(r.top, 0); y < std::min(r.bottom, size.cy); ++y) {
        for (LONG x = std::max<LONG>(r.left, 0); x < std::min(r.right, size.cx); ++x) {
            out[static_cast<std::size_t>(y * size.cx + x)] = 1;
        }
    }
    return out;
}

LINEATTRS cosmetic() {
    LINEATTRS la{};
    // The width is a union. Cosmetic lines use its integer member and geometric ones its float
    // member, so the flag and the member must agree; without LA_GEOMETRIC the integer is the one
    // that counts.
    la.elWidth.l = 1;
    return la;
}

LINEATTRS geometric(double width, ULONG join, ULONG cap, double miter_limit = 10) {
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iJoin = join;
    la.iEndCap = cap;
    la.elWidth.e = static_cast<FLOATL>(width);
    la.eMiterLimit = static_cast<FLOATL>(miter_limit);
    return la;
}

// Wraps one EngStrokePath call on a bitmap of its own with a solid pen. By default the pen is
// index 1 on 8 bits per pixel, so the bits can be compared with the 0 and 1 of rect_bits.
struct canvas : path_canvas {
    explicit canvas(SIZEL size, ULONG format = BMF_8BPP) : path_canvas(size, format) {}

    BOOL stroke(const path_object& path, LINEATTRS la, XFORMOBJ* pxo = nullptr,
                MIX mix = MIX_COPYPEN, CLIPOBJ* pco = nullptr, ULONG index = 1) {
        BRUSHOBJ pen{index, nullptr, 0};
        // The casts are there because the driver interface takes its records through pointers that
        // are not const.
        return EngStrokePath(&surface.so, const_cast<PATHOBJ*>(&path.po), pco, pxo, &pen, nullptr,
                             &la, mix);
    }
};

using cosmetic_param = std::tuple<int, clip_kind>;

class CosmeticStroke : public EngineTest, public ::testing::WithParamInterface<cosmetic_param> {};

// At 1 bit per pixel a row of 37 ends five bits into its fifth byte, so the depths are tested with
// a row end that is not on a byte boundary.
constexpr SIZEL line_size{37, 23};

// Random polylines of whole-pixel points, open and closed, stroked under XOR with a hatch brush
// on a random bitmap: the same pixels, as often, as EngLineTo segment by segment.
TEST_P(CosmeticStroke, EqualsEngLineToSegmentBySegment) {
    const auto [bpp, clip] = GetParam();
    // The seed depends on the parameters alone, so a failing case repeats with the same polylines.
    std::mt19937 rng(static_cast<unsigned>(bpp * 13 + static_cast<int>(clip)));
    const fake_device::options o = device_options(bpp, line_size);
    fake_device strokes(o);
    fake_device lines(o);
    const object_ptr<clip_object> pco = make_clip_of(clip, line_size);
    // Each device gets its own brush with the same pattern and colours, so the two ways of drawing
    // share no state that one could change for the other.
    const object_ptr<brush_object> brushes[] = {
        make_hatch_brush(HS_DIAGCROSS, 0x00FFFFFF, 0x00102030, strokes.target()),
        make_hatch_brush(HS_DIAGCROSS, 0x00FFFFFF, 0x00102030, lines.target()),
    };
    for (int i = 0; i < 60; ++i) {
        std::vector<POINTL> points(2 + rng() % 6);
        for (POINTL& p : points) {
            // x runs from -10 to 46 and y from -10 to 32, so on a bitmap of 37 by 23 the lines
            // cross all four edges.
            p = POINTL{static_cast<LONG>(rng() % 57) - 10, static_cast<LONG>(rng() % 43) - 10};
        }
        const bool closed = i % 3 == 0;
        polygon fixed;
        for (const POINTL& p : points) {
            fixed.push_back(fix_point(p.x, p.y));
        }
        const object_ptr<path_object> path = polyline_path(fixed, closed);
        randomize(strokes.band(), rng);
        // Both bitmaps start from the same random pixels. XOR depends on what is already there, so
        // a difference here would show up as a false failure.
        std::memcpy(lines.band().so.pvBits, strokes.band().so.pvBits, strokes.band().so.cjBits);
        LINEATTRS la = cosmetic();
        CLIPOBJ* clip_record = pco ? &pco->co : nullptr;
        // Under XOR a pixel drawn twice turns back. A stroke that drew a shared corner with both
        // of its segments would differ from EngLineTo, which leaves out the last point of each
        // line.
        ASSERT_TRUE(EngStrokePath(strokes.band_so(), &path->po, clip_record, nullptr,
                                  const_cast<BRUSHOBJ*>(&brushes[0]->bo), nullptr, &la, 0x0607));
        // An open figure of n points has n - 1 segments and a closed one n. The index of the end
        // point wraps to 0 for the closing segment.
        const std::size_t segments = closed ? points.size() : points.size() - 1;
        for (std::size_t k = 0; k < segments; ++k) {
            const POINTL& a = points[k];
            const POINTL& b = points[(k + 1) % points.size()];
            ASSERT_TRUE(EngLineTo(lines.band_so(), clip_record,
                                  const_cast<BRUSHOBJ*>(&brushes[1]->bo), a.x, a.y, b.x, b.y,
                                  nullptr, 0x0607));
        }
        ASSERT_EQ(pixels_of(strokes.band()), pixels_of(lines.band())) << "polyline " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllDepthsAndClips, CosmeticStroke,
                         ::testing::Combine(::testing::Values(1, 8, 24),
                                            ::testing::Values(clip_kind::none, clip_kind::trivial,
                                                              clip_kind::rect, clip_kind::complex)),
                         [](const ::testing::TestParamInfo<cosmetic_param>& info) {
                             return std::to_string(std::get<0>(info.param)) + "bpp" +
                                    clip_name(std::get<1>(info.param));
                         });

TEST_F(StrokePathTest, CosmeticLinesBetweenFractionalPointsRoundLikeEngLineTo) {
    struct row {
        POINTFIX from;
        POINTFIX to;
        std::vector<std::pair<LONG, LONG>> pixels;
    };
    // One pixel is drawn for each whole coordinate that the line meets along its longer direction,
    // from the start on and without the end. From 0.5 to 4.5 these are 1, 2, 3 and 4. The last row
    // runs from 0.25 to 0.75, meets none and draws nothing.
    const std::vector<row> rows = {
        // Half way between two rows: the smaller one.
        {px(0, 5.5), px(6, 5.5), {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        // Whole columns from the first point on, the last point's excluded.
        {px(0.5, 2), px(4.5, 2), {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {px(4.5, 2), px(0.5, 2), {{4, 2}, {3, 2}, {2, 2}, {1, 2}}},
        {px(3, 0.2), px(3, 4), {{3, 1}, {3, 2}, {3, 3}}},
        {px(3.4, 4), px(3.4, 0.2), {{3, 4}, {3, 3}, {3, 2}, {3, 1}}},
        // y = 0.625 x, rounded to the nearest row.
        {px(0, 0), px(4, 2.5), {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {px(0.25, 0.25), px(0.75, 0.5), {}},
    };
    for (const row& r : rows) {
        canvas c(SIZEL{8, 8});
        const object_ptr<path_object> path = polyline_path({r.from, r.to}, false);
        ASSERT_TRUE(c.stroke(*path, cosmetic()));
        std::vector<int> expected(64, 0);
        for (const auto& [x, y] : r.pixels) {
            // The index assumes rows of 8, the width of the canvas made in this loop.
            expected[static_cast<std::size_t>(y * 8 + x)] = 1;
        }
        EXPECT_EQ(picture(c.bits(), 8), picture(expected, 8))
            << r.from.x << "," << r.from.y << " to " << r.to.x << "," << r.to.y;
    }
}

TEST_F(StrokePathTest, CosmeticStylesChooseThePixelsAlongTheStroke) {
    // Cosmetic style lengths are integers, read through the l member; the geometric dashes further
    // down use e.
    FLOAT_LONG dash_gap[] = {{.l = 2}, {.l = 1}};
    FLOAT_LONG three[] = {{.l = 3}};
    struct row {
        std::string name;
        FLONG fl;
        std::span<FLOAT_LONG> style;
        LONG state;
        std::function<bool(LONG)> on; // by position along the stroke
    };
    // The state counts style units in its high word, so 1 << 16 starts one unit into the pattern.
    // With a dash of 2 and a gap of 1, pixel 0 is then the dash's second unit, pixel 1 the gap and
    // pixel 2 a new dash. The odd count of one length 3 gives 3 on, 3 off, a period of 6.
    const std::vector<row> rows = {
        {"dash 2 gap 1", LA_STYLED, dash_gap, 0, [](LONG p) { return p % 3 < 2; }},
        {"gap first", LA_STYLED | LA_STARTGAP, dash_gap, 0, [](LONG p) { return p % 3 == 2; }},
        {"one unit in", LA_STYLED, dash_gap, 1 << 16, [](LONG p) { return (p + 1) % 3 < 2; }},
        {"an odd count alternates through it twice", LA_STYLED, three, 0,
         [](LONG p) { return p % 6 < 3; }},
        {"alternate", LA_ALTERNATE, {}, 0, [](LONG p) { return p % 2 == 0; }},
        {"styled without a style is solid", LA_STYLED, {}, 0, [](LONG) { return true; }},
    };
    // Right along row 1, then down column 12: the style carries on round the corner.
    const object_ptr<path_object> path =
        polyline_path({fix_point(0, 1), fix_point(12, 1), fix_point(12, 9)}, false);
    for (const row& r : rows) {
        canvas c(SIZEL{14, 10});
        LINEATTRS la = cosmetic();
        la.fl = r.fl;
        la.cstyle = static_cast<ULONG>(r.style.size());
        la.pstyle = r.style.empty() ? nullptr : r.style.data();
        la.elStyleState.l = r.state;
        ASSERT_TRUE(c.stroke(*path, la));
        std::vector<int> expected(140, 0);
        // The stroke has 20 pixels: 12 along the row, then 8 down the column. Position 12 is the
        // corner (12, 1) and position 19 is (12, 8); the end point (12, 9) is left out. A style
        // that restarted at the corner, or counted it twice, would be out of step from there on.
        for (LONG p = 0; p < 20; ++p) {
            const LONG x = p < 12 ? p : 12;
            const LONG y = p < 12 ? 1 : 1 + (p - 12);
            expected[static_cast<std::size_t>(y * 14 + x)] = r.on(p) ? 1 : 0;
        }
        EXPECT_EQ(picture(c.bits(), 14), picture(expected, 14)) << r.name;
        EXPECT_EQ(la.elStyleState.l, r.state) << "the caller's record is left as it was";
    }
}

TEST_F(StrokePathTest, CosmeticStylesFollowTheDeviceStyleSteps) {
    fake_device dev(device_options(8, SIZEL{30, 30}));
    // One style unit is six pixels across and three down.
    GDIINFO info{};
    // Each pixel adds its direction's step, and a style unit is full at the denominator: 6 / 1 = 6
    // pixels across, 6 / 2 = 3 down.
    info.xStyleStep = 1;
    info.yStyleStep = 2;
    info.denStyleStep = 6;
    dev.device->set_gdiinfo(info);
    FLOAT_LONG style[] = {{.l = 1}, {.l = 1}};
    LINEATTRS la = cosmetic();
    la.fl = LA_STYLED;
    la.cstyle = 2;
    la.pstyle = style;
    BRUSHOBJ pen{9, nullptr, 0};
    const object_ptr<path_object> across =
        polyline_path({fix_point(0, 0), fix_point(30, 0)}, false);
    const object_ptr<path_object> down = polyline_path({fix_point(2, 0), fix_point(2, 30)}, false);
    ASSERT_TRUE(EngStrokePath(dev.band_so(), &across->po, nullptr, nullptr, &pen, nullptr, &la,
                              MIX_COPYPEN));
    ASSERT_TRUE(
        EngStrokePath(dev.band_so(), &down->po, nullptr, nullptr, &pen, nullptr, &la, MIX_COPYPEN));
    const bitmap_view view = *dev.band().view();
    // The loops start beyond the pixel (2, 0), where the two lines cross. Across, x 3 to 5 are
    // still in the first dash, 6 to 11 are gap and 12 to 17 dash again. Down, y 1 and 2 are dash
    // and 3 to 5 gap.
    for (LONG x = 3; x < 30; ++x) {
        EXPECT_EQ(view.pixel(x, 0) == 9, (x / 6) % 2 == 0) << "x " << x;
    }
    for (LONG y = 1; y < 30; ++y) {
        EXPECT_EQ(view.pixel(2, y) == 9, (y / 3) % 2 == 0) << "y " << y;
    }
}

TEST_F(StrokePathTest, GeometricLinesCoverTheirWidthAndCaps) {
    const SIZEL size{64, 40};
    struct row {
        std::string name;
        polygon line;
        double width;
        ULONG cap;
        RECTL pixels;
    };
    // A pixel is in when its centre is inside the outline. For the fractional line, y = 9.7 with
    // half a width of 1.55 spans 8.15 to 11.25 and takes the centres 8.5, 9.5 and 10.5, rows 8 to
    // 10. Square caps add half the width at each end, 3 pixels for width 6.
    const std::vector<row> rows = {
        {"butt", {fix_point(10, 20), fix_point(50, 20)}, 6, ENDCAP_BUTT, {10, 17, 50, 23}},
        {"square", {fix_point(10, 20), fix_point(50, 20)}, 6, ENDCAP_SQUARE, {7, 17, 53, 23}},
        {"reversed", {fix_point(50, 20), fix_point(10, 20)}, 6, ENDCAP_BUTT, {10, 17, 50, 23}},
        // Edges through centres: 17.5 is in, 22.5 out.
        {"odd width", {fix_point(20, 5), fix_point(20, 30)}, 5, ENDCAP_BUTT, {17, 5, 22, 30}},
        {"fractional", {px(10.25, 9.7), px(40.25, 9.7)}, 3.1, ENDCAP_BUTT, {10, 8, 40, 11}},
    };
    for (const row& r : rows) {
        canvas c(size);
        const object_ptr<path_object> path = polyline_path(r.line, false);
        ASSERT_TRUE(c.stroke(*path, geometric(r.width, JOIN_ROUND, r.cap)));
        EXPECT_EQ(picture(c.bits(), size.cx), picture(rect_bits(size, r.pixels), size.cx))
            << r.name;
    }
}

// Pixels farther than a few tenths of a pixel inside or outside the ideal shape are checked.
void expect_round_shape(const std::vector<int>& bits, SIZEL size,
                        const std::function<double(double, double)>& signed_distance) {
    for (LONG y = 0; y < size.cy; ++y) {
        for (LONG x = 0; x < size.cx; ++x) {
            // The distance is taken at the pixel's centre and is negative inside the shape.
            // Centres within 0.35 of the edge are skipped, because there the rounding of a curve
            // may decide either way.
            const double d = signed_distance(x + 0.5, y + 0.5);
            const int got = bits[static_cast<std::size_t>(y * size.cx + x)];
            if (d < -0.35) {
                ASSERT_EQ(got, 1) << "inside at " << x << "," << y;
            } else if (d > 0.35) {
                ASSERT_EQ(got, 0) << "outside at " << x << "," << y;
            }
        }
    }
}

// Distance from q to the segment a-b, less the radius.
double capsule(double qx, double qy, double ax, double ay, double bx, double by, double r) {
    const double dx = bx - ax;
    const double dy = by - ay;
    // t is the place on the segment nearest to q, held between its ends, which makes the ends
    // round. For a = (0, 0), b = (10, 0), r = 2 and q = (13, 4), t is 1.3 cut to 1, the distance
    // is 5 and the result 3. The points a and b must differ, or this divides by zero.
    const double t = std::clamp(((qx - ax) * dx + (qy - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(qx - ax - t * dx, qy - ay - t * dy) - r;
}

TEST_F(StrokePathTest, RoundCapsAndJoinsAreDisks) {
    const SIZEL size{70, 60};
    canvas c(size);
    const object_ptr<path_object> path =
        polyline_path({px(10.3, 12.1), px(55.2, 20.6), px(30.7, 50.2)}, false);
    ASSERT_TRUE(c.stroke(*path, geometric(9, JOIN_ROUND, ENDCAP_ROUND)));
    expect_round_shape(c.bits(), size, [](double x, double y) {
        // The smaller distance is that of both shapes together, and 4.5 is half the pen's width.
        // Both capsules end in a disk round the middle point, and that disk is the round join.
        return std::min(capsule(x, y, 10.3, 12.1, 55.2, 20.6, 4.5),
                        capsule(x, y, 55.2, 20.6, 30.7, 50.2, 4.5));
    });
}

// An L: right along y = 30 from x = 10 to 30, then up to y = 10, 8 wide with flat ends.
TEST_F(StrokePathTest, JoinsOfAnLShapeCoverTheirCorner) {
    const SIZEL size{40, 40};
    const polygon arms = {fix_point(10, 30), fix_point(30, 30), fix_point(30, 10)};
    const auto corner = [](std::vector<std::pair<LONG, LONG>> points) {
        polygon p;
        for (const auto& [x, y] : points) {
            p.push_back(fix_point(x, y));
        }
        return p;
    };
    struct row {
        std::string name;
        ULONG join;
        double miter_limit;
        polygon outline;
    };
    // The arms are 4 wide to each side, so the inner corner is (26, 26) and the full outer one
    // (34, 34). The distance between them is 11.3, or 1.414 widths of 8: a limit of 1.4 cuts the
    // corner from (34, 30) to (30, 34), and 1.42 keeps it.
    const std::vector<row> rows = {
        {"miter", JOIN_MITER, 10,
         corner({{10, 26}, {26, 26}, {26, 10}, {34, 10}, {34, 34}, {10, 34}})},
        {"bevel", JOIN_BEVEL, 10,
         corner({{10, 26}, {26, 26}, {26, 10}, {34, 10}, {34, 30}, {30, 34}, {10, 34}})},
        // A right angle's miter is sqrt 2 widths long: a limit below that bevels.
        {"miter past its limit", JOIN_MITER, 1.4,
         corner({{10, 26}, {26, 26}, {26, 10}, {34, 10}, {34, 30}, {30, 34}, {10, 34}})},
        {"miter within its limit", JOIN_MITER, 1.42,
         corner({{10, 26}, {26, 26}, {26, 10}, {34, 10}, {34, 34}, {10, 34}})},
    };
    const object_ptr<path_object> path = polyline_path(arms, false);
    for (const row& r : rows) {
        canvas c(size);
        ASSERT_TRUE(c.stroke(*path, geometric(8, r.join, ENDCAP_BUTT, r.miter_limit)));
        EXPECT_EQ(picture(c.bits(), size.cx),
                  picture(reference_fill({r.outline}, true, size), size.cx))
            << r.name;
    }
    canvas round(size);
    ASSERT_TRUE(round.stroke(*path, geometric(8, JOIN_ROUND, ENDCAP_BUTT)));
    expect_round_shape(round.bits(), size, [](double x, double y) {
        // Each arm is a box, and its distance is the largest of the distances to its sides.
        // Outside a box corner this is less than the true distance, which leaves a few more pixels
        // unchecked but makes no wrong demand. The disk of radius 4 is the join.
        const double arm_h = std::max({10 - x, x - 30, std::abs(y - 30) - 4});
        const double arm_v = std::max({std::abs(x - 30) - 4, 10 - y, y - 30});
        const double disk = std::hypot(x - 30, y - 30) - 4;
        return std::min({arm_h, arm_v, disk});
    });
}

TEST_F(StrokePathTest, ASharpTurnPastTheMiterLimitIsBevelled) {
    const SIZEL size{70, 30};
    const object_ptr<path_object> path =
        polyline_path({fix_point(10, 10), fix_point(40, 13), fix_point(10, 16)}, false);
    canvas bevel(size);
    canvas limited(size);
    canvas unlimited(size);
    ASSERT_TRUE(bevel.stroke(*path, geometric(4, JOIN_BEVEL, ENDCAP_BUTT)));
    // The turn's miter is 1 / sin(5.7 degrees), about 10 widths long. A limit of 4 is below that
    // and must give the same pixels as the bevel; 1000 is above it and keeps the point.
    ASSERT_TRUE(limited.stroke(*path, geometric(4, JOIN_MITER, ENDCAP_BUTT, 4)));
    ASSERT_TRUE(unlimited.stroke(*path, geometric(4, JOIN_MITER, ENDCAP_BUTT, 1000)));
    EXPECT_EQ(picture(limited.bits(), size.cx), picture(bevel.bits(), size.cx));
    // The miter of a turn this sharp reaches about 2 / sin(5.7 degrees) = 20 pixels past it.
    const std::vector<int> spike = unlimited.bits();
    // Column 50 is ten pixels past the turn at x = 40: well within the miter's reach of about 20,
    // and well beyond the bevel.
    EXPECT_EQ(spike[static_cast<std::size_t>(13 * size.cx + 50)], 1);
    EXPECT_EQ(bevel.bits()[static_cast<std::size_t>(13 * size.cx + 50)], 0);
}

TEST_F(StrokePathTest, AClosedFigureIsJoinedAllRound) {
    const SIZEL size{40, 36};
    const object_ptr<path_object> path = frame_path();
    // The rectangle runs from (10, 10) to (30, 25). A pen 4 wide covers 2 pixels on each side of
    // it, which gives the outer edge 8 to 32 by 8 to 27 and the hole 12 to 28 by 12 to 23.
    canvas c(size);
    // Caps are for open figures only: square ones would change nothing, round ones the corners.
    ASSERT_TRUE(c.stroke(*path, geometric(4, JOIN_MITER, ENDCAP_ROUND)));
    std::vector<int> expected = rect_bits(size, RECTL{8, 8, 32, 27});
    const std::vector<int> hole = rect_bits(size, RECTL{12, 12, 28, 23});
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // The hole lies wholly inside the outer rectangle, so the difference stays 0 or 1.
        expected[k] -= hole[k];
    }
    EXPECT_EQ(picture(c.bits(), size.cx), picture(expected, size.cx));
}

TEST_F(StrokePathTest, TheWidthIsMeasuredThroughTheTransform) {
    const SIZEL size{60, 60};
    const polygon zigzag = {px(5.5, 5), px(50, 12.25), px(20.5, 40.5), px(52, 54)};
    const object_ptr<path_object> path = polyline_path(zigzag, false);
    // The path is in device coordinates already, and the transform acts on the pen alone. A width
    // of 3 doubled must therefore equal a width of 6 without a transform, on the very same path.
    const object_ptr<xform_object> doubled = make_xform(xform_matrix::scale(2, 2));
    for (ULONG join : {JOIN_ROUND, JOIN_BEVEL, JOIN_MITER}) {
        for (ULONG cap : {ENDCAP_ROUND, ENDCAP_SQUARE, ENDCAP_BUTT}) {
            canvas device_units(size);
            canvas world_units(size);
            ASSERT_TRUE(device_units.stroke(*path, geometric(6, join, cap)));
            ASSERT_TRUE(world_units.stroke(*path, geometric(3, join, cap), &doubled->xo));
            EXPECT_EQ(picture(world_units.bits(), size.cx), picture(device_units.bits(), size.cx))
                << "join " << join << " cap " << cap;
        }
    }
    // Three times wider across than down: a vertical line is 6 wide, a horizontal one 2.
    const object_ptr<xform_object> wide = make_xform(xform_matrix::scale(3, 1));
    const object_ptr<path_object> horizontal =
        polyline_path({fix_point(10, 10), fix_point(40, 10)}, false);
    const object_ptr<path_object> vertical =
        polyline_path({fix_point(20, 20), fix_point(20, 50)}, false);
    canvas c(size);
    // The width of a line is measured across its direction. A pen of 2 scaled by 3 in x makes the
    // vertical line at x = 20 cover columns 17 to 22, while the horizontal one at y = 10 keeps
    // rows 9 and 10.
    ASSERT_TRUE(c.stroke(*horizontal, geometric(2, JOIN_ROUND, ENDCAP_BUTT), &wide->xo));
    ASSERT_TRUE(c.stroke(*vertical, geometric(2, JOIN_ROUND, ENDCAP_BUTT), &wide->xo));
    std::vector<int> expected = rect_bits(size, RECTL{10, 9, 40, 11});
    const std::vector<int> tall = rect_bits(size, RECTL{17, 20, 23, 50});
    for (std::size_t k = 0; k < expected.size(); ++k) {
        expected[k] |= tall[k];
    }
    EXPECT_EQ(picture(c.bits(), size.cx), picture(expected, size.cx));
}

TEST_F(StrokePathTest, GeometricDashesAreMeasuredAlongTheLine) {
    const SIZEL size{44, 8};
    FLOAT_LONG dashes[] = {{.e = 4}, {.e = 2}};
    struct row {
        std::string name;
        FLONG fl;
        FLOATL offset;
        std::function<bool(LONG)> on; // pixel column
    };
    // The pattern repeats every 6 pixels, and the line is seven repeats long. Starting one unit in
    // leaves 3 of the first dash: columns 0 to 2 are drawn, 3 and 4 are gap, and 5 to 8 are the
    // next dash.
    const std::vector<row> rows = {
        {"dash 4 gap 2", LA_STYLED, 0, [](LONG x) { return x % 6 < 4; }},
        {"one unit in", LA_STYLED, 1, [](LONG x) { return (x + 1) % 6 < 4; }},
        {"gap first", LA_STYLED | LA_STARTGAP, 0, [](LONG x) { return x % 6 >= 4; }},
    };
    const object_ptr<path_object> path = polyline_path({fix_point(0, 4), fix_point(42, 4)}, false);
    for (const row& r : rows) {
        canvas c(size);
        LINEATTRS la = geometric(2, JOIN_ROUND, ENDCAP_BUTT);
        // The style flags are added to those already set. Assigning them would drop LA_GEOMETRIC
        // and turn the record into a cosmetic one, with its lengths read as integers.
        la.fl |= r.fl;
        la.cstyle = 2;
        la.pstyle = dashes;
        la.elStyleState.e = r.offset;
        ASSERT_TRUE(c.stroke(*path, la));
        std::vector<int> expected(static_cast<std::size_t>(size.cx * size.cy), 0);
        for (LONG x = 0; x < 42; ++x) {
            for (LONG y = 3; y < 5; ++y) {
                expected[static_cast<std::size_t>(y * size.cx + x)] = r.on(x) ? 1 : 0;
            }
        }
        EXPECT_EQ(picture(c.bits(), size.cx), picture(expected, size.cx)) << r.name;
    }
}

// Under XOR every pixel of the stroke changes exactly once, however its pieces overlap.
TEST_F(StrokePathTest, AWideStrokeIsOneCoatWhereverItOverlaps) {
    const SIZEL size{60, 60};
    const polygon crossing = {px(5, 5), px(50, 48), px(52, 8), px(8, 52.5), px(30, 3)};
    for (ULONG join : {JOIN_ROUND, JOIN_BEVEL, JOIN_MITER}) {
        for (const bool closed : {false, true}) {
            const object_ptr<path_object> path = polyline_path(crossing, closed);
            canvas copied(size);
            canvas xored(size);
            ASSERT_TRUE(copied.stroke(*path, geometric(7, join, ENDCAP_ROUND)));
            // On a bitmap of zeros, XOR with pen 1 gives 1 where a pixel is changed once and 0
            // where it is changed twice. An overlap painted piece by piece would leave holes that
            // the copied stroke does not have.
            ASSERT_TRUE(xored.stroke(*path, geometric(7, join, ENDCAP_ROUND), nullptr, 0x0707));
            EXPECT_EQ(picture(xored.bits(), size.cx), picture(copied.bits(), size.cx))
                << "join " << join << (closed ? " closed" : " open");
        }
    }
}

TEST_F(StrokePathTest, StrokesAreClippedAndTheSameAtEveryDepth) {
    const SIZEL size{37, 23};
    const polygon shape = {px(2, 3), px(33, 6.5), px(12.5, 20), px(30, 21)};
    const object_ptr<path_object> path = polyline_path(shape, true);
    for (const LINEATTRS& la : {cosmetic(), geometric(3.5, JOIN_MITER, ENDCAP_SQUARE)}) {
        canvas whole(size);
        ASSERT_TRUE(whole.stroke(*path, la));
        // The unclipped stroke at 8 bits per pixel serves as the mask for all three depths: a
        // pixel must be drawn exactly when it is in this mask and in the clip region.
        const std::vector<int> unclipped = whole.bits();
        for (clip_kind kind : {clip_kind::rect, clip_kind::complex}) {
            const object_ptr<clip_object> pco = make_clip_of(kind, size);
            const region area = clip_region(kind, size);
            for (ULONG format : {BMF_1BPP, BMF_8BPP, BMF_24BPP}) {
                canvas c(size, format);
                std::mt19937 rng(3);
                // Random pixels underneath show writes outside the stroke or the clip, which a
                // plain background could hide.
                randomize(c.surface, rng);
                const std::vector<ULONG> before = pixels_of(c.surface);
                // The pen has to be a value that the depth can hold: 1 for one bit, 77 for an
                // index of eight bits, a full colour for 24.
                const ULONG pen = format == BMF_24BPP ? 0xABCDEF : format == BMF_8BPP ? 77 : 1;
                ASSERT_TRUE(c.stroke(*path, la, nullptr, MIX_COPYPEN, &pco->co, pen));
                const std::vector<ULONG> after = pixels_of(c.surface);
                for (LONG y = 0; y < size.cy; ++y) {
                    for (LONG x = 0; x < size.cx; ++x) {
                        const auto k = static_cast<std::size_t>(y * size.cx + x);
                        const bool drawn = unclipped[k] != 0 && area.contains(x, y);
                        ASSERT_EQ(after[k], drawn ? pen : before[k])
                            << clip_name(kind) << " " << format << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST_F(StrokePathTest, StrokeAndFillFillsThenOutlines) {
    const SIZEL size{40, 36};
    const object_ptr<path_object> path = frame_path();
    canvas c(size);
    BRUSHOBJ outline{200, nullptr, 0};
    BRUSHOBJ inside{50, nullptr, 0};
    LINEATTRS la = geometric(4, JOIN_MITER, ENDCAP_BUTT);
    ASSERT_TRUE(EngStrokeAndFillPath(&c.surface.so, &path->po, nullptr, nullptr, &outline, &la,
                                     &inside, nullptr, MIX_COPYPEN, FP_WINDINGMODE));
    const bitmap_view view = *c.surface.view();
    for (LONG y = 0; y < size.cy; ++y) {
        for (LONG x = 0; x < size.cx; ++x) {
            const bool in_frame = x >= 8 && x < 32 && y >= 8 && y < 27;
            const bool in_hole = x >= 12 && x < 28 && y >= 12 && y < 23;
            // The hole is tested first, because in_frame holds for the hole's pixels as well. The
            // fill also covers the inner half of the outline, from 10 to 12; that band must be
            // 200, so the stroke has to come after the fill.
            const ULONG expected = in_hole ? 50 : in_frame ? 200 : 0;
            ASSERT_EQ(view.pixel(x, y), expected) << x << "," << y;
        }
    }
    // With cosmetic lines the outline is EngLineTo's round the rectangle, over the fill.
    canvas thin(size);
    LINEATTRS hairline = cosmetic();
    ASSERT_TRUE(EngStrokeAndFillPath(&thin.surface.so, &path->po, nullptr, nullptr, &outline,
                                     &hairline, &inside, nullptr, MIX_COPYPEN, FP_ALTERNATEMODE));
    const bitmap_view thin_view = *thin.surface.view();
    // The rectangle's right edge at x = 30 is outside the fill but on the line, so (30, 20) shows
    // the outline. (29, 24) is the last pixel of the fill, and (31, 26) is beyond both.
    EXPECT_EQ(thin_view.pixel(10, 10), 200u);
    EXPECT_EQ(thin_view.pixel(30, 20), 200u);
    EXPECT_EQ(thin_view.pixel(11, 11), 50u);
    EXPECT_EQ(thin_view.pixel(29, 24), 50u);
    EXPECT_EQ(thin_view.pixel(31, 26), 0u);
}

TEST_F(StrokePathTest, DegenerateAndExtremeInputDrawsSafely) {
    const SIZEL size{20, 16};
    const auto path_from = [](std::function<void(path_builder&)> build) {
        path_builder builder;
        build(builder);
        return builder.finish();
    };
    const std::vector<object_ptr<path_object>> nothing = [&] {
        std::vector<object_ptr<path_object>> v;
        // The paths are no points at all, a lone move, a line back to its own start, and the same
        // closed. They are moved in one at a time, as an initializer list would have to copy them.
        v.push_back(path_from([](path_builder&) {}));
        v.push_back(path_from([](path_builder& b) { b.move_to(fix_point(5, 5)); }));
        v.push_back(path_from([](path_builder& b) {
            b.move_to(fix_point(5, 5));
            b.line_to(fix_point(5, 5));
        }));
        v.push_back(path_from([](path_builder& b) {
            b.move_to(fix_point(5, 5));
            b.line_to(fix_point(5, 5));
            b.close_figure();
        }));
        return v;
    }();
    for (const object_ptr<path_object>& path : nothing) {
        // 7 and 9 name no join and no cap, yet the call must still succeed. A figure without
        // length draws nothing, not even the dot that round caps could make of it.
        for (const LINEATTRS& la :
             {cosmetic(), geometric(4, JOIN_ROUND, ENDCAP_ROUND), geometric(4, 7, 9)}) {
            canvas c(size);
            EXPECT_TRUE(c.stroke(*path, la));
            const std::vector<int> bits = c.bits();
            EXPECT_EQ(std::count(bits.begin(), bits.end(), 1), 0);
        }
    }
    // The line starts left of the bitmap and ends below it, so the extreme pens below are clipped
    // as well.
    const object_ptr<path_object> line =
        polyline_path({fix_point(-5, 3), fix_point(25, 12), fix_point(3, 40)}, false);
    // Transforms that collapse, shrink or blow up the pen draw what they can without harm.
    const xform_matrix extremes[] = {{0, 0, 0, 0, 0, 0},
                                     {1, 1, 1, 1, 0, 0},
                                     {1e-30f, 0, 0, 1e-30f, 0, 0},
                                     {1e30f, 0, 0, 1e30f, 0, 0},
                                     {1e30f, -1e30f, 1e-30f, 3, 0, 0}};
    for (const xform_matrix& m : extremes) {
        const object_ptr<xform_object> pxo = make_xform(m);
        canvas c(size);
        // The raw rows are taken before the stroke, so the check afterwards can tell whether
        // anything was written outside the pixels.
        const std::vector<BYTE> raw = raw_rows(*c.surface.view());
        EXPECT_TRUE(c.stroke(*line, geometric(3, JOIN_MITER, ENDCAP_SQUARE, 1e30), &pxo->xo));
        expect_padding_kept(*c.surface.view(), raw);
    }
    canvas huge(size);
    EXPECT_TRUE(huge.stroke(*line, geometric(1e9, JOIN_ROUND, ENDCAP_ROUND)));
    const std::vector<int> all = huge.bits();
    // A pen this wide covers the bitmap from wherever the line runs, so all 20 * 16 = 320 pixels
    // must be set.
    EXPECT_EQ(std::count(all.begin(), all.end(), 1), size.cx * size.cy);
    constexpr FIX lo = std::numeric_limits<FIX>::min();
    constexpr FIX hi = std::numeric_limits<FIX>::max();
    // From lo to hi is 2^32 - 1 units, more than a FIX can hold, so any difference between these
    // points that is taken in 32 bits would overflow.
    const object_ptr<path_object> far = polyline_path({{lo, lo}, {hi, hi}, {lo, hi}}, true);
    for (const LINEATTRS& la : {cosmetic(), geometric(5, JOIN_MITER, ENDCAP_SQUARE)}) {
        canvas c(size);
        EXPECT_TRUE(c.stroke(*far, la));
        // The diagonal from corner to corner of the whole range passes the origin.
        EXPECT_EQ(c.bits()[0], 1);
    }
    // A geometric line of no width is the cosmetic one.
    canvas zero(size);
    canvas hairline(size);
    ASSERT_TRUE(zero.stroke(*line, geometric(0, JOIN_ROUND, ENDCAP_ROUND)));
    ASSERT_TRUE(hairline.stroke(*line, cosmetic()));
    EXPECT_EQ(zero.bits(), hairline.bits());
}

TEST_F(StrokePathTest, BadArgumentsAreRefused) {
    canvas c(SIZEL{8, 8});
    const object_ptr<path_object> path = polyline_path({fix_point(0, 0), fix_point(7, 7)}, false);
    // As with strings, a copy of a real record is refused although its fields are the same: the
    // engine goes by the record that lies in its own object.
    PATHOBJ foreign = path->po;
    BRUSHOBJ pen{1, nullptr, 0};
    LINEATTRS la = cosmetic();
    const object_ptr<xform_object> broken =
        make_xform(xform_matrix{std::numeric_limits<FLOATL>::quiet_NaN(), 0, 0, 1, 0, 0});
    LINEATTRS endless = geometric(std::numeric_limits<double>::infinity(), JOIN_ROUND, 0);
    LINEATTRS wide = geometric(2, JOIN_ROUND, ENDCAP_ROUND);
    // The rows hold calls that have not been made yet. They refer to the locals above by
    // reference, so those must live until expect_refused has run them.
    const refused_call rows[] = {
        {"no surface",
         [&] {
             return EngStrokePath(nullptr, &path->po, nullptr, nullptr, &pen, nullptr, &la,
                                  MIX_COPYPEN);
         }},
        {"no path",
         [&] {
             return EngStrokePath(&c.surface.so, nullptr, nullptr, nullptr, &pen, nullptr, &la,
                                  MIX_COPYPEN);
         }},
        {"a foreign path",
         [&] {
             return EngStrokePath(&c.surface.so, &foreign, nullptr, nullptr, &pen, nullptr, &la,
                                  MIX_COPYPEN);
         }},
        {"no line attributes",
         [&] {
             return EngStrokePath(&c.surface.so, &path->po, nullptr, nullptr, &pen, nullptr,
                                  nullptr, MIX_COPYPEN);
         }},
        {"a mix that is no ROP2",
         [&] {
             // ROP2 codes run from 1 to 16, and both bytes of this mix hold 32.
             return EngStrokePath(&c.surface.so, &path->po, nullptr, nullptr, &pen, nullptr, &la,
                                  0x2020);
         }},
        {"no brush",
         [&] {
             return EngStrokePath(&c.surface.so, &path->po, nullptr, nullptr, nullptr, nullptr, &la,
                                  MIX_COPYPEN);
         }},
        {"a transform that is not a number",
         [&] {
             // This row strokes with the geometric pen, the kind whose width is measured through
             // the transform.
             return EngStrokePath(&c.surface.so, &path->po, nullptr, &broken->xo, &pen, nullptr,
                                  &wide, MIX_COPYPEN);
         }},
        {"an endless width",
         [&] {
             return EngStrokePath(&c.surface.so, &path->po, nullptr, nullptr, &pen, nullptr,
                                  &endless, MIX_COPYPEN);
         }},
        {"stroke and fill without a fill brush",
         [&] {
             return EngStrokeAndFillPath(&c.surface.so, &path->po, nullptr, nullptr, &pen, &la,
                                         nullptr, nullptr, MIX_COPYPEN, FP_WINDINGMODE);
         }},
        {"stroke and fill without a stroke brush",
         [&] {
             return EngStrokeAndFillPath(&c.surface.so, &path->po, nullptr, nullptr, nullptr, &la,
                                         &pen, nullptr, MIX_COPYPEN, FP_WINDINGMODE);
         }},
        {"stroke and fill without line attributes",
         [&] {
             return EngStrokeAndFillPath(&c.surface.so, &path->po, nullptr, nullptr, &pen, nullptr,
                                         &pen, nullptr, MIX_COPYPEN, FP_WINDINGMODE);
         }},
        {"stroke and fill of a foreign path",
         [&] {
             return EngStrokeAndFillPath(&c.surface.so, &foreign, nullptr, nullptr, &pen, &la, &pen,
                                         nullptr, MIX_COPYPEN, FP_WINDINGMODE);
         }},
    };
    expect_refused(rows);
    // All the calls above share this one canvas, so a single look at the end shows that none of
    // them drew before it refused.
    const std::vector<int> bits = c.bits();
    EXPECT_EQ(std::count(bits.begin(), bits.end(), 1), 0);
}

TEST_F(StrokePathTest, EveryAllocationFailureIsReported) {
    const object_ptr<path_object> path = [] {
        path_builder builder;
        // These are FIX units, 16 to a pixel: the ellipse spans -2.5 to 31.25 across and -1.875 to
        // 18.75 down. It crosses the top and left edges and adds curves to the straight figure
        // that follows.
        builder.ellipse(fix_rect{-40, -30, 500, 300});
        builder.move_to(fix_point(2, 2));
        builder.line_to(fix_point(30, 17));
        return builder.finish();
    }();
    FLOAT_LONG style[] = {{.e = 3}, {.e = 1}};
    LINEATTRS dashed = geometric(3, JOIN_ROUND, ENDCAP_ROUND);
    dashed.fl |= LA_STYLED;
    dashed.cstyle = 2;
    dashed.pstyle = style;
    // The three kinds of line need different working memory: thin lines, a wide outline, and an
    // outline cut into dashes.
    for (const LINEATTRS& la : {cosmetic(), geometric(3, JOIN_MITER, ENDCAP_SQUARE), dashed}) {
        int failures = 0;
        for (std::uint64_t n = 1; n < 60; ++n) {
            // A new canvas for each round makes sure that the pixels counted below come from this
            // one call.
            canvas c(SIZEL{40, 24});
            kernel::fail_nth_allocation(n);
            SetLastError(0);
            const BOOL ok = c.stroke(*path, la);
            kernel::clear_allocation_faults();
            const std::vector<int> bits = c.bits();
            if (ok) {
                EXPECT_GT(std::count(bits.begin(), bits.end(), 1), 0);
                break;
            }
            ++failures;
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "allocation " << n;
            // A failed stroke must leave the bitmap untouched, so the memory has to be in hand
            // before the first pixel is written.
            EXPECT_EQ(std::count(bits.begin(), bits.end(), 1), 0) << "allocation " << n;
        }
        // At least two rounds must have failed, or the faults may not have reached the stroking
        // code and the checks above would have shown little.
        EXPECT_GE(failures, 2) << "line kind " << la.fl;
    }
}

} // namespace
} // namespace kt739::engine::test
