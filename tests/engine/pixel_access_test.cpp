// Pixel access: the byte layout of each format, span fills against single-pixel writes, the
// checked rectangle type and the records a view refuses.
#include <random>
#include <vector>

#include "engine_test_support.h"

namespace kt739::engine::test {
namespace {

// A case compares the entire eight-byte row after one write, so a write that spills into a
// neighbouring byte fails just as a misplaced one does.
struct layout_case {
    const char* name;
    pixel_format format;
    LONG x;
    ULONG index;
    std::vector<BYTE> row; // a zeroed row of 8 bytes after the write
};

TEST(PixelAccessTest, EachFormatStoresThePixelWhereItBelongs) {
    using enum pixel_format;
    // At 1bpp, x selects byte x / 8 and mask 0x80 >> (x % 8): x = 9 gives byte 1 and mask 0x40.
    // Index 0xFE has bit 0 clear, so it leaves the row zero. At 24bpp pixel 1 starts at byte 3,
    // with the lowest byte of the index first.
    const layout_case cases[] = {
        {"1bpp first pixel is the top bit", bpp1, 0, 1, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {"1bpp ninth pixel", bpp1, 9, 1, {0, 0x40, 0, 0, 0, 0, 0, 0}},
        {"1bpp keeps only bit 0", bpp1, 7, 0xFE, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"8bpp one byte", bpp8, 3, 0x1AB, {0, 0, 0, 0xAB, 0, 0, 0, 0}},
        {"24bpp little-endian", bpp24, 1, 0x00332211, {0, 0, 0, 0x11, 0x22, 0x33, 0, 0}},
        {"32bpp little-endian", bpp32, 1, 0x44332211, {0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> row(8, 0);
        write_index(row.data(), c.x, c.format, c.index);
        EXPECT_EQ(row, c.row);
        // Reading gives back only the bits the format can hold: 0x1AB written at 8bpp reads as
        // 0xAB.
        EXPECT_EQ(read_index(row.data(), c.x, c.format), c.index & index_mask(c.format));
    }
}

TEST(PixelAccessTest, WritingAOneBitPixelLeavesItsNeighbours) {
    std::vector<BYTE> row = {0xFF, 0x00};
    // Pixel 2 is mask 0x20, so clearing it turns 0xFF into 0xDF. Pixel 13 is mask 0x80 >> 5 = 0x04
    // of the second byte. Starting from ones and then from zeros shows both clearing and setting.
    write_index(row.data(), 2, pixel_format::bpp1, 0);
    write_index(row.data(), 13, pixel_format::bpp1, 1);
    EXPECT_EQ(row, (std::vector<BYTE>{0xDF, 0x04}));
}

// Span fills are the fast path of erasing and solid fills; they must equal pixel-by-pixel
// writes for every format, start and end.
TEST(PixelAccessTest, SpanFillsMatchPixelWrites) {
    std::mt19937 random(5);
    for (pixel_format format :
         {pixel_format::bpp1, pixel_format::bpp8, pixel_format::bpp24, pixel_format::bpp32}) {
        for (int round = 0; round < 300; ++round) {
            const LONG x0 = static_cast<LONG>(random() % 40);
            // The end is exclusive and at least one past the start. It reaches 79 at most (39 + 1
            // + 39), inside the 81-pixel row allocated below, so a fill that runs slightly long
            // changes bytes that are compared.
            const LONG x1 = x0 + 1 + static_cast<LONG>(random() % 40);
            const ULONG index = static_cast<ULONG>(random());
            std::vector<BYTE> fast(static_cast<std::size_t>(min_row_bytes(format, 81)));
            // Random old contents expose bits changed outside the span, which a zeroed row could
            // hide when the index is zero.
            for (BYTE& b : fast) {
                b = static_cast<BYTE>(random());
            }
            std::vector<BYTE> plain = fast;
            fill_span(fast.data(), x0, x1, format, index);
            for (LONG x = x0; x < x1; ++x) {
                write_index(plain.data(), x, format, index);
            }
            ASSERT_EQ(fast, plain)
                << "format " << static_cast<int>(format) << " span " << x0 << ".." << x1;
        }
    }
}

TEST(PixelAccessTest, SurfaceRectIsOnlyWhatLiesInside) {
    // Right and bottom are exclusive, so on a surface 10 wide a rectangle starting at x = 10 holds
    // nothing. The overhanging case is cut on three sides: left -3 to 0, right 30 to 10, bottom 9
    // to 5.
    const SIZEL size{10, 5};
    const struct {
        const char* name;
        RECTL r;
        std::optional<RECTL> inside;
    } cases[] = {
        {"inside", {1, 1, 4, 4}, RECTL{1, 1, 4, 4}},
        {"whole", {0, 0, 10, 5}, RECTL{0, 0, 10, 5}},
        {"overhanging", {-3, 2, 30, 9}, RECTL{0, 2, 10, 5}},
        {"right of it", {10, 0, 12, 5}, std::nullopt},
        {"below it", {0, 5, 10, 6}, std::nullopt},
        {"inverted", {4, 4, 1, 1}, std::nullopt},
        {"empty", {2, 2, 2, 3}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<surface_rect> got = surface_rect::clip(c.r, size);
        // This must stop the test on a mismatch, because the checks below dereference the expected
        // rectangle whenever the clip gave one.
        ASSERT_EQ(got.has_value(), c.inside.has_value());
        if (got) {
            EXPECT_EQ(got->rectl(), *c.inside);
            EXPECT_EQ(got->width(), c.inside->right - c.inside->left);
            EXPECT_EQ(got->height(), c.inside->bottom - c.inside->top);
        }
    }
}

TEST(PixelAccessTest, ViewRefusesRecordsItCannotAddress) {
    BYTE bits[64] = {};
    auto record = [&](ULONG format, LONG cx, LONG cy, LONG delta, void* scan0) {
        SURFOBJ so{};
        so.iBitmapFormat = format;
        so.sizlBitmap = SIZEL{cx, cy};
        so.lDelta = delta;
        so.pvScan0 = scan0;
        return so;
    };
    EXPECT_TRUE(bitmap_view::of(record(BMF_8BPP, 4, 2, 4, bits)));
    // With a negative delta the scan pointer names the first row and later rows lie below it in
    // memory: row 0 is at bits + 4 and row 1 at bits.
    EXPECT_TRUE(bitmap_view::of(record(BMF_8BPP, 4, 2, -4, bits + 4)));
    EXPECT_FALSE(bitmap_view::of(record(BMF_8BPP, 4, 2, 4, nullptr)));
    EXPECT_FALSE(bitmap_view::of(record(BMF_4BPP, 4, 2, 4, bits)));
    // Four 8bpp pixels need 4 bytes and four 24bpp pixels need 12, so strides of 3 and -11 are too
    // short. The sign of the stride does not excuse its size.
    EXPECT_FALSE(bitmap_view::of(record(BMF_8BPP, 4, 2, 3, bits)));
    EXPECT_FALSE(bitmap_view::of(record(BMF_24BPP, 4, 2, -11, bits)));
    EXPECT_FALSE(bitmap_view::of(record(BMF_8BPP, 0, 2, 4, bits)));
    EXPECT_FALSE(bitmap_view::of(record(BMF_8BPP, 4, 0, 4, bits)));
}

TEST(PixelAccessTest, FillRefusesARectangleClippedForALargerSurface) {
    std::vector<BYTE> bits(4, 0);
    SURFOBJ so{};
    so.iBitmapFormat = BMF_8BPP;
    so.sizlBitmap = SIZEL{4, 1};
    so.lDelta = 4;
    so.pvScan0 = bits.data();
    const std::optional<bitmap_view> view = bitmap_view::of(so);
    ASSERT_TRUE(view);
    // This rectangle is valid for a surface 8 wide, while the view has 4 pixels backed by a 4-byte
    // vector. Filling it as it stands would write past the vector's end.
    const std::optional<surface_rect> wide = surface_rect::clip(RECTL{0, 0, 8, 1}, SIZEL{8, 1});
    ASSERT_TRUE(wide);
    view->fill(*wide, 9);
    // The fill is dropped whole: even the four pixels that would fit stay zero.
    EXPECT_EQ(bits, (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST(PixelAccessTest, FormatsAndRowSizes) {
    EXPECT_EQ(pixel_format_of(BMF_1BPP), pixel_format::bpp1);
    EXPECT_EQ(pixel_format_of(BMF_32BPP), pixel_format::bpp32);
    EXPECT_EQ(pixel_format_of(BMF_16BPP), std::nullopt);
    EXPECT_EQ(bmf_of(pixel_format::bpp24), BMF_24BPP);
    // Partial bytes round up, so 9 one-bit pixels take 2 bytes. There is no padding to four bytes:
    // 648 one-bit pixels give 81, not 84.
    EXPECT_EQ(min_row_bytes(pixel_format::bpp1, 9), 2u);
    EXPECT_EQ(min_row_bytes(pixel_format::bpp1, 648), 81u);
    EXPECT_EQ(min_row_bytes(pixel_format::bpp24, 648), 1944u);
    EXPECT_EQ(min_row_bytes(pixel_format::bpp32, 3), 12u);
}

} // namespace
} // namespace kt739::engine::test
