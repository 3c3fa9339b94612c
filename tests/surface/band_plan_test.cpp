// The band table laid out for band counts and layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "device/device_capabilities.h"
#include "device/device_fixture.h"
#include "surface/band_surface.h"

namespace {

using kt739::test::enabled_device;
using kt739::test::settings_with;

// A record with the geometry and plan of the default card in a mode, for the size functions.
PDEV planned_pdev(DWORD surface_mode, DWORD orientation, LONG layout) {
    PDEV pdev;
    // Clears the whole record first, so the tests can rely on BandCount and unused Bands entries
    // being zero unless BuildBandPlan writes them.
    std::memset(&pdev, 0, sizeof(pdev));
    pdev.SurfaceMode = surface_mode;
    DRVDEVMODE s = settings_with(surface_mode == 0 ? 0 : 1, orientation);
    pdev.Geometry = ComputePageGeometry(&s, LONG(orientation));
    pdev.Plan = {1, 128, 4, surface_mode == 0 && orientation == 2 ? 8 : 1, layout};
    return pdev;
}

// positions and valid are measured along the direction the bands are stacked in: Top and
// ValidHeight for layout 17, Left and ValidWidth for the other two.
struct StripCase {
    LONG layout;
    DWORD orientation;
    LONG bands;
    LONG band_width, band_height;
    LONG positions[3];
    LONG valid[3];
};

class ThreeBandPlans : public testing::TestWithParam<StripCase> {};

TEST_P(ThreeBandPlans, PlaceTheStripsAndTheirRemainder) {
    const StripCase& c = GetParam();
    PDEV pdev = planned_pdev(1, c.orientation, c.layout);
    ASSERT_TRUE(BuildBandPlan(&pdev, 3));
    EXPECT_EQ(pdev.BandCount, c.bands);
    EXPECT_EQ(pdev.Band.BandWidth, c.band_width);
    EXPECT_EQ(pdev.Band.BandHeight, c.band_height);
    for (int k = 0; k < c.bands; ++k) {
        const BANDINFO& b = pdev.Bands[k];
        // Layout 17 stacks bands down the page and the others place them side by side. Across the
        // stack, every band starts at 0 and covers all 648 dots.
        bool horizontal = c.layout == 17;
        EXPECT_EQ(horizontal ? b.Top : b.Left, c.positions[k]) << "band " << k;
        EXPECT_EQ(horizontal ? b.Left : b.Top, 0);
        EXPECT_EQ(horizontal ? b.ValidHeight : b.ValidWidth, c.valid[k]) << "band " << k;
        EXPECT_EQ(horizontal ? b.ValidWidth : b.ValidHeight, 648);
        EXPECT_EQ(b.Width, c.band_width);
        EXPECT_EQ(b.Height, c.band_height);
        EXPECT_EQ(b.Flags, 1);
    }
    EXPECT_EQ(pdev.Bands[c.bands].Flags, 0); // entries past the count stay zero
}

// The 1027 dots are split in three. Layout 17 rounds up to 343, leaving 1027 - 686 = 341 for the
// last band. The side-by-side layouts use 344, leaving 339. Layout 34 runs from right to left, so
// its first band sits at 688 and is the short one; in layout 18 the last band is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreeBandPlans,
    testing::Values(StripCase{17, 1, 3, 648, 343, {0, 343, 686}, {343, 343, 341}},
                    StripCase{34, 2, 3, 344, 648, {688, 344, 0}, {339, 344, 344}},
                    StripCase{18, 2, 3, 344, 648, {0, 344, 688}, {344, 344, 339}}));

TEST(BandPlan, EstimatesBandsForSixteenMebibytesWithoutOverflow) {
    EXPECT_EQ(EstimateBandCount(648, 1027), 1);
    // 4096 x 4096 is exactly 16 MiB and still fits one band; one more column needs a second. The
    // estimate never goes below 1 or above 128 in these cases: 100000 x 100000 would need 597.
    EXPECT_EQ(EstimateBandCount(4096, 4096), 1);
    EXPECT_EQ(EstimateBandCount(4097, 4096), 2);
    EXPECT_EQ(EstimateBandCount(100000, 100000), 128);
    EXPECT_EQ(EstimateBandCount(0x7FFFFFFF, 0x7FFFFFFF), 128); // overflowed 32-bit arithmetic
    EXPECT_EQ(EstimateBandCount(0, 1027), 1);
}

TEST(BandPlan, RefusesSizesNoBandCanHave) {
    for (LONG width : {0, -5, 0x7FFFFFFF}) {
        PDEV pdev = planned_pdev(0, 1, 17);
        pdev.Geometry.PrintableWidthDots = width;
        EXPECT_FALSE(BuildBandPlan(&pdev, 1)) << width;
        // A refused plan must leave the count at the zero set by planned_pdev.
        EXPECT_EQ(pdev.BandCount, 0);
    }
}

} // namespace
