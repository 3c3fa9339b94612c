// The device instance's life: enable, complete, disable, and the hooks' refusal of records that
// are not live instances.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "color/dithering.h"
#include "device_fixture.h"
#include "engine/brush_object.h"
#include "engine/surface_object.h"

namespace {

using kt739::test::default_settings;
using kt739::test::enabled_device;
using kt739::test::printer_storing;
using kt739::test::settings_with;
using kt739::test::test_printer;
namespace kernel = kt739::kernel;
namespace engine = kt739::engine;

// Records that must not pass as an instance: null, wrong tags, wrong size, and one whose
// tags were cleared as a disabled instance leaves them.
std::vector<PDEV*> invalid_records(std::vector<PDEV>& storage) {
    // The caller owns the storage because the returned pointers lead into it, and it must not be
    // resized while they are in use.
    storage.assign(4, PDEV{});
    // All four records start out valid, and then one thing is spoiled in each of the first three.
    // A validation that skips the head tag, the tail tag or the size would therefore let exactly
    // one of them through.
    for (PDEV& p : storage) {
        p.HeadTag = PDEV_TAG;
        p.TailTag = PDEV_TAG;
        p.RecordSize = sizeof(PDEV);
    }
    storage[0].HeadTag = 0x8A05;
    storage[1].TailTag = 0;
    storage[2].RecordSize = sizeof(PDEV) - 4;
    storage[3].HeadTag = storage[3].TailTag = 0;
    return {nullptr, &storage[0], &storage[1], &storage[2], &storage[3]};
}

TEST(ValidatePdev, AcceptsOnlyALiveRecord) {
    std::vector<PDEV> storage;
    for (PDEV* p : invalid_records(storage)) {
        EXPECT_FALSE(ValidatePdev(p));
    }
    // The live instance is the counterpart: without it a check that refuses everything would pass.
    enabled_device device(default_settings());
    EXPECT_TRUE(ValidatePdev(device.pdev()));
}

TEST(DeviceHooks, RefuseInvalidInstancesWithoutTouchingThem) {
    std::vector<PDEV> storage;
    for (PDEV* p : invalid_records(storage)) {
        auto dhpdev = reinterpret_cast<DHPDEV>(p);
        std::vector<BYTE> before;
        if (p != nullptr) {
            // A copy of the whole record is kept, since a refusing hook may not write to memory it
            // has not recognised as an instance.
            before.assign(reinterpret_cast<BYTE*>(p), reinterpret_cast<BYTE*>(p + 1));
        }
        // Run after each hook. It wants the error set and the record unchanged, then clears the
        // error so that the next hook cannot pass on this one's.
        auto check = [&](const char* hook) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << hook;
            if (p != nullptr) {
                EXPECT_EQ(std::memcmp(before.data(), p, sizeof(PDEV)), 0) << hook;
            }
            SetLastError(0);
        };
        SetLastError(0);
        // The handle is a made-up value, so this also shows that the instance is checked before
        // anything is done with the engine's handle.
        DrvCompletePDEV(dhpdev, reinterpret_cast<HDEV>(0x1234));
        check("DrvCompletePDEV");
        DrvDisablePDEV(dhpdev);
        check("DrvDisablePDEV");
        EXPECT_EQ(DrvEnableSurface(dhpdev), nullptr);
        check("DrvEnableSurface");
        DrvDisableSurface(dhpdev);
        check("DrvDisableSurface");
        EXPECT_EQ(DrvQueryFont(dhpdev, 0, 1, nullptr), nullptr);
        check("DrvQueryFont");
        EXPECT_EQ(DrvQueryFontTree(dhpdev, 0, 1, 0, nullptr), nullptr);
        check("DrvQueryFontTree");
        EXPECT_EQ(ULONG(DrvQueryFontData(dhpdev, nullptr, 0, 0, nullptr, nullptr, 0)), FD_ERROR);
        check("DrvQueryFontData");
        ULONG pul[16];
        EXPECT_EQ(DrvDitherColor(dhpdev, 0, 0x808080, pul), DCR_SOLID);
        check("DrvDitherColor");
        SURFOBJ target{};
        // DrvRealizeBrush gets no instance of its own and finds it through the target surface.
        target.dhpdev = dhpdev;
        BRUSHOBJ brush{};
        EXPECT_FALSE(DrvRealizeBrush(&brush, &target, nullptr, nullptr, nullptr, 0x80808080));
        check("DrvRealizeBrush");
    }
}

