// Bitmaps and device surfaces: creation and refusal, addressing, caller bits, association,
// locking, banding, deletion and foreign handles.
#include <cstring>
#include <vector>

#include "engine_test_support.h"

namespace kt739::engine::test {
namespace {

using SurfaceTest = EngineTest;

// One request to make_bitmap and the outcome expected of it. stride counts bytes and format is a
// BMF_ value. The accepted rows show the least stride: the bits of a row rounded up to whole
// bytes, so 10 pixels at 1bpp need 2 bytes and 5 pixels at 24bpp need 15. Alignment to 4 bytes is
// not demanded, since 17 pixels pass with a stride of 3.
struct creation_case {
    const char* name;
    LONG cx;
    LONG cy;
    LONG stride;
    ULONG format;
    bool created;
};

// Each row: a request and whether the engine makes the bitmap; every refusal is
// ERROR_INVALID_PARAMETER.
constexpr creation_case creation_cases[] = {
    {"1bpp exact stride", 10, 3, 2, BMF_1BPP, true},
    {"1bpp stride short by a byte", 10, 3, 1, BMF_1BPP, false},
    {"1bpp whole bytes", 16, 1, 2, BMF_1BPP, true},
    {"1bpp stride unaligned but enough", 17, 2, 3, BMF_1BPP, true},
    {"8bpp exact stride", 5, 2, 5, BMF_8BPP, true},
    {"8bpp stride short", 5, 2, 4, BMF_8BPP, false},
    {"8bpp padded stride", 5, 2, 8, BMF_8BPP, true},
    {"24bpp exact stride", 5, 2, 15, BMF_24BPP, true},
    {"24bpp stride short", 5, 2, 14, BMF_24BPP, false},
    {"32bpp exact stride", 3, 2, 12, BMF_32BPP, true},
    {"32bpp stride short", 3, 2, 11, BMF_32BPP, false},
    {"zero width", 0, 2, 4, BMF_8BPP, false},
    {"zero height", 4, 0, 4, BMF_8BPP, false},
    {"negative width", -4, 2, 4, BMF_8BPP, false},
    {"negative height", 4, -2, 4, BMF_8BPP, false},
    {"zero stride", 4, 2, 0, BMF_8BPP, false},
    {"negative stride", 4, 2, -4, BMF_8BPP, false},
    {"4bpp not drawn by the engine", 4, 2, 4, BMF_4BPP, false},
    {"16bpp not drawn by the engine", 4, 2, 8, BMF_16BPP, false},
    {"format 0", 4, 2, 4, 0, false},
    {"format beyond 32bpp", 4, 2, 16, 7, false},
    {"total beyond 32 bits", 1, 0x10000, 0x10000, BMF_8BPP, false},
    {"total beyond a signed offset", 1, 2, 0x7FFFFFFF, BMF_8BPP, false},
    {"row bytes of the width overflow", 0x7FFFFFFF, 1, 0x7FFFFFFF, BMF_32BPP, false},
};

// Walks the table. A refused row must give a null handle and the error code; an accepted row is
// locked so that the public SURFOBJ can be compared with the request field by field.
TEST_F(SurfaceTest, CreationAcceptsOrRefusesEachLayout) {
    for (const creation_case& c : creation_cases) {
        SCOPED_TRACE(c.name);
        // Cleared per row, so that an error left by an earlier refusal cannot satisfy the check
        // below.
        SetLastError(ERROR_SUCCESS);
        surface_handle bitmap = make_bitmap(c.cx, c.cy, c.stride, c.format);
        EXPECT_EQ(bitmap != nullptr, c.created);
        if (!c.created) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
            continue;
        }
        // The lock hands out the surface's record and raises its count, so it is paired with the
        // unlock at the end of the loop body.
        SURFOBJ* so = EngLockSurface(bitmap.get());
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->hsurf, bitmap.get());
        EXPECT_EQ(so->sizlBitmap.cx, c.cx);
        EXPECT_EQ(so->sizlBitmap.cy, c.cy);
        EXPECT_EQ(so->lDelta, c.stride);
        // The product is formed as a signed LONG before the cast. That holds for the accepted
        // rows, whose largest total is 15 * 2 = 30 bytes; a new accepted row with a huge total
        // would overflow here.
        EXPECT_EQ(so->cjBits, static_cast<ULONG>(c.stride * c.cy));
        EXPECT_EQ(so->pvScan0, so->pvBits);
        EXPECT_EQ(so->iBitmapFormat, c.format);
        EXPECT_EQ(so->iType, STYPE_BITMAP);
        EXPECT_EQ(so->fjBitmap, BMF_TOPDOWN);
        // Both device fields stay null until EngAssociateSurface ties the surface to a device.
        EXPECT_EQ(so->dhpdev, nullptr);
        EXPECT_EQ(so->hdev, nullptr);
        // Compares the whole buffer, padding included, because cjBits is the stride times the
        // height.
        const std::vector<BYTE> zeros(so->cjBits, 0);
        EXPECT_EQ(std::memcmp(so->pvBits, zeros.data(), zeros.size()), 0);
        EngUnlockSurface(so);
    }
}

