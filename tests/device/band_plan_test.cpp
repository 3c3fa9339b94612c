// The band table laid out for band counts and layouts, and the banding fallback of the surface.
#include <gtest/gtest.h>

#include <cstring>

#include "device/device_capabilities.h"
#include "device_fixture.h"
#include "engine/surface_object.h"
#include "surface/band_surface.h"

namespace {

using kt739::test::enabled_device;
using kt739::test::settings_with;
namespace kernel = kt739::kernel;

// A record with the geometry and plan of the default card in a mode, for the size functions.
PDEV planned_pdev(DWORD surface_mode, DWORD orientation, LONG layout) {
    PDEV pdev;
    // Zeroing the whole record matters to the tests that follow: they read the band count after a
    // refusal and the band entries past the count, and expect zero in both.
    std::memset(&pdev, 0, sizeof(pdev));
    pdev.SurfaceMode = surface_mode;
    DRVDEVMODE s = settings_with(surface_mode == 0 ? 0 : 1, orientation);
    pdev.Geometry = ComputePageGeometry(&s, LONG(orientation));
    pdev.Plan = {1, 128, 4, surface_mode == 0 && orientation == 2 ? 8 : 1, layout};
    return pdev;
}

// positions and valid run along the direction in which the card is cut: Top and ValidHeight for
// layout 17, Left and ValidWidth for 34 and 18.
struct StripCase {
    LONG layout;
    DWORD orientation;
    LONG bands;
    LONG band_width, band_height;
    LONG positions[3];
    LONG valid[3];
};

class ThreeBandPlans : public testing::TestWithParam<StripCase> {};

// The long side of 1027 dots is cut into three. In portrait the band is 1027 / 3 rounded up, 343,
// and the last one keeps 1027 - 686 = 341 valid rows. In landscape the width also goes up to a
// multiple of 4, so it is 344 and the remainder is 1027 - 688 = 339.
TEST_P(ThreeBandPlans, PlaceTheStripsAndTheirRemainder) {
    const StripCase& c = GetParam();
    PDEV pdev = planned_pdev(1, c.orientation, c.layout);
    ASSERT_TRUE(BuildBandPlan(&pdev, 3));
    EXPECT_EQ(pdev.BandCount, c.bands);
    EXPECT_EQ(pdev.Band.BandWidth, c.band_width);
    EXPECT_EQ(pdev.Band.BandHeight, c.band_height);
    for (int k = 0; k < c.bands; ++k) {
        const BANDINFO& b = pdev.Bands[k];
        bool horizontal = c.layout == 17;
        EXPECT_EQ(horizontal ? b.Top : b.Left, c.positions[k]) << "band " << k;
        EXPECT_EQ(horizontal ? b.Left : b.Top, 0);
        EXPECT_EQ(horizontal ? b.ValidHeight : b.ValidWidth, c.valid[k]) << "band " << k;
        // The short side is never cut, so each band covers its full 648 dots.
        EXPECT_EQ(horizontal ? b.ValidWidth : b.ValidHeight, 648);
        EXPECT_EQ(b.Width, c.band_width);
        EXPECT_EQ(b.Height, c.band_height);
        EXPECT_EQ(b.Flags, 1);
    }
    EXPECT_EQ(pdev.Bands[c.bands].Flags, 0); // entries past the count stay zero
}

// Layouts 34 and 18 make the same strips in opposite order. 34 starts at the right edge, so its
// first band holds the remainder of 339, while 18 starts at the left and ends with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreeBandPlans,
    testing::Values(StripCase{17, 1, 3, 648, 343, {0, 343, 686}, {343, 343, 341}},
                    StripCase{34, 2, 3, 344, 648, {688, 344, 0}, {339, 344, 344}},
                    StripCase{18, 2, 3, 344, 648, {0, 344, 688}, {344, 344, 339}}));

