// The built driver library driven through the front by its exports, as the engine loads it.
#include <gtest/gtest.h>

#include "device_fixture.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"

namespace {

using kt739::test::printer_storing;
using kt739::test::settings_with;
using kt739::test::test_printer;

struct CardCase {
    DWORD color_mode;
    DWORD orientation;
    ULONG horz_res, vert_res, bits;
    // Pixels that fit in a row once it is padded to 32 bits: 648 one-bit pixels pad to 672, and
    // 1027 pixels of 24 bits take 3081 bytes, padded to 3084, which is 1028 pixels. A row of 648
    // pixels at 24 bits is 1944 bytes and needs no padding.
    LONG surface_width, surface_height; // the band bitmap's, rows rounded up
};

class FrontDrivesTheDriver : public testing::TestWithParam<CardCase> {};

TEST_P(FrontDrivesTheDriver, EngineSeesTheCard) {
    const CardCase& c = GetParam();
    // Read before the library loads, so that everything the inner scope creates must be gone again
    // when the count is compared.
    std::size_t live = kt739::kernel::live_allocations();
    {
        // Declared first because the context is built on the driver and the printer handle:
        // destruction runs in reverse, context, printer, then library.
        kt739::gdi::driver_library driver(KT739_DRIVER_PATH);
        EXPECT_EQ(driver.driver_version(), 0x30000u);
        EXPECT_EQ(driver.hooks().size(), 36u);
        test_printer printer(printer_storing(settings_with(c.color_mode, c.orientation)));
        kt739::gdi::device_context dc(driver, printer.handle());
        const GDIINFO& gdi = dc.gdiinfo();
        EXPECT_EQ(gdi.ulHorzRes, c.horz_res);
        EXPECT_EQ(gdi.ulVertRes, c.vert_res);
        EXPECT_EQ(gdi.szlPhysSize.cx, LONG(c.horz_res));
        EXPECT_EQ(gdi.szlPhysSize.cy, LONG(c.vert_res));
        EXPECT_EQ(gdi.cBitsPixel, c.bits);
        EXPECT_EQ(gdi.ulLogPixelsX, 305u);
        EXPECT_NE(dc.palette(), nullptr);
        EXPECT_EQ(dc.devinfo().hpalDefault, dc.palette());
        EXPECT_EQ(dc.hooks(), 0x3A5FFu);
        EXPECT_FALSE(dc.banding());
        EXPECT_EQ(dc.surface_size().cx, c.surface_width);
        EXPECT_EQ(dc.surface_size().cy, c.surface_height);
    }
    // Checked outside the scope, after all three destructors have run; inside it the live objects
    // would still count.
    EXPECT_EQ(kt739::kernel::live_allocations(), live);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrontDrivesTheDriver,
                         testing::Values(CardCase{0, 1, 648, 1027, 1, 672, 1027},
                                         CardCase{1, 2, 1027, 648, 8, 1028, 648},
                                         CardCase{3, 1, 648, 1027, 24, 648, 1027},
                                         CardCase{3, 2, 1027, 648, 24, 1028, 648}));

} // namespace
