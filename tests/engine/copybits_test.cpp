// EngCopyBits: every pair of formats with and without colour translation against the slow
// reference, a source on the target itself shifted in every direction, 32-bit sources, sources
// smaller than the rectangle, and the failures.
#include <random>
#include <vector>

#include "blit_test_support.h"
#include "engine/blit/bitblt.h"

namespace kt739::engine::test {
namespace {

using CopyBitsTest = EngineTest;

// 32 bits per pixel appears only among the source formats, so the pair test runs 3 x 4 = 12 pairs.
// The overlap test draws its one surface from the target list and so runs at 1, 8 and 24 bits.
constexpr ULONG target_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP};
constexpr ULONG source_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};

// Left and top are drawn first because they are the lower bounds for right and bottom, which keeps
// the rectangle from being inverted. It can still reach up to five columns and three rows past the
// surface, so the copy has to clip it.
RECTL random_rect(std::mt19937& rng, LONG cx, LONG cy) {
    RECTL r;
    r.left = random_in(rng, -5, cx);
    r.top = random_in(rng, -3, cy);
    r.right = random_in(rng, r.left, cx + 5);
    r.bottom = random_in(rng, r.top, cy + 3);
    return r;
}

// The caller gets the same area twice: as a clip object for the engine, and through shape as a
// region the reference can ask about single pixels. Pieces may overlap one another or lie partly
// or wholly off the surface.
object_ptr<clip_object> random_clip(std::mt19937& rng, LONG cx, LONG cy, region& shape) {
    std::vector<RECTL> pieces;
    // The number of pieces is drawn once, in the initializer, and then counted down.
    for (int k = random_in(rng, 1, 5); k > 0; --k) {
        const LONG l = random_in(rng, -3, cx);
        const LONG t = random_in(rng, -3, cy);
        pieces.push_back({l, t, l + random_in(rng, 1, 20), t + random_in(rng, 1, 6)});
    }
    shape = region::from_rects(pieces);
    return make_clip(shape);
}

TEST_F(CopyBitsTest, EveryPairOfFormatsMatchesTheReference) {
    std::mt19937 rng(31);
    for (ULONG to : target_formats) {
        for (ULONG from : source_formats) {
            // The low two bits of round choose the variant: 0 is plain, 1 translated, 2 clipped, 3
            // both. Sixteen rounds therefore give each variant four random cases per pair of
            // formats.
            for (int round = 0; round < 16; ++round) {
                test_bitmap target(to, random_in(rng, 1, 60), random_in(rng, 1, 8), rng() % 2 == 0);
                test_bitmap source(from, random_in(rng, 1, 60), random_in(rng, 1, 8),
                                   rng() % 2 == 0);
                target.randomize(rng);
                source.randomize(rng);
                const bool translated = round % 2 == 1;
                // Both palettes are made even in rounds that do not translate. They are declared
                // before xlate, so they are destroyed after it.
                const palette_handle from_palette = palette_for(from, true, rng);
                const palette_handle to_palette = palette_for(to, false, rng);
                const object_ptr<xlate_object> xlate =
                    translated ? make_xlate(from_palette.get(), to_palette.get()) : nullptr;
                region shape;
                const object_ptr<clip_object> clip =
                    random_clip(rng, target.width(), target.height(), shape);
                const bool clipped = round % 4 >= 2;
                RECTL rect = random_rect(rng, target.width(), target.height());
                // The origin may be negative or beyond the source, for instance x = 40 with a
                // source one pixel wide, so some or all of the rectangle can have no source pixel.
                POINTL origin{random_in(rng, -4, 40), random_in(rng, -3, 6)};

                // Both snapshots are taken before the copy. The reference keeps only a pointer to
                // source_before, so that raster has to live until apply has run.
                const raster before = target.snapshot();
                const raster source_before = source.snapshot();
                reference_blit ref;
                ref.rect = rect;
                ref.source = &source_before;
                ref.source_origin = origin;
                if (xlate) {
                    XLATEOBJ* xo = &xlate->xo;
                    // The expected colour comes from the engine's own single-index lookup. This
                    // test therefore checks that the copy agrees with XLATEOBJ_iXlate, not that
                    // the translation itself picks the right colours.
                    ref.translate = [xo](ULONG index) { return XLATEOBJ_iXlate(xo, index); };
                }
                if (clipped) {
                    ref.visible = [&shape](LONG x, LONG y) { return shape.contains(x, y); };
                }
                ASSERT_TRUE(EngCopyBits(target.so(), source.so(), clipped ? &clip->co : nullptr,
                                        xlate ? &xlate->xo : nullptr, &rect, &origin));
                // The reference starts from the target's old pixels, so the comparison also covers
                // what must not change: pixels outside the rectangle, outside the clip or without
                // a source pixel.
                EXPECT_TRUE(same_bits(target.snapshot(), ref.apply(before)))
                    << "target bpp " << bits_of(to) << ", source bpp " << bits_of(from)
                    << (translated ? ", translated" : "") << (clipped ? ", clipped" : "");
            }
        }
    }
}

