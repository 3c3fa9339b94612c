// Path objects: the builder's figures as PATHOBJ_bEnum delivers them, the shapes' points and
// flags, enumeration edge cases, allocation failures; Bezier flattening within a quarter pixel,
// and paths moved by whole pixels flattened as the paths built there; transform objects.
#include <cmath>
#include <limits>
#include <random>

#include "engine/path_object.h"
#include "engine/scan/path_flatten.h"
#include "engine/xform_object.h"
#include "engine_test_support.h"

namespace kt739::engine::test {
namespace {

using PathTest = EngineTest;

struct record {
    FLONG flags;
    std::vector<std::pair<FIX, FIX>> points;
};

// Collects the whole path from its first record, whatever was enumerated before. PATHOBJ_bEnum
// returns whether more records follow the one just delivered, so the last record arrives together
// with FALSE and is stored before the loop ends.
std::vector<record> enumerate(PATHOBJ* ppo) {
    std::vector<record> out;
    PATHOBJ_vEnumStart(ppo);
    BOOL more = TRUE;
    while (more) {
        PATHDATA pd{};
        more = PATHOBJ_bEnum(ppo, &pd);
        // An empty path still makes one call, which yields no points; without this check it would
        // come out as one record with an empty list.
        if (pd.count == 0) {
            break;
        }
        record r{pd.flags, {}};
        for (ULONG i = 0; i < pd.count; ++i) {
            r.points.emplace_back(pd.pptfx[i].x, pd.pptfx[i].y);
        }
        out.push_back(r);
    }
    return out;
}

POINTFIX pt(FIX x, FIX y) {
    return POINTFIX{x, y};
}

// A figure has begin on its first record and end on its last, so a figure held in one record
// carries both. In the tables below closed appears together with end.
constexpr FLONG begin = PD_BEGINSUBPATH;
constexpr FLONG end = PD_ENDSUBPATH;
constexpr FLONG closed = PD_CLOSEFIGURE;
constexpr FLONG curves = PD_BEZIERS;

// A new record starts wherever the figure changes between lines and curves. cCurves counts the
// lines and Beziers added, not points, and a closing line is not counted: the closed triangle in
// the first row has 2.
TEST_F(PathTest, BuilderFiguresAreDeliveredRecordByRecord) {
    struct row {
        std::string name;
        std::function<void(path_builder&)> build;
        std::vector<record> expected;
        FLONG fl;
        ULONG curve_count;
    };
    const std::vector<row> rows = {
        {"closed lines",
         [](path_builder& b) {
             b.move_to(pt(1, 2));
             b.line_to(pt(3, 4));
             b.line_to(pt(5, 6));
             b.close_figure();
         },
         {{begin | end | closed, {{1, 2}, {3, 4}, {5, 6}}}},
         0,
         2},
        {"lines then a curve then a line, open",
         [](path_builder& b) {
             // The start point goes into the record of the first segment. A later record holds new
             // points only, so the curve brings three, and its own start is the last point of the
             // record before.
             b.move_to(pt(0, 0));
             b.line_to(pt(16, 0));
             b.bezier_to(pt(32, 0), pt(32, 16), pt(32, 32));
             b.line_to(pt(0, 32));
         },
         {{begin, {{0, 0}, {16, 0}}}, {curves, {{32, 0}, {32, 16}, {32, 32}}}, {end, {{0, 32}}}},
         PO_BEZIERS,
         3},
        {"a figure starting with curves",
         [](path_builder& b) {
             b.move_to(pt(8, 8));
             b.bezier_to(pt(9, 9), pt(10, 10), pt(11, 11));
             b.bezier_to(pt(12, 12), pt(13, 13), pt(14, 14));
             b.close_figure();
         },
         {{begin | curves | end | closed,
           {{8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}}}},
         PO_BEZIERS,
         2},
        {"two figures, the second open",
         [](path_builder& b) {
             b.move_to(pt(0, 0));
             b.line_to(pt(16, 16));
             b.close_figure();
             b.move_to(pt(32, 0));
             b.line_to(pt(48, 0));
             b.line_to(pt(48, 16));
         },
         {{begin | end | closed, {{0, 0}, {16, 16}}}, {begin | end, {{32, 0}, {48, 0}, {48, 16}}}},
         0,
         3},
        {"a line without a move starts at the origin",
         [](path_builder& b) { b.line_to(pt(16, 32)); },
         {{begin | end, {{0, 0}, {16, 32}}}},
         0,
         1},
        {"after a close the next line starts at the closed figure's start",
         [](path_builder& b) {
             // Closing returns the current point to the figure's start, so the line that follows
             // opens a new figure at (5, 5), not at (20, 20).
             b.move_to(pt(5, 5));
             b.line_to(pt(20, 5));
             b.line_to(pt(20, 20));
             b.close_figure();
             b.line_to(pt(40, 40));
         },
         {{begin | end | closed, {{5, 5}, {20, 5}, {20, 20}}}, {begin | end, {{5, 5}, {40, 40}}}},
         0,
         3},
        {"moves without lines leave no figure",
         [](path_builder& b) {
             // A move only sets where the next figure would begin. The second move replaces the
             // first, the close finds no figure to close, and the line starts at (2, 2); the last
             // move leaves no trace in the path.
             b.move_to(pt(1, 1));
             b.move_to(pt(2, 2));
             b.close_figure();
             b.line_to(pt(3, 3));
             b.move_to(pt(9, 9));
         },
         {{begin | end, {{2, 2}, {3, 3}}}},
         0,
         1},
    };
    for (const row& r : rows) {
        path_builder builder;
        r.build(builder);
        const object_ptr<path_object> path = builder.finish();
        ASSERT_NE(path, nullptr) << r.name;
        const std::vector<record> got = enumerate(&path->po);
        ASSERT_EQ(got.size(), r.expected.size()) << r.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].flags, r.expected[i].flags) << r.name << " record " << i;
            EXPECT_EQ(got[i].points, r.expected[i].points) << r.name << " record " << i;
        }
        EXPECT_EQ(path->po.fl, r.fl) << r.name;
        EXPECT_EQ(path->po.cCurves, r.curve_count) << r.name;
    }
}