// 4096 x 4096 is exactly 16,777,216 and still fits one band; one more column makes it two. 100000
// x 100000 would need 597 bands and is held at 128, and an empty area still counts as one band.
TEST(BandPlan, EstimatesBandsForSixteenMebibytesWithoutOverflow) {
    EXPECT_EQ(EstimateBandCount(648, 1027), 1);
    EXPECT_EQ(EstimateBandCount(4096, 4096), 1);
    EXPECT_EQ(EstimateBandCount(4097, 4096), 2);
    EXPECT_EQ(EstimateBandCount(100000, 100000), 128);
    EXPECT_EQ(EstimateBandCount(0x7FFFFFFF, 0x7FFFFFFF), 128); // overflowed 32-bit arithmetic
    EXPECT_EQ(EstimateBandCount(0, 1027), 1);
}

TEST(BandPlan, RefusesSizesNoBandCanHave) {
    // 0x7FFFFFFF is positive, but its next multiple of 32 does not fit a LONG, so rounding the
    // width up has to be checked as well as its sign.
    for (LONG width : {0, -5, 0x7FFFFFFF}) {
        PDEV pdev = planned_pdev(0, 1, 17);
        pdev.Geometry.PrintableWidthDots = width;
        EXPECT_FALSE(BuildBandPlan(&pdev, 1)) << width;
        EXPECT_EQ(pdev.BandCount, 0);
    }
}

// The custom width and length are set after settings_with, which puts the sizes under test into
// the stored private settings without any check on the way.
DRVDEVMODE custom_paper(DWORD color_mode, DWORD width, DWORD length) {
    DRVDEVMODE s = settings_with(color_mode, 1);
    s.Private.PaperSize = 256;
    s.Private.CustomWidth = width;
    s.Private.CustomLength = length;
    return s;
}

TEST(DrvEnableSurface, FailsCleanlyForStoredPaperSizesNoBitmapCanHave) {
    struct Case {
        DWORD mode, width, length;
    };
    // The sizes fail in different ways: zero sides, values that turn negative as a signed LONG,
    // and 2000000 by 2000000, where each side is plausible alone but the area is not.
    const Case cases[] = {{0, 0, 856},          {1, 540, 0},          {3, 0x80000000, 856},
                          {1, 0xFFFFFFFF, 856}, {3, 540, 0xFFFFFFFF}, {0, 2000000, 2000000}};
    for (const Case& c : cases) {
        // Counted before the device exists and again after the inner block has destroyed it, so
        // the enable, the failed surface and the disable must balance together.
        std::size_t live = kernel::live_allocations();
        {
            enabled_device device(custom_paper(c.mode, c.width, c.length));
            ASSERT_NE(device.pdev(), nullptr);
            SetLastError(0);
            EXPECT_EQ(device.enable_surface(), nullptr) << c.width << " x " << c.length;
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
            EXPECT_EQ(device.pdev()->DeviceSurface, nullptr);
            EXPECT_EQ(device.pdev()->WorkArea, nullptr);
            EXPECT_EQ(device.pdev()->BandBitmap, nullptr);
        }
        EXPECT_EQ(kernel::live_allocations(), live);
    }
}

TEST(DrvEnableSurface, RetriesWithMoreBandsWhenTheBandBitmapCannotBeMade) {
    struct Case {
        std::size_t limit;
        LONG bands;
    };
    // An eight-bit portrait card is 648 x 1027 bytes in one band; the work area needs 458,752.
    const Case cases[] = {{0, 1}, {600000, 2}, {300000, 0}};
    for (const Case& c : cases) {
        enabled_device device(settings_with(1, 1));
        // Set only now, so that the limit touches the surface's buffers and not the enabling of
        // the instance, and lifted before any check can leave the loop.
        kernel::fail_allocations_larger_than(c.limit);
        HSURF surface = device.enable_surface();
        kernel::clear_allocation_faults();
        if (c.limit != 0 && c.limit < 458752) {
            EXPECT_EQ(surface, nullptr); // the work area itself cannot be had
            continue;
        }
        ASSERT_NE(surface, nullptr) << c.limit;
        EXPECT_EQ(device.pdev()->BandCount, c.bands);
        EXPECT_EQ(device.pdev()->Banding, c.bands != 1);
        auto* object = kt739::engine::find_surface(surface);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->banding(), c.bands != 1);
        EXPECT_EQ(object->hooks(), 0x3A5FFu);
    }
}