TEST(DeviceHooks, FontQueriesAnswerNothingForALiveInstance) {
    enabled_device device(default_settings());
    SetLastError(0);
    EXPECT_EQ(DrvQueryFont(device.dhpdev(), 0, 1, nullptr), nullptr);
    EXPECT_EQ(DrvQueryFontTree(device.dhpdev(), 0, 1, 0, nullptr), nullptr);
    EXPECT_EQ(ULONG(DrvQueryFontData(device.dhpdev(), nullptr, 0, 0, nullptr, nullptr, 0)),
              FD_ERROR);
    // The answers are the same as for an invalid record, but here the error must stay clear:
    // having no fonts is a normal result, not a failure.
    EXPECT_EQ(GetLastError(), 0u);
}

// The engine may pass buffers smaller or larger than the driver's structures. A short one gets
// only the leading bytes, and a longer one is filled with zeros past the structure. Eight extra
// bytes of 0xEE behind each buffer show any write beyond the announced size.
TEST(DrvEnablePDEV, FillsCallerBuffersExactlyAsFarAsTheyGo) {
    test_printer printer(printer_storing(default_settings()));
    // Enabled with full-size buffers from the same settings, to serve as the pattern for the
    // partial copies.
    enabled_device reference(default_settings());
    const auto* full_gdi = reinterpret_cast<const BYTE*>(&reference.gdiinfo());
    const auto* full_dev = reinterpret_cast<const BYTE*>(&reference.devinfo());
    for (ULONG size : {0u, 1u, 100u, ULONG(sizeof(GDIINFO) + 96)}) {
        std::vector<BYTE> gdi(size + 8, 0xEE);
        std::vector<BYTE> dev(size + 8, 0xEE);
        DHPDEV dhpdev = DrvEnablePDEV(
            nullptr, nullptr, 0, nullptr, size, reinterpret_cast<GDIINFO*>(gdi.data()), size,
            reinterpret_cast<DEVINFO*>(dev.data()), nullptr, nullptr, printer.handle());
        ASSERT_NE(dhpdev, nullptr);
        for (ULONG i = 0; i < size + 8; ++i) {
            // Three ranges: past the announced size the filler must survive, inside the structure
            // the bytes equal the reference, and between the two they are zero. With size 100, for
            // example, bytes 100 to 107 must still be 0xEE.
            BYTE expected_gdi = i >= size ? 0xEE : i < sizeof(GDIINFO) ? full_gdi[i] : 0;
            ASSERT_EQ(gdi[i], expected_gdi) << "GDIINFO size " << size << " byte " << i;
            if (i < sizeof(DEVINFO) && i >= offsetof(DEVINFO, hpalDefault) &&
                i < offsetof(DEVINFO, hpalDefault) + sizeof(HPALETTE)) {
                continue; // each instance has its own palette
            }
            BYTE expected_dev = i >= size ? 0xEE : i < sizeof(DEVINFO) ? full_dev[i] : 0;
            ASSERT_EQ(dev[i], expected_dev) << "DEVINFO size " << size << " byte " << i;
        }
        DrvDisablePDEV(dhpdev);
    }
}

