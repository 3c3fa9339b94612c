// EngEraseSurface at each depth: the index written, clipping to the surface, and rectangles
// that erase nothing.
#include <vector>

#include "engine_test_support.h"

namespace kt739::engine::test {
namespace {

using EraseTest = EngineTest;

struct erase_case {
    const char* name;
    ULONG format;
    LONG cx;
    LONG cy;
    // Bytes from one scan line to the next, padding included. The expected list must hold exactly
    // stride * cy bytes, because vectors of different length compare unequal.
    LONG stride;
    FLONG fl;
    BYTE fill; // every byte before the erase
    RECTL rect;
    // The index may be wider than a pixel and is cut to the depth: 0x1234 writes 0x34 at 8 bits,
    // and 0xFFFFFFFE writes 0 at 1 bit, since only bit 0 counts.
    ULONG colour;
    std::vector<BYTE> expected; // the bits in memory order afterwards
};

// clang-format off
const erase_case erase_cases[] = {
    {"1bpp span over two bytes", BMF_1BPP, 20, 3, 4, BMF_TOPDOWN, 0x00, {3, 1, 13, 2}, 1,
     {0, 0, 0, 0,
      0x1F, 0xF8, 0, 0,
      0, 0, 0, 0}},
    {"1bpp span inside one byte", BMF_1BPP, 8, 1, 1, BMF_TOPDOWN, 0x00, {3, 0, 6, 1}, 1,
     {0x1C}},
    {"1bpp uses only the index bit", BMF_1BPP, 16, 1, 2, BMF_TOPDOWN, 0xFF, {0, 0, 12, 1},
     0xFFFFFFFE,
     {0x00, 0x0F}},
    {"8bpp low byte of the index", BMF_8BPP, 6, 2, 8, BMF_TOPDOWN, 0x00, {1, 0, 4, 2}, 0x1234,
     {0, 0x34, 0x34, 0x34, 0, 0, 0, 0,
      0, 0x34, 0x34, 0x34, 0, 0, 0, 0}},
    {"24bpp low three bytes little-endian", BMF_24BPP, 4, 2, 12, BMF_TOPDOWN, 0x00,
     {1, 1, 3, 2}, 0xAABBCCDD,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0xDD, 0xCC, 0xBB, 0xDD, 0xCC, 0xBB, 0, 0, 0}},
    {"24bpp white as the band erase passes it", BMF_24BPP, 2, 1, 8, BMF_TOPDOWN, 0x00,
     {0, 0, 2, 1}, 0xFFFFFFFF,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
    {"32bpp four bytes little-endian", BMF_32BPP, 2, 1, 8, BMF_TOPDOWN, 0x00, {0, 0, 2, 1},
     0x11223344,
     {0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11}},
    {"clipped to the surface on every side", BMF_8BPP, 3, 2, 4, BMF_TOPDOWN, 0x00,
     {-5, -5, 2, 100}, 7,
     {7, 7, 0, 0,
      7, 7, 0, 0}},
    {"wider than the surface: padding bytes stay", BMF_8BPP, 3, 1, 4, BMF_TOPDOWN, 0x00,
     {0, 0, 4, 1}, 9,
     {9, 9, 9, 0}},
    {"outside on the right", BMF_8BPP, 3, 1, 4, BMF_TOPDOWN, 0x55, {3, 0, 10, 1}, 7,
     {0x55, 0x55, 0x55, 0x55}},
    {"outside above", BMF_8BPP, 3, 1, 4, BMF_TOPDOWN, 0x55, {0, -3, 3, 0}, 7,
     {0x55, 0x55, 0x55, 0x55}},
    {"inverted", BMF_8BPP, 3, 1, 4, BMF_TOPDOWN, 0x55, {3, 1, 0, 0}, 7,
     {0x55, 0x55, 0x55, 0x55}},
    {"empty", BMF_8BPP, 3, 1, 4, BMF_TOPDOWN, 0x55, {1, 0, 1, 1}, 7,
     {0x55, 0x55, 0x55, 0x55}},
    {"bottom-up scan line 0 is the last in memory", BMF_8BPP, 2, 3, 2, 0, 0x00, {0, 0, 2, 1}, 7,
     {0, 0,
      0, 0,
      7, 7}},
    {"bottom-up 1bpp", BMF_1BPP, 8, 2, 1, 0, 0x00, {0, 1, 4, 2}, 1,
     {0xF0,
      0x00}},
    {"whole rows end to end, top-down", BMF_24BPP, 2, 3, 6, BMF_TOPDOWN, 0x00, {0, 1, 2, 3},
     0xFFFFFF,
     {0, 0, 0, 0, 0, 0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"whole rows end to end, bottom-up", BMF_8BPP, 3, 3, 3, 0, 0x00, {0, 1, 3, 3}, 7,
     {7, 7, 7,
      7, 7, 7,
      0, 0, 0}},
    {"whole rows with padding keep it", BMF_24BPP, 2, 2, 8, BMF_TOPDOWN, 0x00, {0, 0, 2, 2},
     0xFFFFFFFF,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
    {"whole 1bpp rows keep the bits past the width", BMF_1BPP, 12, 2, 2, BMF_TOPDOWN, 0x00,
     {0, 0, 12, 2}, 1,
     {0xFF, 0xF0,
      0xFF, 0xF0}},
    {"whole rows of an index whose bytes differ", BMF_24BPP, 2, 2, 6, BMF_TOPDOWN, 0x00,
     {0, 0, 2, 2}, 0x112233,
     {0x33, 0x22, 0x11, 0x33, 0x22, 0x11,
      0x33, 0x22, 0x11, 0x33, 0x22, 0x11}},
};
// clang-format on

TEST_F(EraseTest, FillsTheClippedRectangleWithTheIndex) {
    for (const erase_case& c : erase_cases) {
        SCOPED_TRACE(c.name);
        // The bitmap draws straight into this vector. It is declared before the handle so that it
        // is destroyed after it, and it must not be resized while the surface exists.
        std::vector<BYTE> bits(static_cast<std::size_t>(c.stride * c.cy), c.fill);
        surface_handle bitmap = make_bitmap(c.cx, c.cy, c.stride, c.format, c.fl, bits.data());
        ASSERT_NE(bitmap, nullptr);
        SURFOBJ* so = EngLockSurface(bitmap.get());
        // The table is const, so the call gets the address of a local copy of the rectangle.
        RECTL rect = c.rect;
        // Success is expected in every row, including those whose rectangle is empty, inverted or
        // outside the surface: erasing nothing is not a failure.
        EXPECT_TRUE(EngEraseSurface(so, &rect, c.colour));
        EXPECT_EQ(bits, c.expected);
        EngUnlockSurface(so);
    }
}

// No bits are passed here, so the engine provides the memory and the test reaches it through
// pvBits. A row is 672 / 8 = 84 bytes, equal to the stride, so there is no padding and each of the
// cjBits bytes must become 0xFF.
TEST_F(EraseTest, ErasesAnEngineBitmapWhole) {
    // The band bitmap of the default card at one bit: 672 x 1027, stride 84, white is index 1.
    surface_handle bitmap = make_bitmap(672, 1027, 84, BMF_1BPP);
    ASSERT_NE(bitmap, nullptr);
    SURFOBJ* so = EngLockSurface(bitmap.get());
    RECTL all{0, 0, 672, 1027};
    ASSERT_TRUE(EngEraseSurface(so, &all, 1));
    const auto* bytes = static_cast<const BYTE*>(so->pvBits);
    for (ULONG i = 0; i < so->cjBits; ++i) {
        // An assertion that ends the test at the first wrong byte, rather than one failure for
        // each of some 86,000 bytes.
        ASSERT_EQ(bytes[i], 0xFF) << "byte " << i;
    }
    EngUnlockSurface(so);
}

// Three records are refused with an error code: a device surface, a copied record and null. A null
// rectangle on a good surface is refused too, and there only the return value is checked.
TEST_F(EraseTest, RefusesWhatItCannotErase) {
    surface_handle device_surface(EngCreateDeviceSurface(nullptr, SIZEL{8, 8}, BMF_8BPP));
    surface_handle bitmap = make_bitmap(8, 8, 8, BMF_8BPP);
    RECTL rect{0, 0, 8, 8};

    SURFOBJ* device_so = EngLockSurface(device_surface.get());
    SURFOBJ* bitmap_so = EngLockSurface(bitmap.get());
    SURFOBJ made_up = *bitmap_so; // describes real bits, but the engine did not lend it

    SURFOBJ* refused[] = {device_so, &made_up, nullptr};
    for (SURFOBJ* so : refused) {
        // Reset in each round, so that the code left by the previous refusal cannot satisfy the
        // check.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(EngEraseSurface(so, &rect, 1));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_FALSE(EngEraseSurface(bitmap_so, nullptr, 1));
    // The copied record points at this bitmap's bits, so an erase wrongly accepted through it
    // would show here as 1.
    EXPECT_EQ(view_of_surface(bitmap_so)->pixel(0, 0), 0u);
    EngUnlockSurface(bitmap_so);
    EngUnlockSurface(device_so);
}

TEST_F(EraseTest, ErasingChangesTheSurfaceUniqueness) {
    surface_handle bitmap = make_bitmap(8, 8, 8, BMF_8BPP);
    SURFOBJ* so = EngLockSurface(bitmap.get());
    // Saved by value, because the erase changes the same record the test goes on reading. One
    // erased pixel is enough to require a new number.
    const ULONG before = so->iUniq;
    RECTL rect{0, 0, 1, 1};
    ASSERT_TRUE(EngEraseSurface(so, &rect, 1));
    EXPECT_NE(so->iUniq, before);
    EngUnlockSurface(so);
}

} // namespace
} // namespace kt739::engine::test
