// Brush objects: exact colours, the device's dither answers and the engine's halftone, brush
// origins, hatches and patterns, realizations through the driver, driver copies of a brush, and
// allocation failures.
#include <algorithm>
#include <functional>
#include <set>

#include "brush_test_support.h"
#include "engine/brush_dither.h"
#include "engine/scan/brush_fill.h"

namespace kt739::engine::test {
namespace {

using BrushTest = EngineTest;

// A 16 x 16 pattern with distinct rows and both bytes of each word different, so a swapped
// byte, row or phase shows.
std::array<USHORT, 16> sample_rows() {
    std::array<USHORT, 16> rows{};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Row 0 comes to 0x80C3 and row 1 to 0x4000 | 0x0186 | 0x0101 = 0x4187. The moving top bit
        // and the row number repeated in both bytes keep the rows apart.
        rows[k] = static_cast<USHORT>(0x8000u >> k | (0x00C3u << (k % 5)) | (k * 0x0101u));
    }
    return rows;
}

// The driver's own pattern fill on its one-bit band: row y mod 16 of the pattern, the low byte
// of the word for even byte columns and the high byte for odd ones, the first pixel in the most
// significant bit, phased to the band's top-left pixel.
ULONG band_pattern_bit(const std::array<USHORT, 16>& rows, LONG x, LONG y) {
    const USHORT word = rows[static_cast<std::size_t>(y % 16)];
    // With row 0 = 0x80C3, columns 0 to 7 read 0xC3 and columns 8 to 15 read 0x80, so pixel 8 is
    // set and pixel 9 is clear. The pattern repeats after 16 columns, and x and y must not be
    // negative, since neither the index nor the shift is wrapped here.
    const ULONG byte = (x / 8) % 2 == 0 ? word & 0xFFu : word >> 8;
    return (byte >> (7 - x % 8)) & 1u;
}

ULONG wrap(LONG v, LONG n) {
    // C++ remainders take the sign of the dividend, so n is added before the second remainder:
    // wrap(-7, 32) goes from -7 to 25. n must be positive.
    return static_cast<ULONG>(((v % n) + n) % n);
}

TEST_F(BrushTest, ExactPaletteColoursAreSolidWithoutAskingTheDriver) {
    struct row {
        ULONG format;
        std::vector<ULONG> colours;
        ULONG palette_mode;
        ULONG rgb;
        ULONG index;
    };
    // The two 24-bit rows use the same colour with both channel orders. PAL_RGB keeps 0x332211 as
    // the index, while PAL_BGR swaps the outer bytes and gives 0x112233.
    const std::vector<row> rows = {
        {BMF_1BPP, {0x000000, 0xFFFFFF}, PAL_INDEXED, 0x000000, 0},
        {BMF_1BPP, {0x000000, 0xFFFFFF}, PAL_INDEXED, 0xFFFFFF, 1},
        {BMF_8BPP, {0x000000, 0x404040, 0x808080, 0xFFFFFF}, PAL_INDEXED, 0x808080, 2},
        {BMF_24BPP, {}, PAL_RGB, 0x00332211, 0x00332211},
        {BMF_24BPP, {}, PAL_BGR, 0x00332211, 0x00112233},
    };
    for (const row& r : rows) {
        fake_device::options o;
        o.format = r.format;
        o.colours = r.colours;
        o.palette_mode = r.palette_mode;
        fake_device dev(o);
        const object_ptr<brush_object> brush = make_solid_brush(r.rgb, dev.target());
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->bo.iSolidColor, r.index) << std::hex << r.rgb;
        EXPECT_EQ(brush->match(), colour_match::exact);
        // Creating the brush must not realize it; the realization stays null until someone asks
        // for it.
        EXPECT_EQ(brush->bo.pvRbrush, nullptr);
        EXPECT_EQ(brush->bo.flColorType, 0u);
        EXPECT_EQ(script().dither_calls, 0);
        // The BRUSHOBJ handed to drivers is embedded in the engine's object, and find_brush must
        // lead from the one back to the other.
        EXPECT_EQ(find_brush(&brush->bo), brush.get());
        const brush_pattern p = brush_pattern::for_target(&brush->bo, dev.band(), nullptr);
        ASSERT_TRUE(p.valid());
        EXPECT_TRUE(p.is_solid());
        EXPECT_EQ(p.solid_index(), r.index);
    }
}