TEST(DrvEnablePDEV, ClearsExactlyTheAnnouncedPatternHandles) {
    test_printer printer(printer_storing(default_settings()));
    HSURF patterns[5];
    // The array is longer than the count of 3 passed below, so entry 3 keeps its filler unless the
    // driver clears too far.
    std::fill(std::begin(patterns), std::end(patterns), reinterpret_cast<HSURF>(0x77));
    GDIINFO gdi;
    DEVINFO dev;
    DHPDEV dhpdev = DrvEnablePDEV(nullptr, nullptr, 3, patterns, sizeof(gdi), &gdi, sizeof(dev),
                                  &dev, nullptr, nullptr, printer.handle());
    ASSERT_NE(dhpdev, nullptr);
    EXPECT_EQ(patterns[0], nullptr);
    EXPECT_EQ(patterns[2], nullptr);
    EXPECT_EQ(patterns[3], reinterpret_cast<HSURF>(0x77));
    DrvDisablePDEV(dhpdev);
}

// 0x99 is not a handle of any test printer. The failure must leave nothing allocated, because with
// a null result the engine has no instance to disable.
TEST(DrvEnablePDEV, FailsWithoutAnAllocationWhenThePrinterIsUnknown) {
    std::size_t live = kernel::live_allocations();
    GDIINFO gdi;
    DEVINFO dev;
    EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi), &gdi, sizeof(dev), &dev,
                            nullptr, nullptr, reinterpret_cast<HANDLE>(0x99)),
              nullptr);
    EXPECT_EQ(kernel::live_allocations(), live);
}

// The same two stored changes, pattern size 3 and contrast 40, go into both instances. The colour
// one ignores them and reports 7 and 0, while the mono one keeps them and passes the size on to
// GDIINFO.
TEST(DrvEnablePDEV, ColourModesUseTheBuiltInHalftoneDescription) {
    DRVDEVMODE s = settings_with(3, 1);
    s.Private.HalftoneInfo.HTPatternSize = 3;
    s.Private.ColorAdjustment.caContrast = 40;
    enabled_device colour(s);
    EXPECT_EQ(colour.pdev()->HalftonePatternKind, 3);
    EXPECT_EQ(colour.pdev()->HalftonePattern[0], 248);
    EXPECT_EQ(colour.pdev()->DeviceHalftoneInfo.HTPatternSize, 7u);
    EXPECT_EQ(colour.pdev()->DeviceHalftoneInfo.ColorInfo.Cyan.Y, 0);
    EXPECT_EQ(colour.pdev()->DeviceColorAdjustment.caContrast, 0);

    DRVDEVMODE m = settings_with(0, 1);
    m.Private.HalftoneInfo.HTPatternSize = 3;
    m.Private.ColorAdjustment.caContrast = 40;
    m.Private.PatternIndexA = 4;
    enabled_device mono(m);
    // Entry 4 of the pattern table holds pattern blocks, the kind 2 that the dithering tests build
    // from, where the colour instance above has a matrix of kind 3.
    EXPECT_EQ(mono.pdev()->HalftonePatternKind, 2);
    EXPECT_EQ(mono.pdev()->DeviceHalftoneInfo.HTPatternSize, 3u);
    EXPECT_EQ(mono.pdev()->DeviceHalftoneInfo.ColorInfo.Cyan.Y, 65534);
    EXPECT_EQ(mono.pdev()->DeviceColorAdjustment.caContrast, 40);
    EXPECT_EQ(mono.gdiinfo().ulHTPatternSize, 3u);
}

TEST(DrvEnablePDEV, RenderFlagsFollowTheSettings) {
    struct Case {
        DWORD color_mode, mono_option, ink, draw, level;
        DWORD flags;
    };
    // The mono option counts only in modes 0 and 1, where 1 gives the low bits 0x11 and 0 gives
    // 0x30; the mode 3 row has it set and shows neither. 0x40000 comes with ink option 2 and
    // 0x80000 with 3.
    const Case cases[] = {{0, 1, 0, 1, 0, 0x411},
                          {1, 0, 1, 2, 0, 0x430},
                          {1, 1, 2, 2, 3, 0x40011},
                          {3, 1, 3, 0, 0, 0x80000},
                          {2, 0, 2, 1, 5, 0x40400}};
    for (const Case& c : cases) {
        DRVDEVMODE s = settings_with(c.color_mode, 1);
        s.Private.MonoOption = c.mono_option;
        s.Private.InkOption = c.ink;
        s.Private.DrawOption = c.draw;
        s.Private.DrawOptionLevel = c.level;
        enabled_device device(s);
        EXPECT_EQ(device.pdev()->RenderFlags, c.flags) << c.color_mode << c.ink << c.draw;
    }
}

