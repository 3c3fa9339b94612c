// Enabling a device instance and its surface: what the engine is told about the card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/device_capabilities.h"
#include "device_fixture.h"
#include "engine/surface_object.h"
#include "surface/band_surface.h"

namespace {

using kt739::test::default_settings;
using kt739::test::enabled_device;
using kt739::test::settings_with;
namespace kernel = kt739::kernel;

// One row holds the settings that go in, then what GDIINFO and DEVINFO must report, then the band
// the surface must get. Sizes in millimetres are whole numbers cut down: 1027 dots at 12 a
// millimetre are 85.58 and give 85.
struct ModeCase {
    DWORD color_mode;
    DWORD color_option;
    DWORD orientation;
    DWORD landscape_rotation;
    DWORD surface_mode;
    ULONG horz_res, vert_res, horz_size, vert_size;
    ULONG bits, colors, pal_reg, ht_format;
    FLONG caps;
    ULONG dither_format;
    USHORT cx_dither, cy_dither;
    LONG band_width, band_height, stride, layout;
};

class DeviceModes : public testing::TestWithParam<ModeCase> {};

TEST_P(DeviceModes, ReportTheCardAndPlanItsBand) {
    const ModeCase& c = GetParam();
    DRVDEVMODE s = settings_with(c.color_mode, c.orientation, c.landscape_rotation);
    s.Private.ColorOption = c.color_option;
    enabled_device device(s);
    ASSERT_NE(device.pdev(), nullptr);
    const PDEV* pdev = device.pdev();
    EXPECT_EQ(pdev->SurfaceMode, c.surface_mode);

    const GDIINFO& gdi = device.gdiinfo();
    EXPECT_EQ(gdi.ulVersion, 0x400u);
    EXPECT_EQ(gdi.ulTechnology, DT_RASPRINTER);
    EXPECT_EQ(gdi.ulHorzRes, c.horz_res);
    EXPECT_EQ(gdi.ulVertRes, c.vert_res);
    EXPECT_EQ(gdi.ulHorzSize, c.horz_size);
    EXPECT_EQ(gdi.ulVertSize, c.vert_size);
    // The physical page equals the printable one and its offset is zero, so the engine is told of
    // no unprintable margin.
    EXPECT_EQ(gdi.szlPhysSize.cx, LONG(c.horz_res));
    EXPECT_EQ(gdi.szlPhysSize.cy, LONG(c.vert_res));
    EXPECT_EQ(gdi.ptlPhysOffset.x, 0);
    EXPECT_EQ(gdi.ptlPhysOffset.y, 0);
    // 12 dots a millimetre times 25.4 is 304.8, rounded to 305.
    EXPECT_EQ(gdi.ulLogPixelsX, 305u);
    EXPECT_EQ(gdi.ulLogPixelsY, 305u);
    // The diagonal of a 305 by 305 square is 431.3, cut to 431.
    EXPECT_EQ(gdi.ulAspectXY, 431u);
    EXPECT_EQ(gdi.denStyleStep, 6);
    EXPECT_EQ(gdi.cBitsPixel, c.bits);
    EXPECT_EQ(gdi.cPlanes, 1u);
    EXPECT_EQ(gdi.ulNumColors, c.colors);
    EXPECT_EQ(gdi.ulNumPalReg, c.pal_reg);
    EXPECT_EQ(gdi.ulHTOutputFormat, c.ht_format);
    EXPECT_EQ(gdi.ulHTPatternSize, 7u);
    EXPECT_EQ(gdi.flHTFlags, HT_FLAG_HAS_BLACK_DYE);

    const DEVINFO& dev = device.devinfo();
    EXPECT_EQ(dev.flGraphicsCaps, c.caps);
    EXPECT_EQ(dev.iDitherFormat, c.dither_format);
    EXPECT_EQ(dev.cxDither, c.cx_dither);
    EXPECT_EQ(dev.cyDither, c.cy_dither);
    EXPECT_EQ(dev.cFonts, 0u);
    // The default palette belongs to the instance, so its handle differs from one device to the
    // next and is compared with the record, not with a constant.
    EXPECT_EQ(dev.hpalDefault, pdev->Palette);
    EXPECT_NE(dev.hpalDefault, nullptr);
    EXPECT_EQ(dev.lfDefaultFont.lfHeight, -43);
    EXPECT_EQ(std::u16string(dev.lfDefaultFont.lfFaceName), u"ＭＳ 明朝");
    EXPECT_EQ(dev.lfDefaultFont.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(dev.lfDefaultFont.lfPitchAndFamily, 0x11);
    EXPECT_EQ(std::u16string(dev.lfAnsiVarFont.lfFaceName), u"Helvetica");
    EXPECT_EQ(dev.lfAnsiVarFont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(std::u16string(dev.lfAnsiFixFont.lfFaceName), u"Courier");
    EXPECT_EQ(dev.lfAnsiFixFont.lfPitchAndFamily, 0x31);

    // The band is laid out while the surface is enabled, so the checks below must come after this
    // call. pdev was fetched earlier and still points to the same record.
    ASSERT_NE(device.enable_surface(), nullptr);
    EXPECT_EQ(pdev->Plan.BandLayout, c.layout);
    EXPECT_EQ(pdev->BandCount, 1);
    EXPECT_FALSE(pdev->Banding);
    EXPECT_EQ(pdev->Band.BandWidth, c.band_width);
    EXPECT_EQ(pdev->Band.BandHeight, c.band_height);
    EXPECT_EQ(pdev->Band.BandStride, c.stride);
    const BANDINFO& band = pdev->Bands[0];
    EXPECT_EQ(band.Left, 0);
    EXPECT_EQ(band.Top, 0);
    // The valid size is the card's own, without the padding the band width may carry: a one-bit
    // portrait band is 672 wide but valid for 648.
    EXPECT_EQ(band.ValidWidth, LONG(c.horz_res));
    EXPECT_EQ(band.ValidHeight, LONG(c.vert_res));
    EXPECT_EQ(band.Flags, 1);
    ASSERT_NE(pdev->BandSurfObj, nullptr);
    EXPECT_EQ(pdev->BandSurfObj->sizlBitmap.cx, c.band_width);
    EXPECT_EQ(pdev->BandSurfObj->lDelta, c.stride);
    EXPECT_EQ(pdev->BandSurfObj->dhpdev, device.dhpdev());
}

// Expected for colour modes 0 and 1. Modes 2 and 3 expect the next constant, with no palette and
// no dither cell.
constexpr FLONG kPaletteCaps = 0x10A0A53D; // with the mono option's brush capabilities
constexpr FLONG kColorCaps = 0x201D;

// One-bit widths go up to a multiple of 32, so 1027 becomes 1056 and the stride 1056 / 8 = 132.
// Eight-bit and colour widths go up to a multiple of 4: 1027 becomes 1028, with a stride of 1028
// or, at three bytes a pixel, 3084. In landscape the rotation picks layout 34 or 18 on a one-bit
// surface, while the colour rows keep 17 with or without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceModes,
    testing::Values(ModeCase{0, 0,  1,  0,   0,    648, 1027, 54, 85, 1, 2, 2, 0, kPaletteCaps,
                             1, 32, 16, 672, 1027, 84,  17},
                    ModeCase{0, 0,  2,  0,    0,   1027, 648, 85, 54, 1, 2, 2, 0, kPaletteCaps,
                             1, 32, 16, 1056, 648, 132,  34},
                    ModeCase{0, 0,  2,  1,    0,   1027, 648, 85, 54, 1, 2, 2, 0, kPaletteCaps,
                             1, 32, 16, 1056, 648, 132,  18},
                    ModeCase{1, 0, 1, 0,   1,    648, 1027, 54, 85, 8, 256, 256, 4, kPaletteCaps,
                             3, 1, 1, 648, 1027, 648, 17},
                    ModeCase{1, 0, 2, 0,    1,   1027, 648, 85, 54, 8, 256, 256, 4, kPaletteCaps,
                             3, 1, 1, 1028, 648, 1028, 34},
                    ModeCase{2, 0, 1,          0, 2, 648, 1027, 54,   85,   24, 0xFFFFFF,
                             0, 6, kColorCaps, 5, 0, 0,   648,  1027, 1944, 17},
                    ModeCase{3, 0, 2,          0, 2, 1027, 648,  85,  54,   24, 0xFFFFFF,
                             0, 6, kColorCaps, 5, 0, 0,    1028, 648, 3084, 17},
                    ModeCase{3, 1, 2,          1, 3, 1027, 648,  85,  54,   24, 0xFFFFFF,
                             0, 6, kColorCaps, 5, 0, 0,    1028, 648, 3084, 17}));

} // namespace
