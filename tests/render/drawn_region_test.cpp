// The drawn-region tracker: rectangle operations, merge sequences, clipping, growth of the list,
// and seeded random sequences checked against a pixel coverage map and a plain list model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "device/device_fixture.h"
#include "kernel/kernel_control.h"
#include "render/drawn_region.h"

namespace {

namespace kernel = kt739::kernel;

using Quad = std::array<LONG, 4>; // left, top, right, bottom
using Quads = std::vector<Quad>;

// DRAWNRECT goes through Quad so that comparisons use the operator== of std::array and a failure
// prints all four edges. The edges are inclusive on every side: {7, 3, 7, 3} is one pixel, not an
// empty rectangle.
Quad QuadOf(const DRAWNRECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}
DRAWNRECT RectOf(const Quad& q) {
    return {q[0], q[1], q[2], q[3]};
}

// A device record with the band table entry and the rectangle list that the driver's surface
// sets up: a zero-filled list of 128 entries from GlobalAlloc.
class TrackerRecord {
  public:
    // GPTR zero-fills both blocks, so DrawnRectCount and BandIndex start at 0 without being set
    // here. The tracker therefore begins with an empty list and clips to Bands[0] until a test
    // changes the index.
    TrackerRecord(LONG validWidth, LONG validHeight, DWORD capacity = 128) {
        pdev = static_cast<PDEV*>(GlobalAlloc(GPTR, sizeof(PDEV)));
        pdev->HeadTag = PDEV_TAG;
        pdev->RecordSize = sizeof(PDEV);
        pdev->TailTag = PDEV_TAG;
        pdev->RenderFlags = RENDER_TRACK_DRAWN;
        pdev->BandCount = 1;
        pdev->Bands[0].Width = validWidth;
        pdev->Bands[0].Height = validHeight;
        pdev->Bands[0].ValidWidth = validWidth;
        pdev->Bands[0].ValidHeight = validHeight;
        pdev->DrawnRects = static_cast<DRAWNRECT*>(GlobalAlloc(GPTR, capacity * sizeof(DRAWNRECT)));
        pdev->DrawnRectCapacity = capacity;
    }
    // The list is freed through the record's current pointer, because growth may have replaced the
    // block allocated in the constructor. It has to go before the record that holds that pointer.
    ~TrackerRecord() {
        GlobalFree(pdev->DrawnRects);
        GlobalFree(pdev);
    }
    // The record owns two raw blocks, so a copy would free both of them twice.
    TrackerRecord(const TrackerRecord&) = delete;
    TrackerRecord& operator=(const TrackerRecord&) = delete;

    void Track(const Quad& q) { TrackDrawnRegion(pdev, q[0], q[1], q[2], q[3]); }
    // Only the first DrawnRectCount slots are read. This is what tells a recorded origin pixel,
    // whose four edges are all zero, from an unused slot with the same contents.
    Quads Entries() const {
        Quads out;
        for (DWORD i = 0; i < pdev->DrawnRectCount; ++i) {
            out.push_back(QuadOf(pdev->DrawnRects[i]));
        }
        return out;
    }
    // Checks that merging entries wipes the slots it vacates and that growth hands over zeroed new
    // slots. Entries() alone would miss stale rectangles behind the count. A full list passes
    // without reading a slot.
    bool SlotsPastCountAreZero() const {
        for (DWORD i = pdev->DrawnRectCount; i < pdev->DrawnRectCapacity; ++i) {
            if (QuadOf(pdev->DrawnRects[i]) != Quad{}) {
                return false;
            }
        }
        return true;
    }
    // What the band start does to the list.
    void Erase() {
        // The whole capacity is cleared, not just the counted entries, and the capacity stays as
        // it is, so a list that has grown remains grown for the next band.
        std::memset(pdev->DrawnRects, 0, pdev->DrawnRectCapacity * sizeof(DRAWNRECT));
        pdev->DrawnRectCount = 0;
    }