TEST_F(PathTest, EnumerationSaysWhenMoreFollowsAndRestarts) {
    path_builder builder;
    builder.rectangle(fix_rect{0, 0, 64, 64});
    builder.rectangle(fix_rect{100, 100, 164, 164});
    const object_ptr<path_object> path = builder.finish();
    PATHDATA pd{};
    // No PATHOBJ_vEnumStart comes first: a new path already stands at its first record.
    EXPECT_TRUE(PATHOBJ_bEnum(&path->po, &pd)) << "the first of two records";
    EXPECT_EQ(pd.count, 4u);
    EXPECT_EQ(pd.pptfx[0].x, 0);
    EXPECT_FALSE(PATHOBJ_bEnum(&path->po, &pd)) << "the last record";
    EXPECT_EQ(pd.count, 4u);
    EXPECT_EQ(pd.pptfx[0].x, 100);
    // FALSE alone does not mean that nothing was delivered, since the last record also came with
    // it. The count of 0 tells the two apart.
    EXPECT_FALSE(PATHOBJ_bEnum(&path->po, &pd));
    EXPECT_EQ(pd.count, 0u) << "nothing once all were delivered";
    PATHOBJ_vEnumStart(&path->po);
    EXPECT_TRUE(PATHOBJ_bEnum(&path->po, &pd));
    EXPECT_EQ(pd.pptfx[0].x, 0) << "a new start delivers the first record again";
}

TEST_F(PathTest, AnEmptyPathDeliversNoRecord) {
    path_builder builder;
    const object_ptr<path_object> path = builder.finish();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->empty());
    EXPECT_EQ(path->po.cCurves, 0u);
    EXPECT_FALSE(path->bounds());
    // Filled with leftovers, so the checks show that the call clears count and flags even when it
    // has nothing to deliver.
    PATHDATA pd{PD_BEZIERS, 7, nullptr};
    EXPECT_FALSE(PATHOBJ_bEnum(&path->po, &pd));
    EXPECT_EQ(pd.count, 0u);
    EXPECT_EQ(pd.flags, 0u);
}