TEST_F(BrushTest, OneBitDriverDitherIsReadInMemoryOrderAndMatchesTheBandPatternFill) {
    // The default device has a one-bit target, which is why the driver is expected to be asked in
    // DM_MONOCHROME mode below.
    fake_device dev(fake_device::options{});
    script().rows = sample_rows();
    // Mid gray is neither black nor white, so no palette entry matches it exactly and the driver's
    // dither answer is needed. The script's rows have to be in place before this call, because the
    // dither is fetched while the brush is made.
    const object_ptr<brush_object> brush = make_solid_brush(0x00808080, dev.target());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->bo.iSolidColor, no_solid_colour);
    // driver_dither together with no_solid_colour tells the fill code to use the stored cells
    // instead of a single index.
    EXPECT_EQ(brush->match(), colour_match::driver_dither);
    EXPECT_EQ(script().dither_calls, 1);
    EXPECT_EQ(script().dither_rgb, 0x00808080u);
    EXPECT_EQ(script().dither_mode, DM_MONOCHROME);
    EXPECT_EQ(script().dither_dhpdev, reinterpret_cast<DHPDEV>(&dev.instance));
    EXPECT_EQ(brush->width(), 32);
    EXPECT_EQ(brush->height(), 16);

    // The whole 40 x 20 band, so columns wrap past 32 and rows past 16.
    ASSERT_TRUE(EngPaint(dev.band_so(), nullptr, &brush->bo, nullptr, MIX_COPYPEN));
    const bitmap_view band = *dev.band().view();
    for (LONG y = 0; y < band.height(); ++y) {
        for (LONG x = 0; x < band.width(); ++x) {
            ASSERT_EQ(band.pixel(x, y), band_pattern_bit(script().rows, x, y)) << x << "," << y;
        }
    }
}

TEST_F(BrushTest, RectangleFillTouchesOnlyTheRectangleAndKeepsTheBandPhase) {
    fake_device dev(fake_device::options{});
    script().rows = sample_rows();
    const object_ptr<brush_object> brush = make_solid_brush(0x00606060, dev.target());
    // The right and bottom edges are exclusive, so this covers columns 8 to 23 of rows 0 and 1.
    // Starting at column 8 matters: a fill phased to the rectangle would begin with the low byte
    // 0xC3 there, while the band's phase calls for the high byte 0x80.
    const object_ptr<clip_object> clip = make_rect_clip(RECTL{8, 0, 24, 2});
    ASSERT_TRUE(EngPaint(dev.band_so(), &clip->co, &brush->bo, nullptr, MIX_COPYPEN));
    const bitmap_view band = *dev.band().view();
    for (LONG y = 0; y < band.height(); ++y) {
        for (LONG x = 0; x < band.width(); ++x) {
            const bool inside = x >= 8 && x < 24 && y < 2;
            // Pixels outside the clip are expected to be 0, which relies on the band starting out
            // cleared.
            ASSERT_EQ(band.pixel(x, y), inside ? band_pattern_bit(script().rows, x, y) : 0u)
                << x << "," << y;
        }
    }
}