    PDEV* pdev = nullptr;
};

// --- Intersection and union -------------------------------------------------------------

struct RectOpCase {
    const char* name;
    Quad a;
    Quad b;
    BOOL intersects;
    Quad intersection; // all zero when they share no pixel
    // The smallest rectangle holding both inputs, also when there is a gap between them.
    Quad bounds;
};

// Two rectangles meet when the larger left is not beyond the smaller right, and likewise for the
// rows. {0, 0, 20, 20} and {20, 5, 30, 8} share column 20, since 20 <= 20; a left edge of 21
// against a right edge of 20 shares nothing. The INT_MIN and INT_MAX cases would overflow any code
// that computed a width instead of comparing edges.
const RectOpCase kRectOpCases[] = {
    {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
    {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, {0, 0, 10, 10}},
    {"same", {3, 4, 5, 6}, {3, 4, 5, 6}, TRUE, {3, 4, 5, 6}, {3, 4, 5, 6}},
    {"shared column", {0, 0, 20, 20}, {20, 5, 30, 8}, TRUE, {20, 5, 20, 8}, {0, 0, 30, 20}},
    {"shared row", {0, 0, 20, 20}, {5, 20, 8, 25}, TRUE, {5, 20, 8, 20}, {0, 0, 20, 25}},
    {"shared corner", {0, 0, 4, 4}, {4, 4, 9, 9}, TRUE, {4, 4, 4, 4}, {0, 0, 9, 9}},
    {"gap of one column", {10, 10, 20, 20}, {21, 10, 30, 12}, FALSE, {}, {10, 10, 30, 20}},
    {"gap of one row", {10, 10, 20, 20}, {10, 21, 12, 30}, FALSE, {}, {10, 10, 20, 30}},
    {"diagonal neighbours", {0, 0, 4, 4}, {5, 5, 9, 9}, FALSE, {}, {0, 0, 9, 9}},
    {"single pixels apart", {7, 3, 7, 3}, {8, 3, 8, 3}, FALSE, {}, {7, 3, 8, 3}},
    {"origin pixel", {0, 0, 0, 0}, {0, 0, 5, 5}, TRUE, {0, 0, 0, 0}, {0, 0, 5, 5}},
    {"negative", {-10, -10, -1, -1}, {-5, -20, 3, -8}, TRUE, {-5, -10, -1, -8}, {-10, -20, 3, -1}},
    {"extremes",
     {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
     {-1, -1, 1, 1},
     TRUE,
     {-1, -1, 1, 1},
     {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    {"far apart",
     {INT_MIN, 0, INT_MIN, 0},
     {INT_MAX, 0, INT_MAX, 0},
     FALSE,
     {},
     {INT_MIN, 0, INT_MAX, 0}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RectOpCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const RectOpCase& c, std::ostream* os) {
    *os << c.name;
}

class RectOpTest : public testing::TestWithParam<RectOpCase> {};

TEST_P(RectOpTest, IntersectionAndBoundsBothWays) {
    const RectOpCase& c = GetParam();
    const DRAWNRECT a = RectOf(c.a);
    const DRAWNRECT b = RectOf(c.b);
    for (int order = 0; order < 2; ++order) {
        const DRAWNRECT* first = order == 0 ? &a : &b;
        const DRAWNRECT* second = order == 0 ? &b : &a;
        // No case expects {1, 2, 3, 4}, so a function that returns the right value but leaves the
        // result unwritten still fails. For rectangles that share no pixel, the intersection has
        // to overwrite it with zeros.
        DRAWNRECT result = {1, 2, 3, 4};
        EXPECT_EQ(IntersectDrawnRect(&result, first, second), c.intersects);
        EXPECT_EQ(QuadOf(result), c.intersection);
        result = {1, 2, 3, 4};
        EXPECT_EQ(UnionDrawnRect(&result, first, second), TRUE);
        EXPECT_EQ(QuadOf(result), c.bounds);
    }
}

// Result and input may be the same rectangle, in either position. An implementation that cleared
// the result before reading its inputs would pass the test above and lose a rectangle here.
TEST_P(RectOpTest, UnionMayWriteOverEitherInput) {
    const RectOpCase& c = GetParam();
    DRAWNRECT a = RectOf(c.a);
    const DRAWNRECT b = RectOf(c.b);
    EXPECT_TRUE(UnionDrawnRect(&a, &a, &b));
    EXPECT_EQ(QuadOf(a), c.bounds);
    const DRAWNRECT a2 = RectOf(c.a);
    DRAWNRECT b2 = RectOf(c.b);
    EXPECT_TRUE(UnionDrawnRect(&b2, &a2, &b2));
    EXPECT_EQ(QuadOf(b2), c.bounds);
}

INSTANTIATE_TEST_SUITE_P(Cases, RectOpTest, testing::ValuesIn(kRectOpCases),
                         [](const testing::TestParamInfo<RectOpCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // these names, and they must be unique within the suite: "shared
                                 // row" becomes shared_row.
                                 ch = ch == ' ' ? '_' : ch;
                             }
                             return name;
                         });

TEST(RectOps, InvertedRectanglesAreEmpty) {
    const DRAWNRECT inverted = {5, 0, 3, 10};
    const DRAWNRECT big = {0, 0, 100, 100};
    DRAWNRECT result = {1, 1, 1, 1};
    // The larger left is 5 and the smaller right is 3, so nothing is shared even though the other
    // rectangle spans both columns. The result is zeroed, not left at its old value.
    EXPECT_FALSE(IntersectDrawnRect(&result, &inverted, &big));
    EXPECT_EQ(QuadOf(result), Quad{});
    const DRAWNRECT a = {10, 0, 12, 0};
    const DRAWNRECT b = {0, 5, 0, 2}; // top below bottom in both: the bounds stay inverted
    const DRAWNRECT c = {0, 9, 0, 3};
    result = {1, 1, 1, 1};
    // The union judges the bounds it arrives at, not its inputs. Here the smaller top is 5 and the
    // larger bottom is 3, so the bounds are inverted: it answers FALSE and zeroes the result.
    EXPECT_FALSE(UnionDrawnRect(&result, &b, &c));
    EXPECT_EQ(QuadOf(result), Quad{});
    // The same inverted b is accepted when the other input straightens the bounds: top min(0, 5) =
    // 0 and bottom max(0, 2) = 2 give {0, 0, 12, 2}.
    EXPECT_TRUE(UnionDrawnRect(&result, &a, &b));
    EXPECT_EQ(QuadOf(result), (Quad{0, 0, 12, 2}));
}

TEST(RectOps, NullArgumentsLeaveTheResultAlone) {
    const DRAWNRECT a = {0, 0, 5, 5};
    DRAWNRECT result = {7, 8, 9, 10};
    EXPECT_FALSE(IntersectDrawnRect(nullptr, &a, &a));
    EXPECT_FALSE(IntersectDrawnRect(&result, nullptr, &a));
    EXPECT_FALSE(IntersectDrawnRect(&result, &a, nullptr));
    EXPECT_FALSE(UnionDrawnRect(nullptr, &a, &a));
    EXPECT_FALSE(UnionDrawnRect(&result, nullptr, &a));
    EXPECT_FALSE(UnionDrawnRect(&result, &a, nullptr));
    // A null argument differs from an empty outcome: both answer FALSE, but an empty outcome
    // zeroes the result and a null leaves it unwritten. One check here covers the four calls above
    // that were given a result.
    EXPECT_EQ(QuadOf(result), (Quad{7, 8, 9, 10}));
}

// --- Sequences of recorded rectangles ------------------------------------------------------

struct SequenceCase {
    const char* name;
    Quads calls;
    Quads expected; // the list afterwards, in order
};

// On a band of 200 x 100 valid pixels.
const SequenceCase kSequenceCases[] = {
    {"first call of a band", {{10, 10, 20, 20}}, {{10, 10, 20, 20}}},
    {"inside an entry changes nothing", {{10, 10, 20, 20}, {12, 12, 15, 15}}, {{10, 10, 20, 20}}},
    {"gap of one column appends",
     {{10, 10, 20, 20}, {12, 12, 15, 15}, {21, 10, 30, 12}},
     {{10, 10, 20, 20}, {21, 10, 30, 12}}},
    {"bridge merges into the first and absorbs the second",
     {{10, 10, 20, 20}, {12, 12, 15, 15}, {21, 10, 30, 12}, {20, 10, 21, 10}},
     {{10, 10, 30, 20}}},
    {"first found absorbs the rest in turn",
     {{0, 0, 9, 9}, {50, 0, 59, 9}, {100, 0, 109, 9}, {5, 5, 104, 5}},
     {{0, 0, 109, 9}}},
    {"absorption keeps the survivors in order",
     {{0, 0, 9, 9},
      {30, 0, 39, 9},
      {60, 0, 69, 9},
      {90, 0, 99, 9},
      {120, 0, 129, 9},
      {35, 5, 94, 5}},
     {{0, 0, 9, 9}, {30, 0, 99, 9}, {120, 0, 129, 9}}},
    {"absorption repeats until nothing meets",
     {{0, 0, 9, 9}, {40, 0, 49, 9}, {45, 5, 100, 5}, {9, 50, 45, 50}, {9, 9, 9, 50}},
     {{0, 0, 100, 50}}},
    {"a later entry takes the rectangle and absorbs an earlier one",
     {{0, 0, 4, 4}, {20, 0, 24, 10}, {100, 0, 104, 4}, {3, 10, 21, 10}},
     {{0, 0, 24, 10}, {100, 0, 104, 4}}},
    {"each absorption searches again from the first entry",
     {{0, 8, 4, 9}, {3, 0, 14, 4}, {30, 0, 34, 9}, {13, 9, 31, 9}},
     {{0, 0, 34, 9}}},
    {"growth that meets nothing else",
     {{0, 0, 4, 4}, {50, 50, 60, 60}, {2, 2, 55, 4}},
     {{0, 0, 55, 4}, {50, 50, 60, 60}}},
    {"clipped at the top left", {{-5, -5, 3, 3}}, {{0, 0, 3, 3}}},
    {"clipped at the right and bottom", {{190, 90, 250, 150}}, {{190, 90, 199, 99}}},
    {"clipped on every side", {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}}, {{0, 0, 199, 99}}},
    {"wholly left of the band", {{-20, 5, -1, 10}}, {}},
    {"wholly right of the band", {{200, 5, 300, 10}}, {}},
    {"wholly below the band", {{0, 100, 10, 120}}, {}},
    {"left beyond right", {{20, 5, 10, 10}}, {}},
    {"top beyond bottom", {{5, 20, 10, 10}}, {}},
    {"inverted across the band", {{300, 5, -50, 10}}, {}},
    {"inverted after a recorded entry", {{0, 0, 5, 5}, {4, 4, 2, 8}}, {{0, 0, 5, 5}}},
    {"origin pixel is an all-zero entry", {{0, 0, 0, 0}}, {{0, 0, 0, 0}}},
    {"origin pixel entry is found by the search",
     {{0, 0, 0, 0}, {10, 10, 12, 12}, {0, 0, 3, 3}},
     {{0, 0, 3, 3}, {10, 10, 12, 12}}},
    {"origin pixel entry is skipped by absorption and kept",
     {{0, 0, 0, 0}, {0, 5, 3, 9}, {20, 0, 25, 2}, {1, 0, 21, 6}},
     {{0, 0, 0, 0}, {0, 0, 25, 9}}},
    {"origin pixel clipped from a larger rectangle", {{-9, -9, 0, 0}}, {{0, 0, 0, 0}}},
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class SequenceTest : public testing::TestWithParam<SequenceCase> {};

// The list is compared in order, because which entry takes a rectangle and where it stands are
// part of the behaviour. In "each absorption searches again from the first entry", {13, 9, 31, 9}
// first meets the third entry, giving {13, 0, 34, 9}. That absorbs the second, giving {3, 0, 34,
// 9}, which only now reaches the first and ends as {0, 0, 34, 9}.
TEST_P(SequenceTest, ListAfterTheCalls) {
    const SequenceCase& c = GetParam();
    TrackerRecord record(200, 100);
    for (const Quad& q : c.calls) {
        record.Track(q);
    }
    EXPECT_EQ(record.Entries(), c.expected);
    EXPECT_TRUE(record.SlotsPastCountAreZero());
    EXPECT_EQ(record.pdev->DrawnRectCapacity, 128u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SequenceTest, testing::ValuesIn(kSequenceCases),
                         [](const testing::TestParamInfo<SequenceCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // Hyphens are replaced as well as spaces, since "all-zero" occurs
                                 // in one of the names and GoogleTest would reject it.
                                 ch = (ch == ' ' || ch == '-') ? '_' : ch;
                             }
                             return name;
                         });

TEST(TrackDrawnRegion, RecordsNothingWhenTrackingIsOff) {
    TrackerRecord record(200, 100);
    // The assignment drops RENDER_TRACK_DRAWN and sets two other flags, so the tracker has to test
    // its own bit and not merely whether any flag is set.
    record.pdev->RenderFlags = RENDER_MONO_OPTION | RENDER_PALETTE_MODE;
    record.Track({10, 10, 20, 20});
    EXPECT_EQ(record.pdev->DrawnRectCount, 0u);
    EXPECT_TRUE(record.SlotsPastCountAreZero());
}

TEST(TrackDrawnRegion, ClipsToTheCurrentBand) {
    TrackerRecord record(200, 100);
    record.pdev->BandCount = 2;
    // Only the valid size of the second band is set; its Width and Height stay 0. The expected
    // right edge 49 and bottom edge 19 are 50 - 1 and 20 - 1, so the clip must use BandIndex and
    // the valid size.
    record.pdev->Bands[1].ValidWidth = 50;
    record.pdev->Bands[1].ValidHeight = 20;
    record.pdev->BandIndex = 1;
    record.Track({10, 10, 120, 60});
    EXPECT_EQ(record.Entries(), (Quads{{10, 10, 49, 19}}));
}

TEST(TrackDrawnRegion, ABandWithoutValidPixelsRecordsNothing) {
    // With a width of 0 the last valid column would be -1, so even the origin pixel is outside.
    // INT_MIN is included because subtracting 1 from it overflows a LONG.
    for (LONG width : {0, -1, INT_MIN}) {
        TrackerRecord record(width, 100);
        record.Track({0, 0, 0, 0});
        record.Track({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
        EXPECT_EQ(record.pdev->DrawnRectCount, 0u) << width;
    }
}

TEST(TrackDrawnRegion, ANewBandStartsFromAnEmptyList) {
    TrackerRecord record(200, 100);
    record.Track({10, 10, 20, 20});
    record.Track({30, 30, 40, 40});
    record.Erase();
    // This rectangle meets both of the earlier ones. Had either survived the erase, the entry
    // would have grown beyond {15, 15, 35, 35}.
    record.Track({15, 15, 35, 35});
    EXPECT_EQ(record.Entries(), (Quads{{15, 15, 35, 35}}));
}

// --- Growth of the list ------------------------------------------------------------------

// n single pixels two columns apart on row 0: no two share a pixel.
void TrackDisjointPixels(TrackerRecord& record, int first, int n) {
    // Pixel i lies in column 2 * i, so a later call can carry on from where an earlier one
    // stopped. Pixel 0 is the origin, which makes entry 0 all zero, and on a 648-pixel row i may
    // go up to 323.
    for (int i = first; i < first + n; ++i) {
        record.Track({2 * i, 0, 2 * i, 0});
    }
}

TEST(TrackDrawnRegionGrowth, The129thRectangleGrowsTheListTo192AndThe193rdTo256) {
    TrackerRecord record(648, 1027);
    TrackDisjointPixels(record, 0, 128);
    ASSERT_EQ(record.pdev->DrawnRectCount, 128u);
    EXPECT_EQ(record.pdev->DrawnRectCapacity, 128u);

    // Growth allocates a new list and frees the old one, so the number of live allocations must
    // come out the same.
    const std::size_t live = kernel::live_allocations();
    TrackDisjointPixels(record, 128, 1);
    EXPECT_EQ(record.pdev->DrawnRectCapacity, 192u);
    EXPECT_EQ(record.pdev->DrawnRectCount, 129u);
    EXPECT_EQ(kernel::live_allocations(), live) << "the old list is freed";
    EXPECT_TRUE(record.SlotsPastCountAreZero());

    // 129 + 63 = 192 fills the grown list exactly without growing it again. The next pixel takes
    // it to 256, a further step of 64.
    TrackDisjointPixels(record, 129, 63);
    EXPECT_EQ(record.pdev->DrawnRectCapacity, 192u);
    TrackDisjointPixels(record, 192, 1);
    EXPECT_EQ(record.pdev->DrawnRectCapacity, 256u);
    ASSERT_EQ(record.pdev->DrawnRectCount, 193u);
    for (LONG i = 0; i < 193; ++i) {
        EXPECT_EQ(QuadOf(record.pdev->DrawnRects[i]), (Quad{2 * i, 0, 2 * i, 0})) << i;
    }
    EXPECT_TRUE(record.SlotsPastCountAreZero());
}

TEST(TrackDrawnRegionGrowth, AGrownListKeepsItsCapacityForLaterBands) {
    TrackerRecord record(648, 1027);
    TrackDisjointPixels(record, 0, 129);
    record.Erase();
    // Exactly 192 pixels fit the capacity kept from the earlier band, so no second growth is due.
    TrackDisjointPixels(record, 0, 192);
    EXPECT_EQ(record.pdev->DrawnRectCapacity, 192u);
    EXPECT_EQ(record.pdev->DrawnRectCount, 192u);
}

TEST(TrackDrawnRegionGrowth, AFailedGrowthMergesIntoTheLastEntry) {
    TrackerRecord record(648, 1027);
    TrackDisjointPixels(record, 0, 128);
    DRAWNRECT* before = record.pdev->DrawnRects;
    const std::size_t live = kernel::live_allocations();
    // The list is full and the new rectangle meets no entry, so recording it needs the allocation
    // that fails here. Entry 127, {254, 0, 254, 0}, is widened to {254, 0, 310, 8} instead: the
    // drawn area stays covered at the price of some undrawn pixels.
    kernel::fail_nth_allocation(1);
    record.Track({300, 5, 310, 8});
    kernel::clear_allocation_faults();
    EXPECT_EQ(record.pdev->DrawnRects, before);
    EXPECT_EQ(record.pdev->DrawnRectCapacity, 128u);
    ASSERT_EQ(record.pdev->DrawnRectCount, 128u);
    EXPECT_EQ(QuadOf(record.pdev->DrawnRects[127]), (Quad{254, 0, 310, 8}));
    EXPECT_EQ(QuadOf(record.pdev->DrawnRects[126]), (Quad{252, 0, 252, 0}));
    EXPECT_EQ(kernel::live_allocations(), live);
}

TEST(TrackDrawnRegionGrowth, OverlapLeftByAFailedGrowthStaysInTheList) {
    TrackerRecord record(648, 1027);
    TrackDisjointPixels(record, 0, 128);
    kernel::fail_nth_allocation(1);
    record.Track({0, 10, 0, 10}); // merged into entry 127: (0, 0, 254, 10) now covers all others
    kernel::clear_allocation_faults();
    // The merge forced by a failed growth is not followed by absorption, which is why entries 0
    // and 1 are still listed although entry 127 now covers them.
    EXPECT_EQ(QuadOf(record.pdev->DrawnRects[127]), (Quad{0, 0, 254, 10}));
    EXPECT_EQ(QuadOf(record.pdev->DrawnRects[0]), (Quad{0, 0, 0, 0}));
    EXPECT_EQ(QuadOf(record.pdev->DrawnRects[1]), (Quad{2, 0, 2, 0}));
    EXPECT_EQ(record.pdev->DrawnRectCount, 128u);
    // The next rectangle is taken by entry 1, the first it meets; once grown, that entry
    // absorbs the large entry and with it every other entry except the all-zero origin pixel.
    record.Track({2, 0, 3, 0});
    EXPECT_EQ(record.Entries(), (Quads{{0, 0, 0, 0}, {0, 0, 254, 10}}));
    EXPECT_TRUE(record.SlotsPastCountAreZero());
}

// --- The list on an enabled surface ------------------------------------------------------

TEST(TrackDrawnRegionDevice, TheEnabledSurfaceListClipsToTheCard) {
    kt739::test::enabled_device device(kt739::test::default_settings());
    ASSERT_NE(device.enable_surface(), nullptr);
    PDEV* pdev = device.pdev();
    ASSERT_TRUE(pdev->RenderFlags & RENDER_TRACK_DRAWN);
    ASSERT_NE(pdev->DrawnRects, nullptr);
    EXPECT_EQ(pdev->DrawnRectCapacity, 128u);
    // The band is read only after the surface is enabled, which is when the list is set up too.
    // The second rectangle below starts at 100, 100, so the test needs a valid area larger than
    // that in both directions.
    const BANDINFO& band = pdev->Bands[pdev->BandIndex];
    TrackDrawnRegion(pdev, -5, -5, 3, 3);
    TrackDrawnRegion(pdev, 100, 100, band.ValidWidth + 50, band.ValidHeight + 50);
    ASSERT_EQ(pdev->DrawnRectCount, 2u);
    EXPECT_EQ(QuadOf(pdev->DrawnRects[0]), (Quad{0, 0, 3, 3}));
    EXPECT_EQ(QuadOf(pdev->DrawnRects[1]),
              (Quad{100, 100, band.ValidWidth - 1, band.ValidHeight - 1}));
}

TEST(TrackDrawnRegionDevice, WithoutTrackingTheSurfaceHasNoList) {
    DRVDEVMODE settings = kt739::test::default_settings();
    settings.Private.DrawOption = 0;
    kt739::test::enabled_device device(settings);
    ASSERT_NE(device.enable_surface(), nullptr);
    PDEV* pdev = device.pdev();
    EXPECT_FALSE(pdev->RenderFlags & RENDER_TRACK_DRAWN);
    // There is no list to write to, so the call has to return on the missing flag before it
    // touches DrawnRects.
    TrackDrawnRegion(pdev, 0, 0, 10, 10);
    EXPECT_EQ(pdev->DrawnRects, nullptr);
    EXPECT_EQ(pdev->DrawnRectCount, 0u);
}

// --- Seeded random sequences -------------------------------------------------------------

// The list procedure written out plainly on a vector: merged entries are zeroed where they
// stand, marked, and compacted when the search is over.
class ListModel {
  public:
    ListModel(LONG width, LONG height) : width_(width), height_(height) {}

    void Track(Quad q) {
        // Right and bottom are inclusive, hence width_ - 1 and height_ - 1. std::max needs both
        // arguments of one type, so the plain 0 compiles only while LONG is int.
        q = {std::max(q[0], 0), std::max(q[1], 0), std::min(q[2], width_ - 1),
             std::min(q[3], height_ - 1)};
        if (q[0] > q[2] || q[1] > q[3]) {
            return;
        }
        std::size_t e = 0;
        while (e < list_.size() && !Meets(list_[e], q)) {
            ++e;
        }
        if (e == list_.size()) {
            list_.push_back(q);
            return;
        }
        Quad merged = Bounds(list_[e], q);
        // A rectangle already inside the entry ends the call before any absorption, so overlaps
        // left in the list are not tidied up by it.
        if (merged == list_[e]) {
            return;
        }
        list_[e] = merged;
        // Absorbed entries are marked separately because zero edges alone cannot identify them: a
        // recorded origin pixel looks the same and must be kept.
        std::vector<bool> absorbed(list_.size(), false);
        // The search starts over from entry 0 after each absorption, since the grown entry may now
        // reach one it passed before. It ends because each round zeroes one more entry, and zeroed
        // entries are skipped.
        for (bool found = true; found;) {
            found = false;
            for (std::size_t i = 0; i < list_.size() && !found; ++i) {
                // Skipping all-zero entries also spares a real origin pixel. With {0, 0, 0, 0},
                // {0, 5, 3, 9} and {20, 0, 25, 2} listed, {1, 0, 21, 6} grows the second entry to
                // {0, 0, 21, 9} and then {0, 0, 25, 9}; the origin entry stays although it is now
                // covered.
                if (i != e && list_[i] != Quad{} && Meets(list_[e], list_[i])) {
                    list_[e] = Bounds(list_[e], list_[i]);
                    list_[i] = Quad{};
                    absorbed[i] = true;
                    found = true;
                }
            }
        }
        // Survivors keep their order. Entry e is never marked, but it moves down by one place for
        // each absorbed entry before it.
        Quads kept;
        for (std::size_t i = 0; i < list_.size(); ++i) {
            if (!absorbed[i]) {
                kept.push_back(list_[i]);
            }
        }
        list_ = kept;
    }
    const Quads& List() const { return list_; }

  private:
    // Written out here instead of calling IntersectDrawnRect, so that the model does not share a
    // mistake with the code under test.
    static bool Meets(const Quad& a, const Quad& b) {
        return std::max(a[0], b[0]) <= std::min(a[2], b[2]) &&
               std::max(a[1], b[1]) <= std::min(a[3], b[3]);
    }
    static Quad Bounds(const Quad& a, const Quad& b) {
        return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]),
                std::max(a[3], b[3])};
    }

    LONG width_;
    LONG height_;
    Quads list_;
};

struct RandomCase {
    unsigned seed;
    LONG width;
    LONG height;
    int calls;
    LONG maxSize; // largest rectangle side drawn
};

// Small bands with many calls force frequent merging, while small rectangles on a full-size page
// stay mostly apart and leave room for far more than the initial 128 entries.
const RandomCase kRandomCases[] = {
    {1, 96, 64, 40, 12},     {2, 96, 64, 100, 6},    {3, 40, 30, 120, 4}, {4, 648, 1027, 600, 3},
    {5, 648, 1027, 120, 60}, {6, 1027, 648, 700, 2}, {7, 16, 16, 50, 3},  {8, 300, 200, 1000, 5},
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << "seed " << c.seed;
}

class RandomSequenceTest : public testing::TestWithParam<RandomCase> {};

TEST_P(RandomSequenceTest, ListCoversEveryDrawnPixelWithDisjointEntries) {
    const RandomCase& c = GetParam();
    // The seed fixes the generator's output, but how uniform_int_distribution maps it to a range
    // is up to the standard library, so a seed reproduces the same rectangles only with the same
    // library.
    std::mt19937 rng(c.seed);
    auto uniform = [&rng](LONG lo, LONG hi) {
        return std::uniform_int_distribution<LONG>(lo, hi)(rng);
    };
    TrackerRecord record(c.width, c.height);
    ListModel model(c.width, c.height);
    std::vector<bool> covered(std::size_t(c.width) * std::size_t(c.height), false);

    for (int call = 0; call < c.calls; ++call) {
        Quad q;
        const int kind = uniform(0, 19);
        if (kind == 0) {
            q = {0, 0, 0, 0}; // the band's origin pixel
        } else if (kind == 1) {
            q = {uniform(-50, c.width + 50), uniform(-50, c.height + 50), 0, 0};
            // Right is 1 to 10 columns before left, so the rectangle is empty whatever its rows
            // are. The coverage loops below mark nothing for it either.
            q[2] = q[0] - uniform(1, 10); // inverted
            q[3] = q[1] + uniform(-5, 5);
        } else {
            // Starting at -maxSize lets a rectangle lie wholly outside: its right edge is then at
            // most -1. The offsets stop at maxSize - 1 because an inclusive side of n pixels spans
            // n - 1.
            LONG left = uniform(-c.maxSize, c.width);
            LONG top = uniform(-c.maxSize, c.height);
            q = {left, top, left + uniform(0, c.maxSize - 1), top + uniform(0, c.maxSize - 1)};
        }
        record.Track(q);
        model.Track(q);
        for (LONG y = std::max(q[1], 0); y <= std::min(q[3], c.height - 1); ++y) {
            for (LONG x = std::max(q[0], 0); x <= std::min(q[2], c.width - 1); ++x) {
                covered[std::size_t(y) * std::size_t(c.width) + std::size_t(x)] = true;
            }
        }

        const Quads list = record.Entries();
        // The comparison runs after every call and stops at the first difference, so the call
        // number in the message points at the rectangle that caused it.
        ASSERT_EQ(list, model.List()) << "after call " << call;
        ASSERT_TRUE(record.SlotsPastCountAreZero()) << "after call " << call;
        // Comparing all pairs grows with the square of the list length, so it is done on every
        // tenth call and after the last one.
        const bool pairwise = call % 10 == 0 || call == c.calls - 1;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Quad& r = list[i];
            ASSERT_TRUE(0 <= r[0] && r[0] <= r[2] && r[2] <= c.width - 1) << "entry " << i;
            ASSERT_TRUE(0 <= r[1] && r[1] <= r[3] && r[3] <= c.height - 1) << "entry " << i;
            for (std::size_t j = i + 1; pairwise && j < list.size(); ++j) {
                // Only the all-zero origin entry may overlap another entry.
                if (list[i] == Quad{} || list[j] == Quad{}) {
                    continue;
                }
                DRAWNRECT a = RectOf(list[i]);
                DRAWNRECT b = RectOf(list[j]);
                DRAWNRECT common;
                ASSERT_FALSE(IntersectDrawnRect(&common, &a, &b))
                    << "entries " << i << " and " << j << " after call " << call;
            }
        }
    }

    const Quads list = record.Entries();
    std::vector<bool> listed(covered.size(), false);
    for (const Quad& r : list) {
        for (LONG y = r[1]; y <= r[3]; ++y) {
            for (LONG x = r[0]; x <= r[2]; ++x) {
                listed[std::size_t(y) * std::size_t(c.width) + std::size_t(x)] = true;
            }
        }
    }
    std::size_t drawn = 0;
    for (std::size_t p = 0; p < covered.size(); ++p) {
        drawn += covered[p];
        // The check goes one way only, because merging to bounds lists pixels nobody drew: {0, 0,
        // 4, 4} and {4, 4, 9, 9} become {0, 0, 9, 9}, which includes (9, 0). A drawn pixel missing
        // from the list is the failure that matters.
        ASSERT_TRUE(!covered[p] || listed[p]) << "pixel " << p % std::size_t(c.width) << ", "
                                              << p / std::size_t(c.width) << " is not listed";
    }
    // With nothing drawn inside the band, the loop above would pass without testing anything.
    EXPECT_GT(drawn, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequenceTest, testing::ValuesIn(kRandomCases),
                         [](const testing::TestParamInfo<RandomCase>& info) {
                             // The seed is the whole name, so each case in the table needs a seed
                             // of its own.
                             return "seed" + std::to_string(info.param.seed);
                         });

} // namespace
