// Regions: unions, intersections and differences come out as the same banded rectangles
// whatever the input, and cover exactly the pixels the operation names.
#include <random>
#include <vector>

#include "engine_test_support.h"

namespace kt739::engine::test {
namespace {

using rects = std::vector<RECTL>;

// The copy keeps the order in which the region lists its rectangles, so comparing it with a
// literal list checks the banding and the order as well as the pixels covered.
rects rects_of(const region& r) {
    return rects(r.rects().begin(), r.rects().end());
}

// The operation under test runs while the table of cases is being built. The loop that follows
// only compares, so the name labels a wrong result, not a failure inside the operation.
struct region_case {
    const char* name;
    region result;
    rects expected;
};

TEST(RegionTest, OperationsGiveBandedRectangles) {
    // Cutting the 3..6 hole out of the 10 x 10 square needs three bands: rows 0..3 and 6..10 at
    // full width, and rows 3..6 as two pieces on either side of the hole.
    const region ring = region(RECTL{0, 0, 10, 10}).subtracted(RECTL{3, 3, 6, 6});
    // Expected lists run top to bottom, then left to right. In the overlapping union the edges at
    // y = 0, 1, 2 and 3 give three bands, and in row 1 the spans 0..4 and 2..6 join into 0..6.
    // Touching bands with equal spans become one, as the stacked merge shows.
    const region_case cases[] = {
        {"one rectangle", region(RECTL{1, 2, 3, 4}), {{1, 2, 3, 4}}},
        {"empty rectangle", region(RECTL{1, 2, 1, 4}), {}},
        {"inverted rectangle", region(RECTL{5, 5, 1, 1}), {}},
        {"overlapping union",
         region::from_rects(rects{{0, 0, 4, 2}, {2, 1, 6, 3}}),
         {{0, 0, 4, 1}, {0, 1, 6, 2}, {2, 2, 6, 3}}},
        {"side by side merge",
         region::from_rects(rects{{2, 0, 4, 2}, {0, 0, 2, 2}}),
         {{0, 0, 4, 2}}},
        {"stacked merge", region::from_rects(rects{{0, 2, 4, 3}, {0, 0, 4, 2}}), {{0, 0, 4, 3}}},
        {"apart in one band",
         region::from_rects(rects{{6, 0, 8, 2}, {0, 0, 2, 2}}),
         {{0, 0, 2, 2}, {6, 0, 8, 2}}},
        {"contained adds nothing",
         region::from_rects(rects{{0, 0, 9, 9}, {2, 2, 3, 3}}),
         {{0, 0, 9, 9}}},
        {"rectangle minus inner rectangle",
         ring,
         {{0, 0, 10, 3}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}}},
        {"minus everything", region(RECTL{0, 0, 4, 4}).subtracted(RECTL{-1, -1, 5, 5}), {}},
        {"minus a corner",
         region(RECTL{0, 0, 4, 4}).subtracted(RECTL{2, 2, 9, 9}),
         {{0, 0, 4, 2}, {0, 2, 2, 4}}},
        {"intersection", region(RECTL{0, 0, 5, 5}).intersected(RECTL{3, 3, 8, 8}), {{3, 3, 5, 5}}},
        {"disjoint intersection", region(RECTL{0, 0, 2, 2}).intersected(RECTL{2, 2, 4, 4}), {}},
        {"ring cut to a band", ring.intersected(RECTL{0, 4, 10, 5}), {{0, 4, 3, 5}, {6, 4, 10, 5}}},
        {"translated", ring.intersected(RECTL{0, 0, 10, 3}).translated(5, -1), {{5, -1, 15, 2}}},
        {"ring filled again", ring.united(region(RECTL{3, 3, 6, 6})), {{0, 0, 10, 10}}},
    };
    for (const region_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rects_of(c.result), c.expected);
    }
}

TEST(RegionTest, BoundsAndMembership) {
    const region ring = region(RECTL{0, 0, 10, 10}).subtracted(RECTL{3, 3, 6, 6});
    EXPECT_EQ(ring.bounds(), (RECTL{0, 0, 10, 10}));
    // A region without rectangles reports a zero rectangle as its bounds.
    EXPECT_EQ(region().bounds(), (RECTL{0, 0, 0, 0}));
    EXPECT_TRUE(region().empty());
    EXPECT_TRUE(ring.contains(0, 0));
    EXPECT_TRUE(ring.contains(9, 9));
    EXPECT_FALSE(ring.contains(10, 9)); // right edge is exclusive
    EXPECT_FALSE(ring.contains(3, 3));
    // The hole's right edge is exclusive too, so column 6 is the first one back inside the ring.
    EXPECT_TRUE(ring.contains(6, 5));
}

// Seeded random unions and differences: every pixel is inside the result exactly when the
// operation says so, and the result's rectangles never overlap.
TEST(RegionTest, RandomOperationsMatchPixelSets) {
    std::mt19937 random(7391);
    // Corners lie in -2..21 and sides are 0..9 long, so some rectangles are empty and none reaches
    // past 30.
    auto random_rect = [&] {
        const LONG x = static_cast<LONG>(random() % 24) - 2;
        const LONG y = static_cast<LONG>(random() % 24) - 2;
        return RECTL{x, y, x + static_cast<LONG>(random() % 10),
                     y + static_cast<LONG>(random() % 10)};
    };
    for (int round = 0; round < 200; ++round) {
        // Both counts can be 0, which brings empty operands into the three operations.
        rects a_in(random() % 6);
        rects b_in(random() % 4);
        for (RECTL& r : a_in) {
            r = random_rect();
        }
        for (RECTL& r : b_in) {
            r = random_rect();
        }
        const region a = region::from_rects(a_in);
        const region b = region::from_rects(b_in);
        const region results[] = {a.united(b), a.intersected(b), a.subtracted(b)};
        // The scan starts one pixel before the smallest possible corner and ends beyond the
        // largest edge, so stray coverage around the shapes is seen as well.
        for (LONG y = -3; y < 34; ++y) {
            for (LONG x = -3; x < 34; ++x) {
                // Membership is tested against the raw input rectangles, not the regions built
                // from them, so the expectation does not depend on the code under test.
                auto in = [&](const rects& list) {
                    for (const RECTL& r : list) {
                        if (contains(r, x, y)) {
                            return true;
                        }
                    }
                    return false;
                };
                const bool pa = in(a_in);
                const bool pb = in(b_in);
                const bool expected[] = {pa || pb, pa && pb, pa && !pb};
                for (int k = 0; k < 3; ++k) {
                    // Rectangles are counted instead of stopping at the first hit: two that
                    // overlap would give 2, which matches neither expected value.
                    int covering = 0;
                    for (const RECTL& r : results[k].rects()) {
                        covering += contains(r, x, y) ? 1 : 0;
                    }
                    ASSERT_EQ(covering, expected[k] ? 1 : 0)
                        << "round " << round << " op " << k << " at " << x << "," << y;
                }
            }
        }
        // Order of the inputs does not matter.
        rects reversed(a_in.rbegin(), a_in.rend());
        ASSERT_TRUE(region::from_rects(reversed) == a) << "round " << round;
    }
}

} // namespace
} // namespace kt739::engine::test