TEST_F(BrushTest, BrushOriginShiftsThePattern) {
    struct row {
        POINTL origin;
    };
    // The origins cover no shift, a shift inside the cell, a negative one and ones beyond the 32 x
    // 16 cell, so both directions of wrapping are exercised.
    const std::vector<row> rows = {{{0, 0}}, {{5, 3}}, {{-7, 21}}, {{33, -1}}};
    for (const row& r : rows) {
        fake_device dev(fake_device::options{});
        script().rows = sample_rows();
        const object_ptr<brush_object> brush = make_solid_brush(0x00808080, dev.target());
        POINTL origin = r.origin;
        ASSERT_TRUE(EngPaint(dev.band_so(), nullptr, &brush->bo, &origin, MIX_COPYPEN));
        const bitmap_view band = *dev.band().view();
        for (LONG y = 0; y < band.height(); ++y) {
            for (LONG x = 0; x < band.width(); ++x) {
                // Subtracting the origin turns a band pixel into a pattern pixel. With origin (-7,
                // 21), band pixel (0, 0) reads pattern column 7 and row wrap(-21, 16) = 11.
                const auto px = static_cast<LONG>(wrap(x - r.origin.x, 32));
                const auto py = static_cast<LONG>(wrap(y - r.origin.y, 16));
                ASSERT_EQ(band.pixel(x, y), band_pattern_bit(script().rows, px, py))
                    << r.origin.x << "," << r.origin.y << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(BrushTest, EightBitDriverAnswerIsTheIndexOfASolidPattern) {
    fake_device::options o;
    o.format = BMF_8BPP;
    o.colours = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    // A 1 x 1 dither cell makes the driver's answer a single index, so the pattern ends up solid
    // even though the brush itself carries no_solid_colour.
    o.cx_dither = 1;
    o.cy_dither = 1;
    fake_device dev(o);
    script().index8 = 2;
    // The colour is missing from the four-entry palette, so the exact match fails and the driver
    // is asked. On an 8-bit target the mode is DM_DEFAULT, not the DM_MONOCHROME of a one-bit one.
    const object_ptr<brush_object> brush = make_solid_brush(0x00123456, dev.target());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(script().dither_mode, DM_DEFAULT);
    EXPECT_EQ(brush->bo.iSolidColor, no_solid_colour);
    EXPECT_EQ(brush->match(), colour_match::driver_dither);
    const brush_pattern p = brush_pattern::for_target(&brush->bo, dev.band(), nullptr);
    ASSERT_TRUE(p.valid());
    // Whether a pattern is solid is decided by its cells here, not by iSolidColor, which still
    // says there is no solid colour.
    EXPECT_TRUE(p.is_solid());
    EXPECT_EQ(p.solid_index(), 2u);
    ASSERT_TRUE(EngPaint(dev.band_so(), nullptr, &brush->bo, nullptr, MIX_COPYPEN));
    const std::vector<ULONG> pixels = pixels_of(dev.band());
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](ULONG v) { return v == 2; }));
}

TEST_F(BrushTest, DriverAnswersSolidOrHalftoneOrNoDitheringGiveNearestOrEngineHalftone) {
    struct row {
        std::string name;
        ULONG answer;
        FLONG caps;
        bool hooks_dither;
        int calls;
        colour_match match;
        ULONG solid;
    };
    // The first two rows let the driver answer and check what the engine makes of it. The last two
    // take away the capability or the hook, so the scripted DCR_DRIVER must never be fetched and
    // the nearest colour, black at index 0, is used.
    const std::vector<row> rows = {
        {"DCR_SOLID", DCR_SOLID, GCAPS_COLOR_DITHER, true, 1, colour_match::nearest, 0},
        {"DCR_HALFTONE", DCR_HALFTONE, GCAPS_MONO_DITHER, true, 1, colour_match::engine_dither,
         no_solid_colour},
        {"NoDitherCaps", DCR_DRIVER, 0, true, 0, colour_match::nearest, 0},
        {"NoDitherHook", DCR_DRIVER, GCAPS_COLOR_DITHER, false, 0, colour_match::nearest, 0},
    };
    for (const row& r : rows) {
        fake_device::options o;
        o.caps = r.caps;
        o.hooks_dither = r.hooks_dither;
        fake_device dev(o);
        script().dither_answer = r.answer;
        // Dark gray: nearer black than white.
        const object_ptr<brush_object> brush = make_solid_brush(0x00404040, dev.target());
        ASSERT_NE(brush, nullptr) << r.name;
        // The expected counts are per device, so the table relies on the script's counter starting
        // over with each fake_device.
        EXPECT_EQ(script().dither_calls, r.calls) << r.name;
        EXPECT_EQ(brush->match(), r.match) << r.name;
        EXPECT_EQ(brush->bo.iSolidColor, r.solid) << r.name;
    }
}

TEST_F(BrushTest, EngineHalftoneLightsAShareOfTheCellForTheGrayLevel) {
    // No palette is given, so the one-bit format's assumed colours apply: index 0 is black and
    // index 1 is white, which is why the cells equal to 1 are counted below.
    const target_colours black_white(pixel_format::bpp1, nullptr);
    struct row {
        ULONG rgb;
        int white;
    };
    // The cell has 64 positions, so a level of 0x40 = 64 out of 256 lights 16 of them. Full white
    // must light all 64, although 255 / 4 rounded down would give only 63.
    const std::vector<row> rows = {
        {0x000000, 0}, {0x404040, 16}, {0x808080, 32}, {0xC0C0C0, 48}, {0xFFFFFF, 64}};
    for (const row& r : rows) {
        const colour_pattern p = halftone_colour(r.rgb, black_white);
        ASSERT_EQ(p.width, 8);
        ASSERT_EQ(p.height, 8);
        EXPECT_EQ(std::count(p.cells.begin(), p.cells.end(), 1u), r.white) << std::hex << r.rgb;
    }
}

TEST_F(BrushTest, BayerMatrixHoldsEachThresholdOnce) {
    std::set<int> seen;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int t = bayer_threshold(x, y);
            EXPECT_GE(t, 0);
            EXPECT_LT(t, 64);
            seen.insert(t);
        }
    }
    // 64 distinct values, all within 0 to 63, mean that no threshold is missing or doubled. With a
    // duplicate, some gray levels would light too many or too few cells.
    EXPECT_EQ(seen.size(), 64u);
    // The set cannot tell one ordering of the thresholds from another, so two positions are pinned
    // as well.
    EXPECT_EQ(bayer_threshold(0, 0), 0);
    EXPECT_EQ(bayer_threshold(1, 1), 16);
}