TEST(DrvEnablePDEV, DitherSourceTwoDropsDitherOnRealize) {
    DRVDEVMODE s = settings_with(0, 1);
    s.Private.PatternSource = 2;
    s.Private.MonoOption = 0;
    enabled_device device(s);
    // Compared with the 0x10A0A53D of the mode table, 0x200000 is gone, which is
    // GCAPS_DITHERONREALIZE. The other missing bits, 0x10008000, are the brush capabilities that
    // go with the mono option, switched off here as well.
    EXPECT_EQ(device.devinfo().flGraphicsCaps, 0x0080253Du);
}

TEST(DrvEnablePDEV, OlderPlatformsGetNoPathCapabilitiesInColour) {
    // The reported version holds as long as this object lives, so it has to be declared before the
    // device that reads it.
    kt739::test::windows_version_scope xp({5, 1, 2600, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION});
    enabled_device device(settings_with(3, 1));
    // 0x201D on a current platform, less the path bits 0xD.
    EXPECT_EQ(device.devinfo().flGraphicsCaps, 0x2010u);
}

// Every allocation of a device's life made to fail in turn: the documented result, no leak,
// and a disable afterwards that releases nothing twice.
TEST(DeviceLife, SurvivesEachAllocationFailingInTurn) {
    for (DWORD mode : {0u, 1u, 3u}) {
        DRVDEVMODE s = settings_with(mode, 2);
        // The printer and the device object are made once, outside the counted life, so their
        // allocations are neither made to fail nor part of the balance.
        test_printer printer(printer_storing(s));
        auto hooks = engine::create_device(std::span<const DRVFN>(HookTable, HOOK_TABLE_ENTRIES));
        // One life of the device; answers whether the surface was had.
        auto live_once = [&](std::uint64_t n) {
            GDIINFO gdi;
            DEVINFO dev;
            kernel::fail_nth_allocation(n);
            SetLastError(0);
            DHPDEV dhpdev =
                DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi), &gdi, sizeof(dev), &dev,
                              hooks->handle(), nullptr, printer.handle());
            HSURF surface = nullptr;
            if (dhpdev != nullptr) {
                hooks->set_dhpdev(dhpdev);
                DrvCompletePDEV(dhpdev, hooks->handle());
                // Cleared again so that the error checked below comes from enabling the surface
                // and not from the two calls before it.
                SetLastError(0);
                surface = DrvEnableSurface(dhpdev);
                if (surface == nullptr) {
                    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "allocation " << n;
                    EXPECT_EQ(reinterpret_cast<PDEV*>(dhpdev)->WorkArea, nullptr);
                }
                // Called even when there is no surface, and then a second time: a disable must
                // cope with a partly built instance and with one already taken down.
                DrvDisableSurface(dhpdev);
                DrvDisableSurface(dhpdev);
                DrvDisablePDEV(dhpdev);
            }
            // Done before returning, so that a fault that was not reached cannot strike in the
            // next round.
            kernel::clear_allocation_faults();
            return surface != nullptr;
        };
        std::uint64_t before = kernel::allocation_attempts();
        // With 0 no allocation fails, so this first life must succeed. It also serves to count the
        // attempts, which set the range of n below.
        ASSERT_TRUE(live_once(0));
        std::uint64_t allocations = kernel::allocation_attempts() - before;
        // Guards the loop: with a counter that does not move it would run no rounds and the test
        // would pass without trying anything.
        ASSERT_GT(allocations, 5u);
        for (std::uint64_t n = 1; n <= allocations; ++n) {
            std::size_t live = kernel::live_allocations();
            // The answer is not checked, because a failed allocation need not cost the surface: a
            // band bitmap that cannot be made is tried again with more bands. Only the balance of
            // allocations must hold in every round.
            live_once(n);
            EXPECT_EQ(kernel::live_allocations(), live) << "mode " << mode << " allocation " << n;
        }
    }
}