TEST_F(PathTest, ForeignRecordsAndNullArgumentsAreRefused) {
    PATHOBJ foreign{0, 0};
    PATHDATA pd{};
    SetLastError(0);
    EXPECT_FALSE(PATHOBJ_bEnum(&foreign, &pd));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(PATHOBJ_bEnum(nullptr, &pd));
    PATHOBJ_vEnumStart(&foreign);
    PATHOBJ_vEnumStart(nullptr);
    path_builder builder;
    builder.rectangle(fix_rect{0, 0, 16, 16});
    object_ptr<path_object> path = builder.finish();
    EXPECT_FALSE(PATHOBJ_bEnum(&path->po, nullptr));
    PATHOBJ* record = &path->po;
    path.reset();
    EXPECT_EQ(find_path(record), nullptr) << "a deleted path is no longer found";
}

TEST_F(PathTest, ShapesHaveTheirPointsAndFlags) {
    struct row {
        std::string name;
        std::function<void(path_builder&)> build;
        std::vector<record> expected;
        FLONG fl;
    };
    const std::vector<row> rows = {
        {"rectangle given inverted",
         [](path_builder& b) {
             // Left 48 is beyond right 16 and top 40 beyond bottom 8. Both pairs are put in order,
             // so the outline starts at the smaller corner (16, 8) and runs along the top edge.
             b.rectangle(fix_rect{48, 40, 16, 8});
         },
         {{begin | end | closed, {{16, 8}, {48, 8}, {48, 40}, {16, 40}}}},
         0},
        {"ellipse of 64 x 32 at (0, 0)",
         [](path_builder& b) {
             // The outline starts at the rightmost point and comes back to it: one start and four
             // curves of three points, 13 in all. From the centre (32, 16) the control points lie
             // at 16 + 8.84, rounded to 25, and 32 + 17.67, rounded to 50.
             b.ellipse(fix_rect{0, 0, 64, 32});
         },
         // Control distances 32 * 0.5523 = 17.67 and 16 * 0.5523 = 8.84, rounded.
         {{begin | curves | end | closed,
           {{64, 16},
            {64, 25},
            {50, 32},
            {32, 32},
            {14, 32},
            {0, 25},
            {0, 16},
            {0, 7},
            {14, 0},
            {32, 0},
            {50, 0},
            {64, 7},
            {64, 16}}}},
         PO_BEZIERS | PO_ELLIPSE},
        {"rounded rectangle",
         [](path_builder& b) {
             // Four sides and four corner curves alternate, so the figure needs eight records. It
             // starts after the top left corner at (32, 0), and the last curve ends there, so the
             // closing line has no length. The first corner's control point is 128 + 17.67,
             // rounded to 146.
             b.rounded_rectangle(fix_rect{0, 0, 160, 96}, 32, 16);
         },
         {{begin, {{32, 0}, {128, 0}}},
          {curves, {{146, 0}, {160, 7}, {160, 16}}},
          {0, {{160, 80}}},
          {curves, {{160, 89}, {146, 96}, {128, 96}}},
          {0, {{32, 96}}},
          {curves, {{14, 96}, {0, 89}, {0, 80}}},
          {0, {{0, 16}}},
          {curves | end | closed, {{0, 7}, {14, 0}, {32, 0}}}},
         PO_BEZIERS},
        {"rounded rectangle with radii of half its size has no straight sides",
         [](path_builder& b) {
             // Radii of 100 are cut to half of each side, 16. The sides between the corners then
             // have no length and are left out, which puts the four curves into one record. The
             // shape is round, yet it does not get PO_ELLIPSE.
             b.rounded_rectangle(fix_rect{0, 0, 32, 32}, 100, 100);
         },
         {{begin | curves | end | closed,
           {{16, 0},
            {25, 0},
            {32, 7},
            {32, 16},
            {32, 25},
            {25, 32},
            {16, 32},
            {7, 32},
            {0, 25},
            {0, 16},
            {0, 7},
            {7, 0},
            {16, 0}}}},
         PO_BEZIERS},
        {"rounded rectangle without radii is the rectangle",
         [](path_builder& b) {
             // One radius of 0 is enough to give square corners; the other, 8, then has no effect.
             b.rounded_rectangle(fix_rect{0, 0, 32, 16}, 0, 8);
         },
         {{begin | end | closed, {{0, 0}, {32, 0}, {32, 16}, {0, 16}}}},
         0},
        {"an ellipse among other figures is not PO_ELLIPSE",
         [](path_builder& b) {
             // PO_ELLIPSE describes the path as a whole, so a second figure takes it away again,
             // whereas PO_BEZIERS stays because there still are curves.
             b.ellipse(fix_rect{0, 0, 32, 32});
             b.move_to(pt(0, 0));
             b.line_to(pt(1, 1));
         },
         {{begin | curves | end | closed,
           {{32, 16},
            {32, 25},
            {25, 32},
            {16, 32},
            {7, 32},
            {0, 25},
            {0, 16},
            {0, 7},
            {7, 0},
            {16, 0},
            {25, 0},
            {32, 7},
            {32, 16}}},
          {begin | end, {{0, 0}, {1, 1}}}},
         PO_BEZIERS},
        {"polygon and polyline",
         [](path_builder& b) {
             const POINTFIX points[] = {{0, 0}, {16, 0}, {8, 8}};
             b.polygon(points);
             b.polyline(points);
         },
         {{begin | end | closed, {{0, 0}, {16, 0}, {8, 8}}},
          {begin | end, {{0, 0}, {16, 0}, {8, 8}}}},
         0},
    };
    for (const row& r : rows) {
        path_builder builder;
        r.build(builder);
        const object_ptr<path_object> path = builder.finish();
        ASSERT_NE(path, nullptr) << r.name;
        const std::vector<record> got = enumerate(&path->po);
        ASSERT_EQ(got.size(), r.expected.size()) << r.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].flags, r.expected[i].flags) << r.name << " record " << i;
            EXPECT_EQ(got[i].points, r.expected[i].points) << r.name << " record " << i;
        }
        EXPECT_EQ(path->po.fl, r.fl) << r.name;
    }
}