TEST_F(BrushTest, HatchStylesLightTheirLinesInTheForegroundColour) {
    struct row {
        ULONG style;
        std::vector<POINTL> some_foreground;
        std::vector<POINTL> some_background;
        int count;
    };
    // The counts are for one 8 x 8 cell. The cross has 8 + 8 - 1 = 15 pixels because its lines
    // share (0, 0); the diagonal cross has 16 because x = y and x + y = 7 have no whole-number
    // solution in common.
    const std::vector<row> rows = {
        {HS_HORIZONTAL, {{0, 0}, {7, 0}}, {{0, 1}, {3, 7}}, 8},
        {HS_VERTICAL, {{0, 0}, {0, 7}}, {{1, 0}, {7, 3}}, 8},
        {HS_FDIAGONAL, {{0, 0}, {3, 3}, {7, 7}}, {{7, 0}, {1, 0}}, 8},
        {HS_BDIAGONAL, {{7, 0}, {0, 7}, {4, 3}}, {{0, 0}, {7, 7}}, 8},
        {HS_CROSS, {{0, 0}, {5, 0}, {0, 5}}, {{1, 1}, {7, 7}}, 15},
        {HS_DIAGCROSS, {{0, 0}, {7, 0}, {3, 4}}, {{1, 0}, {0, 1}}, 16},
    };
    fake_device::options o;
    o.format = BMF_24BPP;
    o.colours = {};
    // With a 24-bit PAL_RGB target the index equals the colour, so the foreground and background
    // can be compared directly as 0x0000FF and 0x00FF00.
    o.palette_mode = PAL_RGB;
    for (const row& r : rows) {
        fake_device dev(o);
        const object_ptr<brush_object> brush =
            make_hatch_brush(r.style, 0x0000FF, 0x00FF00, dev.target());
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->bo.iSolidColor, no_solid_colour);
        const brush_pattern p = brush_pattern::for_target(&brush->bo, dev.band(), nullptr);
        ASSERT_TRUE(p.valid());
        EXPECT_TRUE(p.has_mask());
        EXPECT_FALSE(p.is_solid());
        for (const POINTL& pt : r.some_foreground) {
            EXPECT_TRUE(p.foreground_at(pt.x, pt.y)) << r.style;
            EXPECT_EQ(p.index_at(pt.x, pt.y), 0x0000FFu);
            // One cell to the right and two cells up must give the same answer, which also takes y
            // below zero.
            EXPECT_TRUE(p.foreground_at(pt.x + 8, pt.y - 16)) << "the hatch repeats every 8";
        }
        for (const POINTL& pt : r.some_background) {
            EXPECT_FALSE(p.foreground_at(pt.x, pt.y)) << r.style;
            EXPECT_EQ(p.index_at(pt.x, pt.y), 0x00FF00u);
        }
        // The mask stores one byte per cell pixel, 1 for foreground, so counting the ones catches
        // stray or missing pixels that the sampled points do not cover.
        EXPECT_EQ(std::count(brush->mask().begin(), brush->mask().end(), BYTE{1}), r.count);
    }
    fake_device dev(o);
    // HS_DDI_MAX is the first value past the valid styles, so it checks the upper bound exactly.
    EXPECT_EQ(make_hatch_brush(HS_DDI_MAX, 0, 0, dev.target()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(BrushTest, TransparentHatchLeavesTheBackgroundUntouched) {
    fake_device::options o;
    o.format = BMF_8BPP;
    o.colours.assign(256, 0);
    for (ULONG i = 0; i < 256; ++i) {
        // A gray ramp in which index i is gray level i makes the black foreground index 0 and the
        // white background index 255.
        o.colours[i] = make_rgb(i, i, i);
    }
    fake_device dev(o);
    const object_ptr<brush_object> brush =
        make_hatch_brush(HS_CROSS, 0x000000, 0xFFFFFF, dev.target());
    RECTL all{0, 0, 40, 20};
    // 77 is neither the foreground's 0 nor the background's 255, so a background pixel that gets
    // painted after all is noticed.
    EngEraseSurface(dev.band_so(), &all, 77);
    // The low byte of a MIX applies where the brush's mask is foreground and the high byte where
    // it is background; R2_NOP there leaves the target as it is.
    const MIX transparent = (R2_NOP << 8) | R2_COPYPEN;
    POINTL origin{2, 1};
    ASSERT_TRUE(EngPaint(dev.band_so(), nullptr, &brush->bo, &origin, transparent));
    const bitmap_view band = *dev.band().view();
    for (LONG y = 0; y < 20; ++y) {
        for (LONG x = 0; x < 40; ++x) {
            // The origin moves the lines to columns 2, 10, 18 and so on, and to rows 1, 9 and 17.
            // Negative remainders, as for x = 0, do no harm because only zero is tested.
            const bool line = (x - 2) % 8 == 0 || (y - 1) % 8 == 0;
            ASSERT_EQ(band.pixel(x, y), line ? 0u : 77u) << x << "," << y;
        }
    }
}

TEST_F(BrushTest, PatternBrushTranslatesTheBitmapsColoursToTheTarget) {
    fake_device::options o;
    o.format = BMF_24BPP;
    o.colours = {};
    o.palette_mode = PAL_BGR;
    fake_device dev(o);
    const surface_handle pattern = make_bitmap(3, 2, 4, BMF_8BPP);
    const palette_handle pal = make_indexed_palette({0x000000, 0x0000FF, 0x00FF00, 0xFF0000});
    surface_object& source = *find_surface(pattern.get());
    // The palette must be attached before the brush is made, since the brush's colours are
    // translated from it at that point.
    source.set_palette(pal.get());
    const bitmap_view pixels = *source.view();
    const ULONG layout[2][3] = {{0, 1, 2}, {3, 2, 1}};
    for (LONG y = 0; y < 2; ++y) {
        for (LONG x = 0; x < 3; ++x) {
            pixels.set_pixel(x, y, layout[y][x]);
        }
    }
    const object_ptr<brush_object> brush = make_pattern_brush(source, dev.target());
    ASSERT_NE(brush, nullptr);
    // PAL_BGR: red is the third byte of the index.
    const ULONG bgr[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const brush_pattern p = brush_pattern::for_target(&brush->bo, dev.band(), nullptr);
    // 6 x 4 pixels cover the 3 x 2 bitmap twice in each direction, so tiling by a width that is
    // not a power of two is checked too.
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 6; ++x) {
            EXPECT_EQ(p.index_at(x, y), bgr[layout[y % 2][x % 3]]) << x << "," << y;
        }
    }
    std::vector<ULONG> row(7);
    // The arguments are the row, the first column and the output, whose size sets the number of
    // pixels. Starting at column -2 must wrap: index_at(-2, 3) reads column 1 of row 1, which is
    // layout value 2.
    p.fill_row(3, -2, row);
    for (LONG i = 0; i < 7; ++i) {
        EXPECT_EQ(row[static_cast<std::size_t>(i)], p.index_at(i - 2, 3));
    }
    EXPECT_EQ(make_pattern_brush(dev.target(), dev.target()), nullptr) << "a device surface";
}

TEST_F(BrushTest, GrayBrushCopyIsDrawnFromItsSolidColourAlone) {
    fake_device::options o;
    o.format = BMF_8BPP;
    o.colours.assign(256, 0);
    for (ULONG i = 0; i < 256; ++i) {
        o.colours[i] = make_rgb(i, i, i);
    }
    fake_device dev(o);
    const object_ptr<brush_object> original = make_solid_brush(0x00123456, dev.target());
    ASSERT_NE(original, nullptr);
    // Realizing the original first gives the copy below a non-null pvRbrush to carry along.
    ASSERT_NE(BRUSHOBJ_pvGetRbrush(&original->bo), nullptr);
    // A plain copy of the BRUSHOBJ is no longer embedded in an engine object, so find_brush gives
    // null and only the copied fields are left to draw from. Its pvRbrush still points to storage
    // owned by the original, which has to outlive it.
    BRUSHOBJ gray = original->bo;
    gray.iSolidColor = 200;
    EXPECT_EQ(find_brush(&gray), nullptr);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&gray), original->bo.pvRbrush);
    ASSERT_TRUE(EngPaint(dev.band_so(), nullptr, &gray, nullptr, MIX_COPYPEN));
    const std::vector<ULONG> pixels = pixels_of(dev.band());
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](ULONG v) { return v == 200; }));

    // Without a solid colour and without an engine object behind it there is nothing to draw from,
    // so the paint has to fail.
    BRUSHOBJ none{no_solid_colour, nullptr, 0};
    EXPECT_FALSE(EngPaint(dev.band_so(), nullptr, &none, nullptr, MIX_COPYPEN));
    // An 8-bit target has indexes 0 to 255, so 256 is the first value that must be refused.
    BRUSHOBJ too_big{256, nullptr, 0};
    EXPECT_FALSE(brush_pattern::for_target(&too_big, dev.band(), nullptr).valid());
    EXPECT_FALSE(brush_pattern::for_target(nullptr, dev.band(), nullptr).valid());
}