TEST(DrvRealizeBrush, RealizesOnlyDitheredSolidColours) {
    enabled_device device(settings_with(0, 1));
    ASSERT_NE(device.enable_surface(), nullptr);
    auto* band = engine::find_surface(device.pdev()->BandSurfObj);
    ASSERT_NE(band, nullptr);
    auto brush = engine::make_solid_brush(0x00FF0000, *band);
    ASSERT_NE(brush, nullptr);
    SURFOBJ* target = device.pdev()->BandSurfObj;
    SetLastError(0);
    // The last argument carries the dither flag 0x80000000 with the colour below it. Without the
    // flag the call is refused as an invalid parameter.
    EXPECT_FALSE(DrvRealizeBrush(&brush->bo, target, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Here the flag bit is set, yet the value must be refused, so testing that bit alone is not
    // enough.
    EXPECT_FALSE(DrvRealizeBrush(&brush->bo, target, nullptr, nullptr, nullptr, 0xFFFFFFFF));
    ASSERT_TRUE(DrvRealizeBrush(&brush->bo, target, nullptr, nullptr, nullptr, 0x80FF0000));
    auto* realized = static_cast<const REALIZEDBRUSH*>(brush->bo.pvRbrush);
    ASSERT_NE(realized, nullptr);
    EXPECT_EQ(realized->Color, 0x80FF0000u);
    // 0xFF0000 is pure blue, which weighs 31. The flag in the top byte does not enter the gray.
    EXPECT_EQ(realized->Gray, 31u);
    EXPECT_EQ(realized->Valid, 1u);

    enabled_device colour(settings_with(3, 1));
    ASSERT_NE(colour.enable_surface(), nullptr);
    SetLastError(0);
    EXPECT_FALSE(DrvRealizeBrush(&brush->bo, colour.pdev()->BandSurfObj, nullptr, nullptr, nullptr,
                                 0x80FF0000));
    // A colour instance does not realize brushes, but that is a plain refusal and leaves the error
    // clear, unlike the missing flag above.
    EXPECT_EQ(GetLastError(), 0u);
}

TEST(GetBrushColor, AsksTheEngineToRealizeThroughTheDriver) {
    struct Case {
        DWORD color_mode;
        ULONG rgb;
        BYTE gray;
    };
    // The mode 3 row matters most: DrvRealizeBrush refuses a colour instance, yet GetBrushColor
    // must still come up with the gray of 31.
    const Case cases[] = {{0, 0x00808080, 128},
                          {0, 0x0000FF00, 143},
                          {1, 0x000000FF, 79},
                          {3, 0x00FF0000, 31},
                          {0, 0x00FFFFFF, 255}};
    for (const Case& c : cases) {
        enabled_device device(settings_with(c.color_mode, 1));
        ASSERT_NE(device.enable_surface(), nullptr);
        auto* band = engine::find_surface(device.pdev()->BandSurfObj);
        auto brush = engine::make_solid_brush(c.rgb, *band);
        ASSERT_NE(brush, nullptr);
        BYTE gray = 0;
        ULONG colour = 0;
        ASSERT_TRUE(GetBrushColor(device.pdev(), &brush->bo, &gray, &colour)) << c.rgb;
        EXPECT_EQ(gray, c.gray) << c.rgb;
    }
    enabled_device device(settings_with(0, 1));
    // A brush with colour index 5 and no realization, on a one-bit instance whose palette has two
    // colours. Neither it nor a null brush has a colour to give, and both are refused with null
    // output pointers.
    BRUSHOBJ out_of_palette{5, nullptr, 0};
    EXPECT_FALSE(GetBrushColor(device.pdev(), &out_of_palette, nullptr, nullptr));
    EXPECT_FALSE(GetBrushColor(device.pdev(), nullptr, nullptr, nullptr));
}

} // namespace