TEST_F(CopyBitsTest, OverlappingCopiesOnOneSurfaceEqualCopiesFromASnapshot) {
    std::mt19937 rng(33);
    for (ULONG format : target_formats) {
        // The sign of dy decides which row order is correct. With dy = 1 each row is read from the
        // one above it, so a copy working from the top down would read rows it had already
        // overwritten; dy = -1 is the mirror case, and dy = 0 leaves the same problem within a
        // row.
        for (LONG dy : {-6, -1, 0, 1, 6}) {
            // At 1 bit per pixel a shift of 8 is exactly one byte, 3 stays below a byte, and 17 is
            // two bytes and one bit, so both aligned and unaligned moves occur in each direction.
            for (LONG dx : {-17, -8, -3, 0, 3, 8, 17}) {
                for (bool clipped : {false, true}) {
                    test_bitmap bitmap(format, 45, 14, rng() % 2 == 0);
                    bitmap.randomize(rng);
                    region shape;
                    const object_ptr<clip_object> clip = random_clip(rng, 45, 14, shape);
                    // The rectangle is at least 30 - 10 = 20 columns wide, more than the largest
                    // horizontal shift of 17, so source and target columns overlap for each dx.
                    RECTL rect{random_in(rng, 0, 10), random_in(rng, 0, 3), random_in(rng, 30, 45),
                               random_in(rng, 9, 14)};
                    // Subtracting the shift makes the picture move by (dx, dy). With rect.left = 5
                    // and dx = 8 the source starts at x = -3, so the first three columns of the
                    // rectangle have no source pixel.
                    POINTL from{rect.left - dx, rect.top - dy};
                    const raster before = bitmap.snapshot();
                    reference_blit ref;
                    ref.rect = rect;
                    // One snapshot serves as both the reference's source and its starting target,
                    // which gives the result of reading all source pixels before writing the
                    // first.
                    ref.source = &before;
                    ref.source_origin = from;
                    if (clipped) {
                        ref.visible = [&shape](LONG x, LONG y) { return shape.contains(x, y); };
                    }
                    ASSERT_TRUE(EngCopyBits(bitmap.so(), bitmap.so(), clipped ? &clip->co : nullptr,
                                            nullptr, &rect, &from));
                    EXPECT_TRUE(same_bits(bitmap.snapshot(), ref.apply(before)))
                        << "bpp " << bits_of(format) << ", shift (" << dx << ", " << dy << ")"
                        << (clipped ? ", clipped" : "");
                }
            }
        }
    }
}

// A 32-bit pixel in memory blue, green, red, alpha.
TEST_F(CopyBitsTest, ThirtyTwoBitSourcesLoseTheirFourthByte) {
    struct wide_case {
        const char* name;
        ULONG source_mode; // 0: no translation
        ULONG target_format;
        ULONG target_mode;
        // The length also sets how many bytes are compared, so it must not exceed the bytes in the
        // target's row.
        std::vector<BYTE> expected; // the target's first pixel bytes
    };
    const wide_case cases[] = {
        {"kept indices drop the top byte", 0, BMF_24BPP, 0, {0x10, 0x20, 0x30}},
        {"blue-green-red bitfields to red-first colour bytes",
         PAL_BITFIELDS,
         BMF_24BPP,
         PAL_RGB,
         {0x30, 0x20, 0x10}},
        {"blue-green-red bitfields to blue-first colour bytes",
         PAL_BITFIELDS,
         BMF_24BPP,
         PAL_BGR,
         {0x10, 0x20, 0x30}},
        {"PAL_BGR to a black and white palette", PAL_BGR, BMF_1BPP, PAL_INDEXED, {0x00}},
    };
    for (const wide_case& c : cases) {
        test_bitmap source(BMF_32BPP, 1, 1);
        raster pixels = source.snapshot();
        // In memory this value is 10 20 30 80: blue 0x10, green 0x20, red 0x30, and a fourth byte
        // of 0x80 that must not reach the target. A red-first target therefore expects 30 20 10.
        pixels.put(0, 0, 0x80302010);
        source.load(pixels);
        test_bitmap target(c.target_format, 1, 1);
        ULONG mono[] = {0x000000, 0xFFFFFF};
        const palette_handle from(c.source_mode == 0 ? nullptr
                                                     : EngCreatePalette(c.source_mode, 0, nullptr,
                                                                        0xFF0000, 0xFF00, 0xFF));
        // Whether a translation is made depends on source_mode alone, so a case that sets it must
        // also set target_mode; otherwise make_xlate would be given a null target palette.
        const palette_handle to(
            c.target_mode == 0 ? nullptr : EngCreatePalette(c.target_mode, 2, mono, 0, 0, 0));
        const object_ptr<xlate_object> xlate =
            c.source_mode == 0 ? nullptr : make_xlate(from.get(), to.get());
        RECTL rect{0, 0, 1, 1};
        POINTL origin{0, 0};
        ASSERT_TRUE(EngCopyBits(target.so(), source.so(), nullptr, xlate ? &xlate->xo : nullptr,
                                &rect, &origin))
            << c.name;
        const raster after = target.snapshot();
        const std::vector<BYTE> first(after.row(0), after.row(0) + c.expected.size());
        EXPECT_EQ(first, c.expected) << c.name;
    }
}