TEST_F(PathTest, BoundsCoverEveryPoint) {
    path_builder builder;
    builder.move_to(pt(-5, 7));
    // The box is taken over the control points as well: (100, -40) sets right and top though the
    // curve never reaches it. A Bezier stays within the hull of its four points, so such a box may
    // be too large but cannot cut the curve.
    builder.bezier_to(pt(100, -40), pt(3, 3), pt(9, 90));
    const object_ptr<path_object> path = builder.finish();
    const std::optional<fix_rect> box = path->bounds();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->left, -5);
    EXPECT_EQ(box->top, -40);
    EXPECT_EQ(box->right, 100);
    EXPECT_EQ(box->bottom, 90);
}

// Every allocation the builder and finish make fails in turn: finish gives nullptr with
// ERROR_NOT_ENOUGH_MEMORY, and nothing leaks.
TEST_F(PathTest, EveryAllocationFailureGivesNoPathAndLeaksNothing) {
    int failures = 0;
    for (std::uint64_t n = 1; n < 200; ++n) {
        kernel::fail_nth_allocation(n);
        path_builder builder;
        for (int i = 0; i < 20; ++i) {
            // The builder goes on accepting calls after a failed allocation; the failure is held
            // until finish reports it.
            builder.ellipse(fix_rect{i, i, 100 + i, 200});
            builder.line_to(pt(i, 3 * i));
        }
        // Cleared after the building steps and before finish, so the code checked below has to be
        // set by finish even when the failing allocation came earlier.
        SetLastError(0);
        const object_ptr<path_object> path = builder.finish();
        kernel::clear_allocation_faults();
        if (path == nullptr) {
            ++failures;
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "allocation " << n;
            continue;
        }
        EXPECT_EQ(enumerate(&path->po).size(), 40u) << "allocation " << n;
        break;
    }
    EXPECT_GT(failures, 2);
}