TEST_F(BrushTest, SolidBrushOnATargetOfAnotherFormatTakesTheNearestIndexThere) {
    fake_device dev(fake_device::options{});
    const object_ptr<brush_object> brush = make_solid_brush(0x00FFFFFF, dev.target());
    const surface_handle rgb = make_bitmap(4, 4, 12, BMF_24BPP);
    const brush_pattern p =
        brush_pattern::for_target(&brush->bo, *find_surface(rgb.get()), nullptr);
    ASSERT_TRUE(p.valid());
    // On its own one-bit target white is index 1. Reusing that number here would give nearly
    // black, so the index has to be found again from the brush's colour.
    EXPECT_EQ(p.solid_index(), 0x00FFFFFFu);
    const object_ptr<brush_object> hatch = make_hatch_brush(HS_CROSS, 0, 0xFFFFFF, dev.target());
    // A hatch is refused on a target of another format, unlike the solid brush above.
    EXPECT_FALSE(brush_pattern::for_target(&hatch->bo, *find_surface(rgb.get()), nullptr).valid());
}

TEST_F(BrushTest, SurfaceWithoutPaletteUsesTheFormatsAssumedColours) {
    struct row {
        ULONG format;
        ULONG rgb;
        ULONG index;
        bool exact;
    };
    // The two near-middle grays sit just either side of the tie. For 0x7F7F80 the squared distance
    // is 48642 to black and 48897 to white, so black wins; 0x80807F is the mirror case. On the
    // assumed 8-bit gray ramp, 0x000102 is at distance 2 from gray 1 and 5 from both gray 0 and
    // gray 2.
    const std::vector<row> rows = {
        {BMF_1BPP, 0x000000, 0, true},         {BMF_1BPP, 0xFFFFFF, 1, true},
        {BMF_1BPP, 0x7F7F80, 0, false},        {BMF_1BPP, 0x80807F, 1, false},
        {BMF_8BPP, 0x404040, 0x40, true},      {BMF_8BPP, 0x000102, 1, false},
        {BMF_24BPP, 0x123456, 0x123456, true},
    };
    for (const row& r : rows) {
        const surface_handle bitmap = make_bitmap(8, 2, 32, r.format);
        const object_ptr<brush_object> brush = make_solid_brush(r.rgb, *find_surface(bitmap.get()));
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->bo.iSolidColor, r.index) << std::hex << r.rgb;
        EXPECT_EQ(brush->match(), r.exact ? colour_match::exact : colour_match::nearest);
    }
}

