// Dither patterns, the colour-dithering answer and brush realization.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "color/dithering.h"
#include "color/gray_level.h"
#include "device/device_fixture.h"
#include "settings/settings_tables.h"

namespace {

using kt739::test::enabled_device;
using kt739::test::settings_with;
using Pattern = std::array<BYTE, DITHER_PATTERN_BYTES>;

// The buffer starts as 0x5A so that a byte the builder fails to write differs from the black 0x00
// and white 0xFF the tests expect. A pattern is 16 rows of two bytes, one bit a pixel.
Pattern build(ULONG gray, const BYTE* bytes, LONG kind) {
    Pattern p;
    p.fill(0x5A);
    BuildDitherPattern(p.data(), gray, bytes, kind);
    return p;
}

Pattern filled(BYTE value) {
    Pattern p;
    p.fill(value);
    return p;
}

// Red is the low byte. The single colours give 79, 143 and 31, which add up to 253, while white
// gives 255: the weighted parts must be summed before the fraction is dropped, not cut one by one.
TEST(GrayLevel, WeighsTheThreeBytes) {
    EXPECT_EQ(GrayOfColor(0x00FFFFFF), 255u);
    EXPECT_EQ(GrayOfColor(0x00000000), 0u);
    EXPECT_EQ(GrayOfColor(0x000000FF), 79u);
    EXPECT_EQ(GrayOfColor(0x0000FF00), 143u);
    EXPECT_EQ(GrayOfColor(0x00FF0000), 31u);
    EXPECT_EQ(GrayOfColor(0xFF808080), 128u); // the top byte is not a colour
}

TEST(BuildDitherPattern, ThresholdByteKind) {
    const BYTE threshold = 128;
    EXPECT_EQ(build(127, &threshold, 1), filled(0x00));
    // A gray equal to the threshold is already white.
    EXPECT_EQ(build(128, &threshold, 1), filled(0xFF));
}

TEST(BuildDitherPattern, MatrixKindsAreBlackAtZeroAndWhiteAtFull) {
    for (DWORD entry : {2u, 3u}) {
        const BYTE* m = GetFirstHalftonePattern(entry).Bytes;
        EXPECT_EQ(build(0, m, 3), filled(0x00));
        EXPECT_EQ(build(255, m, 3), filled(0xFF));
    }
}

TEST(BuildDitherPattern, MatrixKindTilesEightByEightRows) {
    const BYTE* m2 = GetFirstHalftonePattern(2).Bytes;
    Pattern p = build(100, m2, 3);
    // Row 0 of M2 is 104 88 96 120 148 164 156 132: white only where 100 >= the cell.
    EXPECT_EQ(p[0], 0x60);
    EXPECT_EQ(p[1], 0x60);
    EXPECT_EQ(p[16], p[0]); // row 8 repeats row 0
    // Row 2 is 40 1 8 80 212 252 244 172.
    EXPECT_EQ(p[4], 0xF0);
}

TEST(BuildDitherPattern, PatternBlockKinds) {
    const BYTE* p4 = GetFirstHalftonePattern(4).Bytes;
    EXPECT_EQ(build(255, p4, 2), filled(0xFF)); // although the last pattern is not white
    // Each block of eight bytes serves eight grays. 7 is the last gray of block 0, and 255 / 8 =
    // 31 selects the block at byte 31 * 8 = 248.
    Pattern dark = build(7, p4, 2);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(dark[2 * r], p4[r % 8]);
        EXPECT_EQ(dark[2 * r + 1], p4[r % 8]);
    }
    Pattern light = build(255, p4, 10); // kind 10 has no white shortcut: pattern 31
    EXPECT_EQ(light[0], p4[248]);
    EXPECT_EQ(light[14], p4[255]);
}