TEST(DrvEnableSurface, SecondCallKeepsTheSurfaceAndBuffers) {
    enabled_device device(settings_with(0, 1));
    HSURF first = device.enable_surface();
    ASSERT_NE(first, nullptr);
    void* work = device.pdev()->WorkArea;
    std::size_t live = kernel::live_allocations();
    // Called directly on an instance that already has its surface. It must return the same handle
    // and allocate nothing, or the first set of buffers would be lost.
    EXPECT_EQ(DrvEnableSurface(device.dhpdev()), first);
    EXPECT_EQ(device.pdev()->WorkArea, work);
    EXPECT_EQ(kernel::live_allocations(), live);
}

TEST(DrvEnableSurface, CarvesTheWorkAreaAndTheHalftoneBuffers) {
    enabled_device device(settings_with(0, 1));
    ASSERT_NE(device.enable_surface(), nullptr);
    const PDEV* p = device.pdev();
    BYTE* area = static_cast<BYTE*>(p->WorkArea);
    // The buffers are offsets into one allocation, not blocks of their own. The last starts at
    // 0x60000 and is 0x10000 long, which makes the 0x70000 = 458,752 bytes the retry test counts
    // on.
    EXPECT_EQ(p->WorkBuffers[7], area);
    EXPECT_EQ(p->WorkBuffers[8], area + 0x10000);
    EXPECT_EQ(p->WorkBuffers[9], area + 0x20000);
    EXPECT_EQ(p->WorkBuffers[10], area + 0x60000);
    EXPECT_EQ(p->WorkBufferSizes[10], 0x10000u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(p->WorkBuffers[i], nullptr);
    }
    EXPECT_EQ(p->OutputCapacity, 0xF800u);
    EXPECT_EQ(p->OutputPending, 0u);
    EXPECT_EQ(p->HalftoneBuffers[0], nullptr);
    for (int i = 1; i < 5; ++i) {
        EXPECT_NE(p->HalftoneBuffers[i], nullptr);
    }
    EXPECT_EQ(p->DrawnRectCapacity, 128u);
    EXPECT_EQ(p->DrawnRectCount, 0u);
}

TEST(EraseBand, WhitensTheBandAndEmptiesTheDrawnList) {
    for (DWORD mode : {0u, 1u, 3u}) {
        enabled_device device(settings_with(mode, 1));
        ASSERT_NE(device.enable_surface(), nullptr);
        PDEV* p = device.pdev();
        SURFOBJ* band = p->BandSurfObj;
        auto* bits = static_cast<BYTE*>(band->pvBits);
        // Blackened first, over the whole bitmap with its row padding, so that any byte the erase
        // skips shows up.
        std::memset(bits, 0x00, band->cjBits);
        // A used entry in slot 3 with a count of 4: resetting the count alone is not enough, the
        // rectangles must be cleared too.
        p->DrawnRects[3] = {1, 2, 3, 4};
        p->DrawnRectCount = 4;
        // Only dhpdev is filled in, so EraseBand has to reach the band bitmap through the instance
        // and not through the surface it is handed.
        SURFOBJ device_surface{};
        device_surface.dhpdev = device.dhpdev();
        EraseBand(&device_surface);
        for (ULONG i = 0; i < band->cjBits; ++i) {
            ASSERT_EQ(bits[i], 0xFF) << "mode " << mode << " byte " << i;
        }
        EXPECT_EQ(p->DrawnRectCount, 0u);
        EXPECT_EQ(p->DrawnRects[3].right, 0);
    }
}

} // namespace