TEST_F(BrushTest, RealizationAsksTheDriverOnceWithTheColourOrHatch) {
    fake_device dev(fake_device::options{});
    const object_ptr<brush_object> solid = make_solid_brush(0x00FF0000, dev.target());
    // Counted after the brush exists, so the one extra allocation expected below is the
    // realization alone.
    const std::size_t live = kernel::live_allocations();
    void* realized = BRUSHOBJ_pvGetRbrush(&solid->bo);
    ASSERT_NE(realized, nullptr);
    EXPECT_EQ(solid->bo.pvRbrush, realized);
    EXPECT_EQ(kernel::live_allocations(), live + 1) << "the realization is counted";
    EXPECT_EQ(script().realize_calls, 1);
    // A solid brush reaches the driver as RB_DITHERCOLOR combined with its RGB value, while the
    // hatch further down passes its plain style number.
    EXPECT_EQ(script().realize_hatch, RB_DITHERCOLOR | 0x00FF0000u);
    EXPECT_EQ(script().realize_target, &dev.target().so);
    EXPECT_FALSE(script().realize_had_pattern);
    EXPECT_FALSE(script().realize_had_mask);
    EXPECT_TRUE(script().realize_had_xlate);
    EXPECT_EQ(static_cast<ULONG*>(realized)[0], RB_DITHERCOLOR | 0x00FF0000u);
    // The second request must return the stored pointer without another call to the driver.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&solid->bo), realized);
    EXPECT_EQ(script().realize_calls, 1) << "a realization is made once";

    const object_ptr<brush_object> hatch = make_hatch_brush(HS_VERTICAL, 0, 0xFFFFFF, dev.target());
    ASSERT_NE(BRUSHOBJ_pvGetRbrush(&hatch->bo), nullptr);
    EXPECT_EQ(script().realize_hatch, HS_VERTICAL);
    ASSERT_TRUE(script().realize_had_pattern);
    EXPECT_EQ(script().realize_pattern_size.cx, 8);
    EXPECT_EQ(script().realize_pattern_size.cy, 8);
    EXPECT_EQ(script().realize_pattern_format, BMF_1BPP);
    for (std::size_t i = 0; i < 64; ++i) {
        // Foreground black (index 0) in column 0, background white elsewhere.
        EXPECT_EQ(script().realize_pattern_pixels[i], i % 8 == 0 ? 0u : 1u) << i;
    }
}