// The copy the driver makes from a 100 x 50 bitmap at (80, 10) into 40 x 20: the source has only
// 20 columns there, so the rest of the rectangle keeps its pixels.
TEST_F(CopyBitsTest, SourceNarrowerThanTheRectangleCopiesWhatItHas) {
    test_bitmap source(BMF_24BPP, 100, 50);
    test_bitmap target(BMF_24BPP, 40, 20);
    std::mt19937 rng(35);
    source.randomize(rng);
    const raster source_pixels = source.snapshot();
    RECTL rect{0, 0, 40, 20};
    POINTL origin{80, 10};
    ASSERT_TRUE(EngCopyBits(target.so(), source.so(), nullptr, nullptr, &rect, &origin));
    const raster after = target.snapshot();
    for (LONG y = 0; y < 20; ++y) {
        for (LONG x = 0; x < 40; ++x) {
            // Column 19 reads source column 99, the last one; column 20 would need column 100. The
            // untouched part is expected to be 0 because the target was never filled. Rows are not
            // cut short, since 10 + 20 is within the 50 available.
            const ULONG expected = x < 20 ? source_pixels.get(80 + x, 10 + y) : 0;
            ASSERT_EQ(after.get(x, y), expected) << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(CopyBitsTest, NullSourcePointCopiesFromTheSourcesOrigin) {
    test_bitmap source(BMF_8BPP, 4, 1);
    test_bitmap target(BMF_8BPP, 4, 1);
    raster pixels = source.snapshot();
    for (LONG x = 0; x < 4; ++x) {
        pixels.put(x, 0, static_cast<ULONG>(x + 1));
    }
    source.load(pixels);
    // The rectangle starts at column 1 to tell the source's origin from the rectangle's own
    // corner: target column 1 must receive source column 0, which holds 1. Column 0 lies outside
    // and stays 0, and the source's last value, 4, is not reached.
    RECTL rect{1, 0, 4, 1};
    ASSERT_TRUE(EngCopyBits(target.so(), source.so(), nullptr, nullptr, &rect, nullptr));
    const raster after = target.snapshot();
    EXPECT_EQ(
        (std::vector<ULONG>{after.get(0, 0), after.get(1, 0), after.get(2, 0), after.get(3, 0)}),
        (std::vector<ULONG>{0, 1, 2, 3}));
}

TEST_F(CopyBitsTest, RefusedCopiesFailWithInvalidParameterAndDrawNothing) {
    test_bitmap target(BMF_8BPP, 8, 4);
    test_bitmap source(BMF_8BPP, 8, 4);
    std::mt19937 rng(37);
    target.randomize(rng);
    const owned_surface device(EngCreateDeviceSurface(nullptr, SIZEL{8, 4}, BMF_8BPP));
    ASSERT_TRUE(device);
    SURFOBJ* device_so = EngLockSurface(device.get());
    RECTL rect{0, 0, 8, 4};
    POINTL origin{0, 0};
    // A copy of the record has the same contents and points at the same bits, but sits at an
    // address the engine did not hand out.
    SURFOBJ foreign = *source.so();
    struct refused_case {
        const char* name;
        SURFOBJ* target;
        SURFOBJ* source;
        RECTL* rect;
    };
    const refused_case cases[] = {
        {"no target", nullptr, source.so(), &rect},
        {"no source", target.so(), nullptr, &rect},
        {"no rectangle", target.so(), source.so(), nullptr},
        {"a device surface as the target", device_so, source.so(), &rect},
        {"a device surface as the source", target.so(), device_so, &rect},
        {"a source record the engine did not lend", target.so(), &foreign, &rect},
    };
    for (const refused_case& c : cases) {
        const raster before = target.snapshot();
        // Resetting the error first keeps a code left by the previous case from satisfying the
        // check below.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(EngCopyBits(c.target, c.source, nullptr, nullptr, c.rect, &origin)) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << c.name;
    }
    EngUnlockSurface(device_so);
}

TEST_F(CopyBitsTest, EmptyOrOutsideRectanglesCopyNothingAndSucceed) {
    // In order: zero width, inverted, starting just past the right edge of the 8-pixel surface,
    // and ending exactly at its top left corner. The last two touch no pixel because right and
    // bottom are exclusive.
    const RECTL rects[] = {{2, 1, 2, 3}, {5, 3, 1, 0}, {8, 0, 12, 4}, {-6, -4, 0, 0}};
    for (RECTL rect : rects) {
        test_bitmap target(BMF_1BPP, 8, 4);
        test_bitmap source(BMF_1BPP, 8, 4);
        // Seeding inside the loop gives each rectangle the same target and source bits.
        std::mt19937 rng(39);
        target.randomize(rng);
        source.randomize(rng);
        const raster before = target.snapshot();
        POINTL origin{0, 0};
        EXPECT_TRUE(EngCopyBits(target.so(), source.so(), nullptr, nullptr, &rect, &origin))
            << rect;
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << rect;
    }
}

} // namespace
} // namespace kt739::engine::test