// A pixel is 16 units of 28.4. Fractions round to the nearest unit: -0.03 * 16 = -0.48 gives 0 and
// 0.04 * 16 = 0.64 gives 1.
TEST_F(PathTest, FixedPointHelpersRoundAndSaturate) {
    EXPECT_EQ(fix_from_pixels(3), 48);
    EXPECT_EQ(fix_from_pixels(-2), -32);
    EXPECT_EQ(fix_from_pixels(std::numeric_limits<LONG>::max()), std::numeric_limits<FIX>::max());
    EXPECT_EQ(fix_from_pixels(std::numeric_limits<LONG>::min()), std::numeric_limits<FIX>::min());
    EXPECT_EQ(fix_from(1.5), 24);
    EXPECT_EQ(fix_from(-0.03), 0);
    EXPECT_EQ(fix_from(0.04), 1);
    EXPECT_EQ(fix_from(1e30), std::numeric_limits<FIX>::max());
    // Converting NaN to an integer is undefined in C++, so it needs a case of its own.
    EXPECT_EQ(fix_from(std::nan("")), 0);
    EXPECT_EQ(fix_point(2, -1).x, 32);
    EXPECT_EQ(fix_point(2, -1).y, -16);
}

// The curve at t, in 28.4 units.
std::pair<double, double> bezier_at(const POINTFIX (&p)[4], double t) {
    const double u = 1 - t;
    const double a = u * u * u;
    const double b = 3 * u * u * t;
    const double c = 3 * u * t * t;
    const double d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
            a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// The least distance from q to a segment of the line. It needs at least two points; with fewer no
// segment is looked at and the largest double comes back.
double distance_to_polyline(std::pair<double, double> q, const std::vector<POINTFIX>& line) {
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double ax = line[i - 1].x;
        const double ay = line[i - 1].y;
        const double dx = line[i].x - ax;
        const double dy = line[i].y - ay;
        const double len2 = dx * dx + dy * dy;
        // Position of the nearest point along the segment, held between 0 and 1 so that it cannot
        // lie past an end. A segment of two equal points has length 0 and would divide by zero, so
        // its start is used.
        const double t =
            len2 == 0 ? 0
                      : std::clamp(((q.first - ax) * dx + (q.second - ay) * dy) / len2, 0.0, 1.0);
        best = std::min(best, std::hypot(q.first - ax - t * dx, q.second - ay - t * dy));
    }
    return best;
}

TEST_F(PathTest, FlattenedCurvesStayWithinAQuarterPixel) {
    std::mt19937 rng(4);
    std::uniform_int_distribution<FIX> coordinate(-4000, 4000);
    for (int i = 0; i < 300; ++i) {
        POINTFIX p[4];
        for (POINTFIX& q : p) {
            q = POINTFIX{coordinate(rng), coordinate(rng)};
        }
        engine_vector<POINTFIX> out;
        flatten_bezier(p, fix_box::everywhere(), out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().x, p[3].x);
        EXPECT_EQ(out.back().y, p[3].y);
        // flatten_bezier delivers the ends of the lines without the curve's start, so p[0] is put
        // in front to complete the polyline.
        std::vector<POINTFIX> line{p[0]};
        line.insert(line.end(), out.begin(), out.end());
        for (int k = 0; k <= 400; ++k) {
            const auto q = bezier_at(p, k / 400.0);
            // Rounding each point to 28.4 adds at most half a unit.
            ASSERT_LE(distance_to_polyline(q, line), flatness_tolerance + 0.75)
                << "curve " << i << " at t = " << k / 400.0;
        }
        // Subdivision stops as soon as it may: a curve this size needs only tens of lines.
        EXPECT_LT(out.size(), 300u) << "curve " << i;
    }
}

TEST_F(PathTest, StraightCurvesAndCurvesOutsideTheBoxBecomeChords) {
    engine_vector<POINTFIX> out;
    const POINTFIX straight[4] = {{0, 0}, {100, 100}, {200, 200}, {300, 300}};
    // All control points lie on the chord, so a single line is enough and out holds just its end.
    flatten_bezier(straight, fix_box::everywhere(), out);
    EXPECT_EQ(out.size(), 1u);
    out.clear();
    const POINTFIX curved[4] = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
    flatten_bezier(curved, fix_box::everywhere(), out);
    EXPECT_GT(out.size(), 4u);
    out.clear();
    // The curve's points span 0 to 1000 in x and the box starts at 2000. No part of the curve can
    // lie in it, so its shape may be given up, but the end point is kept so that what follows
    // still connects.
    flatten_bezier(curved, fix_box{2000, -100, 3000, 3000}, out);
    ASSERT_EQ(out.size(), 1u) << "entirely left of the box";
    EXPECT_EQ(out[0].x, 1000);
    out.clear();
    flatten_bezier(curved, fix_box{-100, 1500, 3000, 3000}, out);
    EXPECT_EQ(out.size(), 1u) << "entirely above the box";
}