// BMF_NOZEROINIT would allow uninitialised bits, but the engine is held to zeroes even so. Width 7
// with stride 8 leaves one padding byte per row, and the loop over cjBits = 24 covers those bytes
// too.
TEST_F(SurfaceTest, NoZeroInitStillGivesZeroedBits) {
    surface_handle bitmap = make_bitmap(7, 3, 8, BMF_8BPP, BMF_TOPDOWN | BMF_NOZEROINIT);
    ASSERT_NE(bitmap, nullptr);
    const SURFOBJ* so = EngLockSurface(bitmap.get());
    const auto* bytes = static_cast<const BYTE*>(so->pvBits);
    for (ULONG i = 0; i < so->cjBits; ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
    EngUnlockSurface(const_cast<SURFOBJ*>(so));
}

// With the BMF_TOPDOWN flag absent, pvBits still marks the lowest address while pvScan0 moves to
// the last row in memory: (3 - 1) * 4 = 8 bytes in. The negative lDelta then leads from one scan
// line to the next. The buffer is declared before the handle, so it is still there when the
// surface goes.
TEST_F(SurfaceTest, BottomUpStartsAtTheLastRowInMemoryAndStepsBack) {
    std::vector<BYTE> bits(3 * 4, 0);
    surface_handle bitmap = make_bitmap(3, 3, 4, BMF_8BPP, 0, bits.data());
    ASSERT_NE(bitmap, nullptr);
    SURFOBJ* so = EngLockSurface(bitmap.get());
    EXPECT_EQ(so->pvBits, bits.data());
    EXPECT_EQ(so->pvScan0, bits.data() + 8);
    EXPECT_EQ(so->lDelta, -4);
    EXPECT_EQ(so->fjBitmap, 0);

    const std::optional<bitmap_view> view = view_of_surface(so);
    ASSERT_TRUE(view);
    // Addresses follow pvScan0 + y * lDelta + x: (0, 0) lands on byte 8, (2, 2) on 8 - 8 + 2 = 2,
    // and (1, 1) on 8 - 4 + 1 = 5.
    view->set_pixel(0, 0, 0x11);
    view->set_pixel(2, 2, 0x33);
    view->set_pixel(1, 1, 0x22);
    // Scan line 0 is the last in memory, scan line 2 the first.
    const std::vector<BYTE> expected = {0, 0, 0x33, 0, 0, 0x22, 0, 0, 0x11, 0, 0, 0};
    EXPECT_EQ(bits, expected);
    EXPECT_EQ(view->pixel(2, 2), 0x33u);
    EngUnlockSurface(so);
}

// Counterpart of the bottom-up case with the same buffer size. pvScan0 equals the buffer start and
// lDelta is positive, so (2, 2) lands on byte 2 * 4 + 2 = 10.
TEST_F(SurfaceTest, TopDownStartsAtTheFirstRowInMemory) {
    std::vector<BYTE> bits(3 * 4, 0);
    surface_handle bitmap = make_bitmap(3, 3, 4, BMF_8BPP, BMF_TOPDOWN, bits.data());
    ASSERT_NE(bitmap, nullptr);
    SURFOBJ* so = EngLockSurface(bitmap.get());
    EXPECT_EQ(so->pvScan0, bits.data());
    EXPECT_EQ(so->lDelta, 4);
    const std::optional<bitmap_view> view = view_of_surface(so);
    ASSERT_TRUE(view);
    view->set_pixel(0, 0, 0x11);
    view->set_pixel(2, 2, 0x33);
    const std::vector<BYTE> expected = {0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x33, 0};
    EXPECT_EQ(bits, expected);
    EngUnlockSurface(so);
}

// The buffer is filled with 0xAB beforehand, so a cleared or copied buffer would show up either in
// the pixel read through the view or in the bytes read afterwards.
TEST_F(SurfaceTest, CallerBitsAreUsedAsTheyAreAndOutliveTheSurface) {
    std::vector<BYTE> bits(2 * 8, 0xAB);
    {
        // Lives in an inner scope so that the surface is deleted before the buffer is examined.
        // Deleting must not free memory the caller owns.
        surface_handle bitmap = make_bitmap(8, 2, 8, BMF_8BPP, BMF_TOPDOWN, bits.data());
        ASSERT_NE(bitmap, nullptr);
        SURFOBJ* so = EngLockSurface(bitmap.get());
        EXPECT_FALSE(find_surface(bitmap.get())->owns_bits());
        // The engine neither clears nor copies caller bits.
        EXPECT_EQ(view_of_surface(so)->pixel(5, 1), 0xABu);
        view_of_surface(so)->set_pixel(0, 1, 0x01);
        EngUnlockSurface(so);
    }
    // Pixel (0, 1) is byte 1 * 8 + 0 = 8, the one written through the view. Byte 15, the last of
    // the same row, must keep its fill.
    EXPECT_EQ(bits[8], 0x01);
    EXPECT_EQ(bits[15], 0xAB);
}

// The address of a local serves as a distinctive driver handle; the test only compares it and
// never reads through it. With no bits to address, view_of_surface has to return an empty result
// instead of a view on null memory.
TEST_F(SurfaceTest, DeviceSurfaceRecordsItsHandleAndHasNoBits) {
    int driver_surface = 0;
    const DHSURF dhsurf = reinterpret_cast<DHSURF>(&driver_surface);
    surface_handle device_surface(EngCreateDeviceSurface(dhsurf, SIZEL{648, 1027}, BMF_1BPP));
    ASSERT_NE(device_surface, nullptr);
    SURFOBJ* so = EngLockSurface(device_surface.get());
    EXPECT_EQ(so->dhsurf, dhsurf);
    EXPECT_EQ(so->hsurf, device_surface.get());
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_EQ(so->iBitmapFormat, BMF_1BPP);
    EXPECT_EQ(so->sizlBitmap.cx, 648);
    EXPECT_EQ(so->sizlBitmap.cy, 1027);
    EXPECT_EQ(so->pvBits, nullptr);
    EXPECT_EQ(so->pvScan0, nullptr);
    EXPECT_FALSE(view_of_surface(so));
    EngUnlockSurface(so);
}

// The null driver handle is not what causes the refusal, since other tests here create device
// surfaces with it. What differs is a zero width, a negative height, or a format outside the known
// BMF_ range.
TEST_F(SurfaceTest, DeviceSurfaceRefusesBadSizesAndFormats) {
    const struct {
        SIZEL size;
        ULONG format;
    } refused[] = {{{0, 10}, BMF_8BPP}, {{10, -1}, BMF_8BPP}, {{10, 10}, 0}, {{10, 10}, 7}};
    for (const auto& r : refused) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(EngCreateDeviceSurface(nullptr, r.size, r.format), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

// Ties two surfaces to one device, a bitmap without hooks and a device surface with three. This
// shows that the hook flags belong to the surface, while the instance and the device handle come
// from the device.
TEST_F(SurfaceTest, AssociationReportsTheDevicesInstanceAndHooks) {
    object_ptr<device_object> device = create_device({});
    ASSERT_NE(device, nullptr);
    int instance = 0;
    const DHPDEV dhpdev = reinterpret_cast<DHPDEV>(&instance);
    device->set_dhpdev(dhpdev);

    surface_handle bitmap = make_bitmap(8, 8, 8, BMF_8BPP);
    surface_handle device_surface(EngCreateDeviceSurface(nullptr, SIZEL{8, 8}, BMF_8BPP));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(device_surface, nullptr);

    EXPECT_TRUE(EngAssociateSurface(bitmap.get(), device->handle(), 0));
    constexpr FLONG hooks = HOOK_BITBLT | HOOK_PAINT | HOOK_LINETO;
    EXPECT_TRUE(EngAssociateSurface(device_surface.get(), device->handle(), hooks));

    // Locked after the association, so the record must already carry the device's instance and
    // handle.
    const SURFOBJ* so = EngLockSurface(bitmap.get());
    EXPECT_EQ(so->dhpdev, dhpdev);
    EXPECT_EQ(so->hdev, device->handle());
    EXPECT_EQ(find_surface(bitmap.get())->hooks(), 0u);

    const surface_object* hooked = find_surface(device_surface.get());
    EXPECT_EQ(hooked->hooks(), hooks);
    // hooks_call answers for a single flag: HOOK_PAINT is among the three given, HOOK_TEXTOUT is
    // not.
    EXPECT_TRUE(hooked->hooks_call(HOOK_PAINT));
    EXPECT_FALSE(hooked->hooks_call(HOOK_TEXTOUT));
    EXPECT_EQ(hooked->device(), device->handle());
    EngUnlockSurface(const_cast<SURFOBJ*>(so));
}

// Here the device gets its instance only after the association. A value copied once at association
// time would be out of date, so the lock must report the one the device holds now.
TEST_F(SurfaceTest, LockReportsAnInstanceThatAnsweredAfterAssociation) {
    object_ptr<device_object> device = create_device({});
    ASSERT_NE(device, nullptr);
    surface_handle bitmap = make_bitmap(8, 1, 1, BMF_1BPP);
    ASSERT_TRUE(EngAssociateSurface(bitmap.get(), device->handle(), 0));
    int instance = 0;
    device->set_dhpdev(reinterpret_cast<DHPDEV>(&instance));
    SURFOBJ* so = EngLockSurface(bitmap.get());
    EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(&instance));
    EngUnlockSurface(so);
}

// Tries an unknown device, a null device, a palette handle in place of a surface, and a null
// surface. The error code is checked after the first attempt only. The final check makes sure that
// no failed call left the bitmap tied to a device.
TEST_F(SurfaceTest, AssociationRefusesUnknownSurfacesAndDevices) {
    object_ptr<device_object> device = create_device({});
    surface_handle bitmap = make_bitmap(8, 1, 1, BMF_1BPP);
    palette_handle pal = make_indexed_palette({0, 0xFFFFFF});
    ASSERT_NE(device, nullptr);
    ASSERT_NE(bitmap, nullptr);

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(EngAssociateSurface(bitmap.get(), reinterpret_cast<HDEV>(0x1234), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(EngAssociateSurface(bitmap.get(), nullptr, 0));
    // A handle of another kind is not a surface.
    EXPECT_FALSE(EngAssociateSurface(reinterpret_cast<HSURF>(pal.get()), device->handle(), 0));
    EXPECT_FALSE(EngAssociateSurface(nullptr, device->handle(), 0));
    EXPECT_EQ(find_surface(bitmap.get())->device(), nullptr);
}

// Repeated locks return the same record and raise a count. The third unlock exceeds the two locks
// and must leave the count at zero, and the record must still lead back to its surface afterwards.
TEST_F(SurfaceTest, LockingCountsAndUnlockingStopsAtZero) {
    surface_handle bitmap = make_bitmap(8, 1, 1, BMF_1BPP);
    surface_object* surface = find_surface(bitmap.get());
    SURFOBJ* first = EngLockSurface(bitmap.get());
    SURFOBJ* second = EngLockSurface(bitmap.get());
    EXPECT_EQ(first, second);
    EXPECT_EQ(surface->lock_count(), 2u);
    EngUnlockSurface(first);
    EngUnlockSurface(first);
    EngUnlockSurface(first);
    EXPECT_EQ(surface->lock_count(), 0u);
    EXPECT_EQ(find_surface(static_cast<const SURFOBJ*>(first)), surface);
}

// The mark starts out false and is set by handle. A value that is no live handle must fail with
// ERROR_INVALID_HANDLE.
TEST_F(SurfaceTest, BandingMarkIsRecorded) {
    surface_handle device_surface(EngCreateDeviceSurface(nullptr, SIZEL{8, 8}, BMF_8BPP));
    ASSERT_NE(device_surface, nullptr);
    EXPECT_FALSE(find_surface(device_surface.get())->banding());
    EXPECT_TRUE(EngMarkBandingSurface(device_surface.get()));
    EXPECT_TRUE(find_surface(device_surface.get())->banding());
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(EngMarkBandingSurface(reinterpret_cast<HSURF>(0x20)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Uses a raw handle, because a surface_handle would delete the surface a second time at the end of
// the scope. The lock is still held when the surface is deleted, and the deletion is expected to
// succeed regardless; that leaves a stale record to hand back later.
TEST_F(SurfaceTest, DeletedAndForeignHandlesAreRefused) {
    HSURF deleted = as_surface(EngCreateBitmap(SIZEL{4, 4}, 4, BMF_8BPP, BMF_TOPDOWN, nullptr));
    ASSERT_NE(deleted, nullptr);
    SURFOBJ* stale = EngLockSurface(deleted);
    EXPECT_TRUE(EngDeleteSurface(deleted));

    int local = 0;
    // Covers a handle that used to be valid, null, the address of an unrelated object, a small
    // made-up number and a value with all bits set. The engine must recognise a handle by looking
    // it up, not by reading memory at its value.
    const HSURF foreign[] = {deleted, nullptr, reinterpret_cast<HSURF>(&local),
                             reinterpret_cast<HSURF>(0x10008), reinterpret_cast<HSURF>(-1)};
    for (HSURF h : foreign) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(EngLockSurface(h), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(EngDeleteSurface(h));
        EXPECT_FALSE(EngMarkBandingSurface(h));
        EXPECT_EQ(find_surface(h), nullptr);
    }
    // A record that no longer belongs to a surface is ignored, not followed.
    EngUnlockSurface(stale);
    EngUnlockSurface(nullptr);
    // A zeroed record that the engine never issued; unlocking it must have no effect.
    SURFOBJ made_up{};
    EngUnlockSurface(&made_up);
    EXPECT_EQ(find_surface(static_cast<const SURFOBJ*>(stale)), nullptr);
}

// A surface's own palette wins over the default palette of its device, and without either there is
// none. The palettes are declared first, so they are destroyed after the device and the surface
// that refer to them.
TEST_F(SurfaceTest, SurfacePaletteComesFromItselfOrItsDevice) {
    palette_handle device_palette = make_indexed_palette({0x000000, 0xFFFFFF});
    palette_handle own_palette(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0));
    object_ptr<device_object> device = create_device({});
    ASSERT_NE(device, nullptr);
    DEVINFO info{};
    info.hpalDefault = device_palette.get();
    device->set_devinfo(info);

    surface_handle bitmap = make_bitmap(8, 1, 1, BMF_1BPP);
    surface_object* surface = find_surface(bitmap.get());
    EXPECT_EQ(surface->colours(), nullptr);
    ASSERT_TRUE(EngAssociateSurface(bitmap.get(), device->handle(), 0));
    ASSERT_NE(surface->colours(), nullptr);
    // Comparing addresses shows that the surface reaches the very colours of the device's palette
    // and not a copy.
    EXPECT_EQ(surface->colours(), &find_palette(device_palette.get())->colours);
    surface->set_palette(own_palette.get());
    EXPECT_EQ(surface->colours()->mode(), PAL_BGR);
}

// Every allocation a creation makes can fail in turn; each failure leaves nothing behind and
// reports ERROR_NOT_ENOUGH_MEMORY, and a later attempt succeeds.
template <class Create, class Destroy>
void sweep_allocation_failures(Create create, Destroy destroy) {
    // Taken before the first attempt as the level to return to. create must return a handle that
    // is null on failure, and destroy must release a successful one, or the closing comparison
    // fails.
    const std::size_t live = kernel::live_allocations();
    int failures = 0;
    // Fails the first allocation, then the second, and so on until no fault is hit and creation
    // succeeds. A creation with two allocations fails at n = 1 and n = 2 and succeeds at n = 3.
    for (std::uint64_t n = 1;; ++n) {
        kernel::fail_nth_allocation(n);
        SetLastError(ERROR_SUCCESS);
        auto made = create();
        // Disarmed before anything else runs, so that a fault not yet triggered cannot hit the
        // clean-up or a later test.
        kernel::clear_allocation_faults();
        if (made) {
            destroy(made);
            break;
        }
        ++failures;
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "allocation " << n;
        EXPECT_EQ(kernel::live_allocations(), live) << "allocation " << n;
        // Bounds a loop that has no condition of its own, should creation never succeed. A fatal
        // assertion returns from this function, so the checks after the loop are then skipped.
        ASSERT_LT(n, 10u);
    }
    // Without one failure at least, the sweep would have proved nothing, because the faults never
    // reached the creation.
    EXPECT_GE(failures, 1);
    EXPECT_EQ(kernel::live_allocations(), live);
}

TEST_F(SurfaceTest, EveryAllocationOfABitmapCanFailCleanly) {
    // Null bits make the engine allocate the pixels itself, so the sweep reaches that allocation
    // as well as the object's.
    sweep_allocation_failures(
        [] {
            return EngCreateBitmap(SIZEL{16, 16}, 16, BMF_8BPP, BMF_TOPDOWN, nullptr);
        },
        [](HBITMAP h) { EXPECT_TRUE(EngDeleteSurface(as_surface(h))); });
}

TEST_F(SurfaceTest, EveryAllocationOfADeviceSurfaceCanFailCleanly) {
    // A device surface has no pixel memory, so the sweep covers just the bookkeeping of its
    // creation.
    sweep_allocation_failures(
        [] {
            return EngCreateDeviceSurface(nullptr, SIZEL{16, 16}, BMF_24BPP);
        },
        [](HSURF h) { EXPECT_TRUE(EngDeleteSurface(h)); });
}

// Measures how the live count grows with each creation. The vector is allocated between the second
// and third readings, yet the expected growth is 1, so the count must not include ordinary C++
// allocations.
TEST_F(SurfaceTest, EngineBitsCountAsLiveAllocationsUntilDeleted) {
    const std::size_t live = kernel::live_allocations();
    HBITMAP engine_bits = EngCreateBitmap(SIZEL{16, 16}, 16, BMF_8BPP, BMF_TOPDOWN, nullptr);
    const std::size_t with_engine_bits = kernel::live_allocations();
    std::vector<BYTE> bits(16 * 16);
    HBITMAP caller_bits = EngCreateBitmap(SIZEL{16, 16}, 16, BMF_8BPP, 0, bits.data());
    const std::size_t with_caller_bits = kernel::live_allocations();
    // The object and its bits for the first; only the object for the second.
    EXPECT_EQ(with_engine_bits - live, 2u);
    EXPECT_EQ(with_caller_bits - with_engine_bits, 1u);
    EXPECT_TRUE(EngDeleteSurface(as_surface(engine_bits)));
    EXPECT_TRUE(EngDeleteSurface(as_surface(caller_bits)));
    EXPECT_EQ(kernel::live_allocations(), live);
}

} // namespace
} // namespace kt739::engine::test