TEST_F(BrushTest, RefusedRealizationLeavesNoneAndFreesWhatTheDriverAllocated) {
    fake_device dev(fake_device::options{});
    const object_ptr<brush_object> brush = make_solid_brush(0x00336699, dev.target());
    script().refuse_realization = true;
    // The driver allocates its realization and then reports failure, so the engine has to release
    // that storage and reset pvRbrush, or the brush would keep a half-made realization.
    script().allocate_then_refuse = true;
    const std::size_t live = kernel::live_allocations();
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush->bo), nullptr);
    EXPECT_EQ(brush->bo.pvRbrush, nullptr);
    EXPECT_EQ(kernel::live_allocations(), live);
    EXPECT_EQ(script().realize_calls, 1);
}

TEST_F(BrushTest, DeviceWithoutRealizeHookGivesNoRealization) {
    fake_device::options o;
    o.hooks_realize = false;
    fake_device dev(o);
    const object_ptr<brush_object> brush = make_solid_brush(0x00336699, dev.target());
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush->bo), nullptr);
    const surface_handle plain = make_bitmap(8, 8, 4, BMF_1BPP);
    // This brush is made for a bitmap that belongs to no device, so there is no driver to ask for
    // a realization.
    const object_ptr<brush_object> unattached = make_solid_brush(0, *find_surface(plain.get()));
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&unattached->bo), nullptr);
}