TEST_F(PathTest, HugeCurvesAreFlattenedWithBoundedWork) {
    constexpr FIX lo = std::numeric_limits<FIX>::min();
    constexpr FIX hi = std::numeric_limits<FIX>::max();
    // From lo to hi is 2^32 - 1 units, more than a FIX can hold, so differences of these points
    // have to be worked out in a wider type.
    const POINTFIX huge[4] = {{lo, lo}, {hi, lo}, {lo, hi}, {hi, hi}};
    engine_vector<POINTFIX> out;
    flatten_bezier(huge, fix_box::everywhere(), out);
    EXPECT_LE(out.size(), 65536u);
    EXPECT_EQ(out.back().x, hi);
    EXPECT_EQ(out.back().y, hi);
    for (const POINTFIX& p : out) {
        ASSERT_TRUE(p.x >= lo && p.x <= hi && p.y >= lo && p.y <= hi);
    }
}

TEST_F(PathTest, FlatteningKeepsFiguresAndTheirClosing) {
    path_builder builder;
    builder.move_to(pt(0, 0));
    builder.line_to(pt(160, 0));
    builder.bezier_to(pt(320, 0), pt(320, 160), pt(160, 160));
    builder.close_figure();
    builder.move_to(pt(500, 500));
    builder.line_to(pt(600, 500));
    const object_ptr<path_object> path = builder.finish();
    const flat_path flat = flatten_path(*path, fix_box::everywhere());
    ASSERT_EQ(flat.figures.size(), 2u);
    // A closed figure is marked, not completed: its last point is the end of the curve, (160,
    // 160), and the line back to (0, 0) is left to whoever reads the flag.
    EXPECT_TRUE(flat.figures[0].closed);
    EXPECT_FALSE(flat.figures[1].closed);
    const std::span<const POINTFIX> first = flat.points_of(flat.figures[0]);
    EXPECT_GT(first.size(), 4u);
    EXPECT_EQ(first[0].x, 0);
    EXPECT_EQ(first[1].x, 160);
    EXPECT_EQ(first.back().x, 160);
    EXPECT_EQ(first.back().y, 160);
    const std::span<const POINTFIX> second = flat.points_of(flat.figures[1]);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].x, 600);
}

// A path of lines and curves, built with every point moved by (dx, dy) pixels.
object_ptr<path_object> curvy_path(LONG dx, LONG dy) {
    // One pixel is 16 units, so a move by whole pixels shifts a point by a multiple of 16 and
    // keeps its fraction.
    const auto at = [&](FIX x, FIX y) { return pt(x + dx * 16, y + dy * 16); };
    path_builder builder;
    builder.move_to(at(0, 0));
    builder.line_to(at(1600, 40));
    builder.bezier_to(at(3300, 0), at(3200, 2900), at(1603, 3205));
    builder.bezier_to(at(-17, 3000), at(900, 1500), at(-400, 900));
    builder.close_figure();
    // A width of 5801 units puts the centre on half a unit, so the rounding of the outline's
    // points has to come out alike at each offset.
    builder.ellipse(fix_rect{dx * 16 + 500, dy * 16 + 4000, dx * 16 + 6301, dy * 16 + 9000});
    return builder.finish();
}

void expect_same_flattening(const flat_path& got, const flat_path& expected) {
    ASSERT_EQ(got.figures.size(), expected.figures.size());
    for (std::size_t f = 0; f < got.figures.size(); ++f) {
        EXPECT_EQ(got.figures[f].closed, expected.figures[f].closed);
        const std::span<const POINTFIX> a = got.points_of(got.figures[f]);
        const std::span<const POINTFIX> b = expected.points_of(expected.figures[f]);
        ASSERT_EQ(a.size(), b.size()) << "figure " << f;
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y) << "figure " << f << " point " << i;
        }
    }
}

