// Device objects: the hook table copy, the instance and DEVINFO answers, handle lookups.
#include <vector>

#include "engine_test_support.h"

namespace kt739::engine::test {
namespace {

using DeviceTest = EngineTest;

// Echoing the colour and returning DCR_DRIVER lets a caller see that the pointer it got from the
// device really leads here.
ULONG APIENTRY stand_in_dither(DHPDEV, ULONG, ULONG rgb, ULONG* pul) {
    *pul = rgb;
    return DCR_DRIVER;
}

// Only the address of this function is compared; the tests do not call it.
BOOL APIENTRY stand_in_realize(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    return TRUE;
}

// A function pointer may be cast to another function pointer type and back without loss, but it
// must have its real type again before it is called. The step through void (*)() marks the change
// of signature as intended, for compilers that warn about such casts.
template <class Fn> PFN as_pfn(Fn fn) {
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

TEST_F(DeviceTest, KeepsACopyOfTheHookTable) {
    std::vector<DRVFN> table = {
        {INDEX_DrvDitherColor, as_pfn(&stand_in_dither)},
        {INDEX_DrvRealizeBrush, as_pfn(&stand_in_realize)},
        {device_hook_slots, as_pfn(&stand_in_dither)}, // beyond the slots
    };
    object_ptr<device_object> device = create_device(table);
    ASSERT_NE(device, nullptr);
    // Emptying the table before the lookups means a device that had kept a pointer into it,
    // instead of its own copy, would be reading destroyed entries.
    table.clear();

    const auto dither = device->hook_as<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
    ASSERT_EQ(dither, &stand_in_dither);
    ULONG out = 0;
    EXPECT_EQ(dither(nullptr, 0, 0x123456, &out), DCR_DRIVER);
    EXPECT_EQ(out, 0x123456u);
    EXPECT_EQ(device->hook_as<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush), &stand_in_realize);
    EXPECT_EQ(device->hook(INDEX_DrvBitBlt), nullptr);
    // The table did hold an entry for this index, one past the last slot. Creation must accept
    // such a table, and the lookup must still answer null.
    EXPECT_EQ(device->hook(device_hook_slots), nullptr);
    EXPECT_EQ(device->hook(0xFFFFFFFF), nullptr);
}

TEST_F(DeviceTest, RecordsWhatTheDriverAnswered) {
    object_ptr<device_object> device = create_device({});
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->dhpdev(), nullptr);
    EXPECT_EQ(device->palette(), nullptr);

    palette_handle pal = make_indexed_palette({0x000000, 0xFFFFFF});
    DEVINFO info{};
    info.flGraphicsCaps = GCAPS_HALFTONE;
    info.iDitherFormat = BMF_1BPP;
    info.hpalDefault = pal.get();
    GDIINFO gdi{};
    gdi.ulHorzRes = 648;
    // The address of this local is just a distinct non-null value to store and read back.
    int instance = 0;
    device->set_dhpdev(reinterpret_cast<DHPDEV>(&instance));
    device->set_devinfo(info);
    device->set_gdiinfo(gdi);

    EXPECT_EQ(device->dhpdev(), reinterpret_cast<DHPDEV>(&instance));
    EXPECT_EQ(device->devinfo().flGraphicsCaps, GCAPS_HALFTONE);
    EXPECT_EQ(device->devinfo().iDitherFormat, BMF_1BPP);
    EXPECT_EQ(device->gdiinfo().ulHorzRes, 648u);
    // The default palette is taken from the DEVINFO record; no separate call sets it.
    EXPECT_EQ(device->palette(), pal.get());
}

TEST_F(DeviceTest, HandlesAreFoundUntilTheDeviceIsDestroyed) {
    object_ptr<device_object> first = create_device({});
    object_ptr<device_object> second = create_device({});
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->handle(), second->handle());
    EXPECT_EQ(find_device(first->handle()), first.get());
    // The handle is saved first because reset destroys the device and leaves first empty.
    const HDEV gone = first->handle();
    first.reset();
    EXPECT_EQ(find_device(gone), nullptr);
    EXPECT_EQ(find_device(second->handle()), second.get());
    EXPECT_EQ(find_device(nullptr), nullptr);
    // A surface handle is not a device.
    surface_handle bitmap = make_bitmap(1, 1, 1, BMF_8BPP);
    // The cast gives the lookup a live engine handle of another kind, so finding an object is not
    // enough: its type has to be checked as well.
    EXPECT_EQ(find_device(reinterpret_cast<HDEV>(bitmap.get())), nullptr);
}

TEST_F(DeviceTest, CreationFailsCleanlyWhenMemoryRunsOut) {
    // Counting around the call itself ties a leak to the failed creation, ahead of the fixture's
    // check at the end of the test.
    const std::size_t live = kernel::live_allocations();
    kernel::fail_nth_allocation(1);
    EXPECT_EQ(create_device({}), nullptr);
    kernel::clear_allocation_faults();
    EXPECT_EQ(kernel::live_allocations(), live);
}

} // namespace
} // namespace kt739::engine::test