TEST_F(BrushTest, AllocRbrushGivesZeroedStorageOwnedByTheBrush) {
    fake_device dev(fake_device::options{});
    const std::size_t live = kernel::live_allocations();
    {
        const object_ptr<brush_object> brush = make_solid_brush(0x00FF00FF, dev.target());
        const std::size_t with_brush = kernel::live_allocations();
        auto* first = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(&brush->bo, 24));
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(std::all_of(first, first + 24, [](BYTE b) { return b == 0; }));
        EXPECT_EQ(brush->bo.pvRbrush, first);
        // The second allocation replaces the first and frees it, so first must not be used after
        // this line.
        void* second = BRUSHOBJ_pvAllocRbrush(&brush->bo, 8);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(brush->bo.pvRbrush, second);
        EXPECT_EQ(kernel::live_allocations(), with_brush + 1) << "one realization at a time";
    }
    // Leaving the block destroys the brush, and its realization has to go with it to bring the
    // count back to the start.
    EXPECT_EQ(kernel::live_allocations(), live);

    // A BRUSHOBJ outside any engine object has no owner for the storage, so the allocation is
    // refused.
    BRUSHOBJ foreign{0, nullptr, 0};
    // Clearing the last error first keeps an older code from satisfying the check that follows.
    SetLastError(0);
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&foreign, 12), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(nullptr, 12), nullptr);
    SetLastError(0);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    const object_ptr<brush_object> brush = make_solid_brush(0x00FF00FF, dev.target());
    // Set after the brush is made, so the fault hits the allocation of the realization and none of
    // the brush's own.
    kernel::fail_nth_allocation(1);
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&brush->bo, 12), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(brush->bo.pvRbrush, nullptr);
}

TEST_F(BrushTest, EveryAllocationOfEachBrushCanFailCleanly) {
    fake_device dev(fake_device::options{});
    script().rows = sample_rows();
    const surface_handle pattern = make_bitmap(5, 3, 4, BMF_1BPP);
    // The makers cover the dithered, exact, hatched and bitmap routes, which allocate differently.
    const std::vector<std::function<object_ptr<brush_object>()>> makers = {
        [&] { return make_solid_brush(0x00808080, dev.target()); },
        [&] { return make_solid_brush(0x00FFFFFF, dev.target()); },
        [&] { return make_hatch_brush(HS_DIAGCROSS, 0, 0xFFFFFF, dev.target()); },
        [&] { return make_pattern_brush(*find_surface(pattern.get()), dev.target()); },
    };
    for (std::size_t m = 0; m < makers.size(); ++m) {
        bool made = false;
        // The fault moves one allocation further each round until the maker gets through. A maker
        // with k allocations fails for n = 1 to k and succeeds at n = k + 1, so the limit leaves
        // room for 18.
        for (std::uint64_t n = 1; n < 20 && !made; ++n) {
            const std::size_t live = kernel::live_allocations();
            kernel::fail_nth_allocation(n);
            object_ptr<brush_object> brush = makers[m]();
            // In the round that succeeds the fault has not fired yet; left in place, it would
            // strike some later allocation outside the maker.
            kernel::clear_allocation_faults();
            if (brush) {
                made = true;
                // Success with n = 1 would mean that the maker allocated nothing and no failure
                // was tested.
                EXPECT_GT(n, 1u);
            } else {
                EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
                EXPECT_EQ(kernel::live_allocations(), live) << "maker " << m << " fault " << n;
            }
        }
        EXPECT_TRUE(made) << "maker " << m;
    }
}

TEST_F(BrushTest, UnknownTargetFormatIsRefused) {
    fake_device::options o;
    // 4 bits per pixel is not among the formats the brush code handles, so even black, which needs
    // no dithering, must be refused.
    o.format = BMF_4BPP;
    fake_device dev(o);
    SetLastError(0);
    EXPECT_EQ(make_solid_brush(0, dev.target()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
} // namespace kt739::engine::test