TEST_F(PathTest, AMovedPathHasTheRecordsAndFlatteningOfThePathBuiltThere) {
    const object_ptr<path_object> page = curvy_path(0, 0);
    // Moves as bands take, each flattened for boxes that cut different curves to chords, some
    // twice so that curves already worked out are taken again.
    struct row {
        LONG dx, dy;
        fix_box interest;
    };
    const std::vector<row> rows = {
        {0, -200, fix_box{0, 0, 6000, 1600}},    {0, -200, fix_box::everywhere()},
        {0, -100, fix_box{0, 0, 6000, 1600}},    {-3, -250, fix_box{-100, 500, 400, 900}},
        {0, -100, fix_box{0, 1600, 6000, 3200}}, {7, 11, fix_box::everywhere()},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.dx << ", " << r.dy);
        const object_ptr<path_object> moved = moved_path(*page, r.dx, r.dy);
        const object_ptr<path_object> built = curvy_path(r.dx, r.dy);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->moved_from(), page.get());
        EXPECT_EQ(find_path(&moved->po), moved.get());
        EXPECT_EQ(moved->po.fl, built->po.fl);
        EXPECT_EQ(moved->po.cCurves, built->po.cCurves);
        const std::vector<record> got = enumerate(&moved->po);
        const std::vector<record> expected = enumerate(&built->po);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].flags, expected[i].flags) << "record " << i;
            EXPECT_EQ(got[i].points, expected[i].points) << "record " << i;
        }
        expect_same_flattening(flatten_path(*moved, r.interest), flatten_path(*built, r.interest));
    }
}

TEST_F(PathTest, AMoveThatSaturatesAPointFlattensItsOwnPoints) {
    constexpr FIX lo = std::numeric_limits<FIX>::min();
    path_builder builder;
    builder.move_to(pt(lo + 40, 0));
    builder.bezier_to(pt(3200, 0), pt(3200, 3200), pt(0, 3200));
    const object_ptr<path_object> page = builder.finish();
    // Ten pixels are 160 units, but the first point has just 40 to go before the lowest FIX and
    // stops there, while the others move the full 160. The shape has changed, so the page's
    // flattening no longer fits and moved_from is null.
    const object_ptr<path_object> moved = moved_path(*page, -10, 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->moved_from(), nullptr);
    EXPECT_EQ(moved->points()[0].x, lo);
    EXPECT_EQ(moved->points()[1].x, 3200 - 160);
    path_builder there;
    there.move_to(pt(lo, 0));
    there.bezier_to(pt(3040, 0), pt(3040, 3200), pt(-160, 3200));
    expect_same_flattening(flatten_path(*moved, fix_box::everywhere()),
                           flatten_path(*there.finish(), fix_box::everywhere()));
}

TEST_F(PathTest, TransformObjectsAreFoundByTheirRecord) {
    object_ptr<xform_object> identity = make_xform();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(find_xform(&identity->xo), identity.get());
    EXPECT_EQ(xform_of(&identity->xo).m11, 1.0f);
    EXPECT_EQ(xform_of(&identity->xo).m12, 0.0f);
    const object_ptr<xform_object> scaled = make_xform(xform_matrix::scale(2, 3));
    EXPECT_EQ(xform_of(&scaled->xo).m11, 2.0f);
    EXPECT_EQ(xform_of(&scaled->xo).m22, 3.0f);
    // Its fields are all zero and it was not made by make_xform. The lookup finds no object for
    // its address, and xform_of falls back to the identity, as it does for null.
    XFORMOBJ foreign{};
    EXPECT_EQ(find_xform(&foreign), nullptr);
    EXPECT_EQ(xform_of(&foreign).m22, 1.0f) << "a foreign record stands for the identity";
    EXPECT_EQ(xform_of(nullptr).m11, 1.0f);
    XFORMOBJ* record = &identity->xo;
    identity.reset();
    EXPECT_EQ(find_xform(record), nullptr);
    kernel::fail_nth_allocation(1);
    EXPECT_EQ(make_xform(), nullptr);
}

} // namespace
} // namespace kt739::engine::test
