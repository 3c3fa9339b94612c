// SVG path data into figures of lines and cubic curves.
#include <gtest/gtest.h>

#include "layout/svg_path.h"

namespace kt739::tools {
namespace {

std::vector<path_verb> verbs(const std::vector<path_step>& steps) {
    std::vector<path_verb> out;
    for (const path_step& step : steps) {
        out.push_back(step.verb);
    }
    return out;
}

using enum path_verb;

struct path_case {
    const char* data;
    std::vector<path_verb> verbs;
    path_point last; // where the last step ends
};

class PathData : public testing::TestWithParam<path_case> {};

TEST_P(PathData, GivesTheStepsAndEndsWhereItShould) {
    const std::vector<path_step> steps = parse_svg_path(GetParam().data);
    EXPECT_EQ(verbs(steps), GetParam().verbs);
    ASSERT_FALSE(steps.empty());
    EXPECT_NEAR(steps.back().to.x, GetParam().last.x, 1e-9);
    EXPECT_NEAR(steps.back().to.y, GetParam().last.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathData,
    testing::Values(path_case{"M 1 2 L 3 4", {move, line}, {3, 4}},
                    path_case{"m 1 2 l 3 4", {move, line}, {4, 6}},
                    // Pairs after a move are lines, relative to the point before them.
                    path_case{"m1,2 3,4 5,6", {move, line, line}, {9, 12}},
                    path_case{"M0 0H5V7h-2v-3", {move, line, line, line, line}, {3, 4}},
                    path_case{"M 0 0 L 10 0 L 10 10 Z", {move, line, line, close}, {0, 0}},
                    // After Z a relative move starts from the figure's first point.
                    path_case{"M 5 5 L 6 5 Z m 1 1", {move, line, close, move}, {6, 6}},
                    path_case{"M0 0C1 2 3 4 5 6S9 10 11 12", {move, cubic, cubic}, {11, 12}},
                    path_case{"M0 0Q5 5 10 0T20 0", {move, cubic, cubic}, {20, 0}},
                    path_case{"M-1.5-2.5L.5.5", {move, line}, {0.5, 0.5}},
                    path_case{"M 0 0 L 1e1 2E0", {move, line}, {10, 2}},
                    // A half turn of a circle: two quarter-turn curves.
                    path_case{"M 0 0 A 5 5 0 0 1 10 0", {move, cubic, cubic}, {10, 0}},
                    // A zero radius is a straight line.
                    path_case{"M 0 0 A 0 5 0 0 1 10 0", {move, line}, {10, 0}}));

TEST(PathData, SmoothCurveReflectsThePreviousControlPoint) {
    const std::vector<path_step> steps = parse_svg_path("M0 0 C 0 1 2 1 2 0 S 4 -1 4 0");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[2].c1, (path_point{2, -1}));
}

TEST(PathData, QuadraticCurveBecomesTheSameCubic) {
    const std::vector<path_step> steps = parse_svg_path("M 0 0 Q 3 6 6 0");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NEAR(steps[1].c1.x, 2, 1e-12);
    EXPECT_NEAR(steps[1].c1.y, 4, 1e-12);
    EXPECT_NEAR(steps[1].c2.x, 4, 1e-12);
    EXPECT_NEAR(steps[1].c2.y, 4, 1e-12);
}

TEST(PathData, ArcStaysOnItsCircle) {
    // The top half of the circle of radius 5 around (5, 0), drawn clockwise on the page.
    const std::vector<path_step> steps = parse_svg_path("M 0 0 A 5 5 0 0 1 10 0");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_NEAR(steps[1].to.x, 5, 1e-9);
    EXPECT_NEAR(steps[1].to.y, -5, 1e-9);
}

struct reach_case {
    const char* data;
    path_point middle; // where the first of the two quarter turns ends
};

class ArcOfTooSmallRadii : public testing::TestWithParam<reach_case> {};

// The radii grow, keeping their proportion, until the ellipse just reaches the end point: a half
// turn about the middle of the two points.
TEST_P(ArcOfTooSmallRadii, IsScaledUpToReachTheEndPoint) {
    const std::vector<path_step> steps = parse_svg_path(GetParam().data);
    ASSERT_EQ(verbs(steps), (std::vector<path_verb>{move, cubic, cubic}));
    EXPECT_NEAR(steps[1].to.x, GetParam().middle.x, 1e-9);
    EXPECT_NEAR(steps[1].to.y, GetParam().middle.y, 1e-9);
    EXPECT_EQ(steps[2].to, (path_point{10, 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArcOfTooSmallRadii,
                         testing::Values(reach_case{"M 0 0 A 1 1 0 0 1 10 0", {5, -5}},
                                         reach_case{"M 0 0 A 1e-200 1e-200 0 0 1 10 0", {5, -5}},
                                         reach_case{"M 0 0 A 1e-200 2e-200 0 0 1 10 0", {5, -10}},
                                         reach_case{"M 0 0 A 3e-320 3e-320 0 0 0 10 0", {5, 5}},
                                         reach_case{"M 0 0 A 2 1 0 0 1 10 0", {5, -2.5}},
                                         reach_case{"M 0 0 A 2 1 90 0 1 10 0", {5, -10}}));

struct bad_case {
    const char* data;
    std::size_t at;
    const char* message;
};

class BadPathData : public testing::TestWithParam<bad_case> {};

TEST_P(BadPathData, NamesWhereAndWhat) {
    try {
        parse_svg_path(GetParam().data);
        FAIL() << "no error";
    } catch (const path_syntax_error& error) {
        EXPECT_EQ(error.at(), GetParam().at);
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPathData,
    testing::Values(bad_case{"L 1 2", 0, "a path starts with M or m"},
                    bad_case{"M 1", 3, "expected a number"},
                    bad_case{"M 1 2 X 3", 6, "unknown command 'X'"},
                    bad_case{"M 1 2 L 3 x", 10, "expected a number"},
                    bad_case{"M 0 0 A 1 1 0 2 0 5 5", 14, "expected an arc flag, 0 or 1"},
                    bad_case{"M +-1 0", 2, "expected a number"},
                    bad_case{"M 0 0 L 1 2 +-3", 12, "expected a number"},
                    bad_case{"M 0 0 \u00e9", 6, "unknown command '\u00e9'"},
                    bad_case{"M 0 0 \x1b[2J", 6, "unknown command '\\u001b'"}));

TEST(PathData, EmptyDataHasNoSteps) {
    EXPECT_TRUE(parse_svg_path("").empty());
    EXPECT_TRUE(parse_svg_path("   ").empty());
}

} // namespace
} // namespace kt739::tools