TEST(BuildDitherPattern, SixteenBySixteenMatrixAndUnknownKinds) {
    BYTE matrix[256];
    for (int i = 0; i < 256; ++i) {
        matrix[i] = BYTE(i % 16 == 0 ? 200 : 1); // column 0 of every row needs a light gray
    }
    Pattern p = build(100, matrix, 4);
    for (int r = 0; r < 16; ++r) {
        // Gray 100 is below the 200 in column 0 and above the 1 elsewhere, so only the first pixel
        // of the row is black: 0111 1111, then 0xFF.
        EXPECT_EQ(p[2 * r], 0x7F);
        EXPECT_EQ(p[2 * r + 1], 0xFF);
    }
    // Gray 200 reaches every cell of this matrix, so a black result shows that an unknown kind
    // does not read it at all.
    EXPECT_EQ(build(200, matrix, 0), filled(0x00));
    EXPECT_EQ(build(200, matrix, 7), filled(0x00));
}

TEST(DrvDitherColor, OneBitSurfaceRepeatsEachPatternRowTwice) {
    DRVDEVMODE s = settings_with(0, 1);
    s.Private.PatternIndexA = 2;
    enabled_device device(s);
    ASSERT_NE(device.pdev(), nullptr);
    ULONG pul[16];
    Pattern expected = build(GrayOfColor(0x00606060), GetFirstHalftonePattern(2).Bytes, 3);
    // Before the work area exists the pattern is built on the spot; afterwards it is looked up.
    for (bool surface : {false, true}) {
        if (surface) {
            ASSERT_NE(device.enable_surface(), nullptr);
        }
        // Cleared on each pass, so the answer with the work area cannot pass on words left from
        // the one without it.
        std::memset(pul, 0, sizeof(pul));
        ASSERT_EQ(DrvDitherColor(device.dhpdev(), 0, 0x00606060, pul), DCR_DRIVER);
        for (int k = 0; k < 16; ++k) {
            // The first pattern byte goes into the low byte of the word, which puts it first in
            // memory. Bytes 0x60 0x60 give 0x6060 and, repeated across 32 pixels, 0x60606060.
            ULONG word = expected[2 * k] | ULONG(expected[2 * k + 1]) << 8;
            EXPECT_EQ(pul[k], word | word << 16) << k;
        }
    }
}

TEST(DrvDitherColor, AnswersByModeAndPatternSource) {
    struct Case {
        DWORD color_mode;
        DWORD pattern_source;
        ULONG rgb;
        ULONG answer;
        ULONG index;
    };
    // With pattern source 1 an eight-bit instance answers with the gray itself as the index, and a
    // colour one answers solid. Source 2 leaves the colour to the engine in each mode tried. An
    // index of 0 stands for an array left as it was.
    const Case cases[] = {{1, 1, 0x00808080, DCR_DRIVER, 128}, {1, 1, 0x000000FF, DCR_DRIVER, 79},
                          {3, 1, 0x00808080, DCR_SOLID, 0},    {0, 2, 0x00808080, DCR_HALFTONE, 0},
                          {1, 2, 0x00808080, DCR_HALFTONE, 0}, {3, 2, 0x00808080, DCR_HALFTONE, 0}};
    for (const Case& c : cases) {
        DRVDEVMODE s = settings_with(c.color_mode, 1);
        s.Private.PatternSource = c.pattern_source;
        enabled_device device(s);
        ULONG pul[16] = {};
        EXPECT_EQ(DrvDitherColor(device.dhpdev(), 0, c.rgb, pul), c.answer);
        EXPECT_EQ(pul[0], c.index);
    }
}

TEST(DrvDitherColor, InvalidInstanceAnswersSolidWithAnError) {
    PDEV bogus{};
    ULONG pul[16] = {};
    SetLastError(0);
    EXPECT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(&bogus), 0, 0, pul), DCR_SOLID);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Reset so that the null instance has to set the error itself.
    SetLastError(0);
    EXPECT_EQ(DrvDitherColor(nullptr, 0, 0, pul), DCR_SOLID);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
