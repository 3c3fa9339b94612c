// The band surface: its banding fallback, its buffers, and erasing a band.
#include <gtest/gtest.h>

#include <cstring>

#include "device/device_fixture.h"
#include "engine/surface_object.h"
#include "surface/band_surface.h"

namespace {

using kt739::test::enabled_device;
using kt739::test::settings_with;
namespace kernel = kt739::kernel;

// Enables surfaces on test devices and inspects the device record behind them: the band count, the
// buffers, the drawn list and the band's pixels. Failure is provoked in two ways, through paper
// sizes built by custom_paper and through a limit on allocation size. Counts of live allocations
// taken before and after show whether buffers were leaked or made twice.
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
    // Covers a zero in either direction, values that turn negative as signed 32-bit numbers, and a
    // pair whose product, 4,000,000,000,000, does not fit in 32 bits.
    const Case cases[] = {{0, 0, 856},          {1, 540, 0},          {3, 0x80000000, 856},
                          {1, 0xFFFFFFFF, 856}, {3, 540, 0xFFFFFFFF}, {0, 2000000, 2000000}};
    for (const Case& c : cases) {
        // Taken before the device exists and compared after the inner scope has destroyed it, so
        // the device's own allocations must be gone too.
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
        // Largest allocation allowed, in bytes; 0 sets no limit.
        std::size_t limit;
        LONG bands;
    };
    // An eight-bit portrait card is 648 x 1027 bytes in one band; the work area needs 458,752.
    const Case cases[] = {{0, 1}, {600000, 2}, {300000, 0}};
    // One band takes 648 x 1027 = 665,496 bytes, over the 600,000 limit, while half of it fits, as
    // does the work area; hence two bands. At 300,000 the work area already fails, and more bands
    // cannot help.
    for (const Case& c : cases) {
        enabled_device device(settings_with(1, 1));
        // Set only after the device is built, so the limit affects the surface's allocations
        // alone, and lifted again before the checks.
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
    // Calls the driver entry point directly on the device that already has a surface; it must
    // return the same handle and allocate nothing.
    EXPECT_EQ(DrvEnableSurface(device.dhpdev()), first);
    EXPECT_EQ(device.pdev()->WorkArea, work);
    EXPECT_EQ(kernel::live_allocations(), live);
}

TEST(DrvEnableSurface, CarvesTheWorkAreaAndTheHalftoneBuffers) {
    enabled_device device(settings_with(0, 1));
    ASSERT_NE(device.enable_surface(), nullptr);
    const PDEV* p = device.pdev();
    BYTE* area = static_cast<BYTE*>(p->WorkArea);
    // The four buffers lie end to end in one allocation. The last starts at 0x60000 and is 0x10000
    // long, so the area ends at 0x70000, the 458,752 bytes named in the retry test.
    EXPECT_EQ(p->WorkBuffers[7], area);
    EXPECT_EQ(p->WorkBuffers[8], area + 0x10000);
    EXPECT_EQ(p->WorkBuffers[9], area + 0x20000);
    EXPECT_EQ(p->WorkBuffers[10], area + 0x60000);
    EXPECT_EQ(p->WorkBufferSizes[10], 0x10000u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(p->WorkBuffers[i], nullptr);
    }
    // 0x800 bytes less than a 0x10000 buffer.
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
        // Fills the band with zeros first, so every 0xFF found later was written by EraseBand.
        std::memset(bits, 0x00, band->cjBits);
        // Fills the last entry that a count of 4 covers, to show that the entries are cleared as
        // well as the count.
        p->DrawnRects[3] = {1, 2, 3, 4};
        p->DrawnRectCount = 4;
        // Only dhpdev is set, which is enough for EraseBand to reach the device record and its
        // band.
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
