// EngTransparentBlt: every source format onto every target depth, translated or not, stretched,
// mirrored and clipped, against a per-pixel reference; the transparent colour compared before
// translation; refused and empty rectangles.
#include <cmath>
#include <random>
#include <vector>

#include "blit_test_support.h"

namespace kt739::engine::test {
namespace {

using TransparentBltTest = EngineTest;

constexpr ULONG target_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP};
constexpr ULONG source_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};

// The source pixel under the centre of target pixel i of a span, counted from either end.
LONG reference_sample(LONG i, LONG from, LONG to, LONG target_length, bool mirrored) {
    const LONG length = to - from;
    // The half puts the sample at the pixel's centre. Halving 4 pixels to 2 gives 0.5 * 4 / 2 = 1
    // and 1.5 * 4 / 2 = 3, so columns 1 and 3 are read. For i below target_length the result stays
    // below length, so the sample never leaves the span.
    const auto j = static_cast<LONG>(std::floor((i + 0.5) * length / target_length));
    // Counting from the far end: with a span of 0 to 4, j = 0 reads column 3 and j = 3 reads
    // column 0.
    return mirrored ? to - 1 - j : from + j;
}

// Describes one blit and computes its expected result pixel by pixel. The defaults stand for no
// translation and no clipping, so a test replaces only what its case uses.
struct transparent_case {
    // Borrowed: it must be set, and the raster kept alive, before apply is called.
    const raster* source = nullptr;
    RECTL dest{}; // as passed: mirrored when left > right or top > bottom
    RECTL from{};
    ULONG transparent = 0;
    std::function<ULONG(ULONG)> translate = [](ULONG index) { return index; };
    std::function<bool(LONG, LONG)> visible = [](LONG, LONG) { return true; };

    raster apply(const raster& before) const {
        raster after = before;
        const RECTL d = ordered(dest);
        const RECTL s = ordered(from);
        // Only a reversal on one side mirrors the picture. When both rectangles run backwards on
        // an axis the two reversals cancel, hence the comparison of the two orders.
        const bool mirror_x = (dest.left > dest.right) != (from.left > from.right);
        const bool mirror_y = (dest.top > dest.bottom) != (from.top > from.bottom);
        // Limits a stored value to the target's depth: 1 for 1 bpp, 0xFFFFFF for 24 bpp. The shift
        // needs a depth below 32, which the entries of target_formats satisfy.
        const ULONG keep = (1u << before.bits) - 1;
        // Only the loop is cut to the raster. The offset handed to reference_sample still counts
        // from the uncut edge, so with d.left = -6 the first visible column samples as pixel 6 of
        // the span and cutting does not shift the picture.
        for (LONG y = std::max<LONG>(d.top, 0); y < std::min(d.bottom, before.height); ++y) {
            for (LONG x = std::max<LONG>(d.left, 0); x < std::min(d.right, before.width); ++x) {
                if (!visible(x, y)) {
                    continue;
                }
                const LONG sx =
                    reference_sample(x - d.left, s.left, s.right, d.right - d.left, mirror_x);
                const LONG sy =
                    reference_sample(y - d.top, s.top, s.bottom, d.bottom - d.top, mirror_y);
                const ULONG pixel = source->get(sx, sy);
                // The raw source value is compared; translation and masking apply only to pixels
                // that are drawn.
                if (pixel != transparent) {
                    after.put(x, y, translate(pixel) & keep);
                }
            }
        }
        return after;
    }
};

// Each axis is reversed independently, about one time in three. The area covered stays the same,
// since ordered() undoes the swap.
RECTL maybe_mirrored(RECTL r, std::mt19937& rng) {
    if (rng() % 3 == 0) {
        std::swap(r.left, r.right);
    }
    if (rng() % 3 == 0) {
        std::swap(r.top, r.bottom);
    }
    return r;
}

// Random bits, then a third of the pixels set to the transparent value, so that every format
// has pixels to skip.
ULONG plant_transparent_pixels(test_bitmap& source, std::mt19937& rng) {
    raster pixels = source.snapshot();
    // Taking the value from the bitmap itself keeps it within the format's range and guarantees at
    // least one transparent pixel, even if the loop below plants none.
    const ULONG value = pixels.get(random_in(rng, 0, pixels.width - 1), 0);
    for (LONG y = 0; y < pixels.height; ++y) {
        for (LONG x = 0; x < pixels.width; ++x) {
            if (rng() % 3 == 0) {
                pixels.put(x, y, value);
            }
        }
    }
    // The edits were made on a snapshot and reach the bitmap only through this load.
    source.load(pixels);
    return value;
}

TEST_F(TransparentBltTest, EveryFormatPairMatchesTheReferenceStretchedMirroredAndClipped) {
    // A fixed seed keeps the cases repeatable. The draws share one generator, so adding or moving
    // one changes the cases after it.
    std::mt19937 rng(81);
    for (ULONG to : target_formats) {
        for (ULONG from : source_formats) {
            // The low two bits of round select translation and clipping, so each of the four
            // combinations gets 8 of the 32 rounds for every format pair.
            for (int round = 0; round < 32; ++round) {
                const bool translated = round % 2 == 1;
                const bool clipped = round % 4 >= 2;
                test_bitmap target(to, random_in(rng, 1, 40), random_in(rng, 1, 9), rng() % 2 == 0);
                test_bitmap source(from, random_in(rng, 1, 20), random_in(rng, 1, 7),
                                   rng() % 2 == 0);
                target.randomize(rng);
                source.randomize(rng);
                transparent_case c;
                c.transparent = plant_transparent_pixels(source, rng);
                const palette_handle from_palette = palette_for(from, true, rng);
                const palette_handle to_palette = palette_for(to, false, rng);
                const object_ptr<xlate_object> xlate =
                    translated ? make_xlate(from_palette.get(), to_palette.get()) : nullptr;
                // Without a translation object the call below receives null and the reference
                // keeps its identity default, so both sides agree.
                if (xlate) {
                    XLATEOBJ* xo = &xlate->xo;
                    c.translate = [xo](ULONG index) { return XLATEOBJ_iXlate(xo, index); };
                }
                std::vector<RECTL> pieces;
                // Pieces may overlap, start up to 2 pixels outside the top left, or run past the
                // far edges, so the clip shape is not confined to the target.
                for (int k = random_in(rng, 1, 4); k > 0; --k) {
                    const LONG l = random_in(rng, -2, target.width());
                    const LONG t = random_in(rng, -2, target.height());
                    pieces.push_back({l, t, l + random_in(rng, 1, 15), t + random_in(rng, 1, 5)});
                }
                const region shape = region::from_rects(pieces);
                const object_ptr<clip_object> clip = make_clip(shape);
                if (clipped) {
                    c.visible = [&shape](LONG x, LONG y) { return shape.contains(x, y); };
                }
                // The source rectangle holds at least one pixel and stays inside the bitmap,
                // because the engine refuses one that reaches outside.
                const LONG sl = random_in(rng, 0, source.width() - 1);
                const LONG st = random_in(rng, 0, source.height() - 1);
                c.from = maybe_mirrored(RECTL{sl, st, random_in(rng, sl + 1, source.width()),
                                              random_in(rng, st + 1, source.height())},
                                        rng);
                // The destination, by contrast, may start off the target on either side and be up
                // to twice its size, which exercises cutting and stretching together.
                const LONG dl = random_in(rng, -6, target.width());
                const LONG dt = random_in(rng, -3, target.height());
                c.dest = maybe_mirrored(RECTL{dl, dt, dl + random_in(rng, 1, 2 * target.width()),
                                              dt + random_in(rng, 1, 2 * target.height())},
                                        rng);
                const raster source_pixels = source.snapshot();
                c.source = &source_pixels;
                // Must be taken before the blit, as the reference starts from the old target
                // pixels.
                const raster before = target.snapshot();
                // The call gets copies through non-const pointers, so c keeps the original
                // rectangles for the reference and the failure message.
                RECTL dest = c.dest;
                RECTL src = c.from;
                ASSERT_TRUE(
                    EngTransparentBlt(target.so(), source.so(), clipped ? &clip->co : nullptr,
                                      xlate ? &xlate->xo : nullptr, &dest, &src, c.transparent, 0));
                // The whole target is compared, so a stray write outside the destination or the
                // clip fails too.
                EXPECT_TRUE(same_bits(target.snapshot(), c.apply(before)))
                    << "target bpp " << bits_of(to) << ", source bpp " << bits_of(from) << ", dest "
                    << c.dest << ", source " << c.from << ", transparent " << std::hex
                    << c.transparent << (translated ? ", translated" : "")
                    << (clipped ? ", clipped" : "");
            }
        }
    }
}

TEST_F(TransparentBltTest, GoldenRowsSkipTheTransparentIndexAndMirror) {
    struct row {
        const char* name;
        RECTL dest;
        RECTL from;
        // All eight target columns, including the 9s that must survive.
        std::vector<ULONG> expected;
    };
    // Source 1 2 3 4 with 2 transparent, onto a row of 9s.
    const row rows[] = {
        {"copy", {0, 0, 4, 1}, {0, 0, 4, 1}, {1, 9, 3, 4, 9, 9, 9, 9}},
        {"mirrored destination", {4, 0, 0, 1}, {0, 0, 4, 1}, {4, 3, 9, 1, 9, 9, 9, 9}},
        {"mirrored source", {0, 0, 4, 1}, {4, 0, 0, 1}, {4, 3, 9, 1, 9, 9, 9, 9}},
        {"both mirrored", {4, 0, 0, 1}, {4, 0, 0, 1}, {1, 9, 3, 4, 9, 9, 9, 9}},
        {"doubled", {0, 0, 8, 1}, {0, 0, 4, 1}, {1, 1, 9, 9, 3, 3, 4, 4}},
        {"halved", {0, 0, 2, 1}, {0, 0, 4, 1}, {9, 4, 9, 9, 9, 9, 9, 9}},
        {"part of the source", {5, 0, 7, 1}, {2, 0, 4, 1}, {9, 9, 9, 9, 9, 3, 4, 9}},
    };
    // In the mirrored destination row, columns 0 to 3 read source values 4, 3, 2, 1; the 2 is
    // skipped and leaves its 9, giving 4 3 9 1. Bitmaps are built anew for each row, so no result
    // carries over.
    for (const row& r : rows) {
        test_bitmap source(BMF_8BPP, 4, 1);
        raster pixels = source.snapshot();
        for (LONG x = 0; x < 4; ++x) {
            pixels.put(x, 0, static_cast<ULONG>(x + 1));
        }
        source.load(pixels);
        test_bitmap target(BMF_8BPP, 8, 1);
        raster nines = target.snapshot();
        for (LONG x = 0; x < 8; ++x) {
            nines.put(x, 0, 9);
        }
        target.load(nines);
        RECTL dest = r.dest;
        RECTL from = r.from;
        ASSERT_TRUE(
            EngTransparentBlt(target.so(), source.so(), nullptr, nullptr, &dest, &from, 2, 0))
            << r.name;
        EXPECT_EQ(pixels_of(target.snapshot())[0], r.expected) << r.name;
    }
}

TEST_F(TransparentBltTest, TransparentColourIsTheSourceIndexBeforeTranslation) {
    // The translation swaps indices 0 and 1 of a two-entry palette; index 1 is transparent.
    test_bitmap source(BMF_8BPP, 2, 1);
    source.put(0, 0, 0);
    source.put(1, 0, 1);
    test_bitmap target(BMF_8BPP, 2, 1);
    target.put(0, 0, 7);
    target.put(1, 0, 7);
    // Matching by colour, black goes from index 0 to 1 and white from 1 to 0.
    const palette_handle from = make_indexed_palette({0x000000, 0xFFFFFF});
    const palette_handle to = make_indexed_palette({0xFFFFFF, 0x000000});
    const object_ptr<xlate_object> xlate = make_xlate(from.get(), to.get());
    ASSERT_TRUE(xlate);
    RECTL rect{0, 0, 2, 1};
    ASSERT_TRUE(
        EngTransparentBlt(target.so(), source.so(), nullptr, &xlate->xo, &rect, &rect, 1, 0));
    // Source index 0 is drawn as 1, and index 1 is skipped, leaving 7. Comparing after translation
    // would give 7 0 instead.
    EXPECT_EQ(pixels_of(target.snapshot())[0], (std::vector<ULONG>{1, 7}));
}

TEST_F(TransparentBltTest, ThirtyTwoBitPixelsCompareAllFourBytes) {
    test_bitmap source(BMF_32BPP, 2, 1);
    // The two pixels differ only in the top byte, and the first equals the transparent value
    // passed below.
    source.put(0, 0, 0x00102030);
    source.put(1, 0, 0xFF102030);
    test_bitmap target(BMF_24BPP, 2, 1);
    RECTL rect{0, 0, 2, 1};
    ASSERT_TRUE(
        EngTransparentBlt(target.so(), source.so(), nullptr, nullptr, &rect, &rect, 0x00102030, 0));
    // The first pixel keeps the target's initial 0. The second is drawn and loses its top byte in
    // 24 bpp; a comparison of the low three bytes alone would have skipped it as well.
    EXPECT_EQ(pixels_of(target.snapshot())[0], (std::vector<ULONG>{0, 0x102030}));
}

TEST_F(TransparentBltTest, RefusedBlitsFailWithInvalidParameterAndDrawNothing) {
    test_bitmap target(BMF_8BPP, 8, 4);
    test_bitmap source(BMF_8BPP, 6, 3);
    std::mt19937 rng(83);
    target.randomize(rng);
    source.randomize(rng);
    // A zeroed structure that no engine surface stands behind.
    SURFOBJ foreign{};
    struct row {
        const char* name;
        SURFOBJ* target;
        SURFOBJ* source;
        RECTL from;
        bool null_rects;
    };
    // The source is 6 by 3, so the last three rows each leave it by one pixel on a different side.
    // The rectangle with top 4 and bottom 0 shows that bounds are checked on the ordered edges.
    const row rows[] = {
        {"foreign target", &foreign, source.so(), {0, 0, 6, 3}, false},
        {"foreign source", target.so(), &foreign, {0, 0, 6, 3}, false},
        {"null source", target.so(), nullptr, {0, 0, 6, 3}, false},
        {"null rectangles", target.so(), source.so(), {0, 0, 6, 3}, true},
        {"source past the right edge", target.so(), source.so(), {0, 0, 7, 3}, false},
        {"mirrored source past the bottom", target.so(), source.so(), {0, 4, 6, 0}, false},
        {"source above the bitmap", target.so(), source.so(), {0, -1, 6, 2}, false},
    };
    const raster before = target.snapshot();
    for (const row& r : rows) {
        RECTL dest{0, 0, 8, 4};
        RECTL from = r.from;
        // Cleared for each row, so an error code left by the previous one cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_FALSE(EngTransparentBlt(r.target, r.source, nullptr, nullptr,
                                       r.null_rects ? nullptr : &dest,
                                       r.null_rects ? nullptr : &from, 0, 0))
            << r.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << r.name;
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << r.name;
    }
}

TEST_F(TransparentBltTest, RectanglesThatCoverNothingSucceedAndDrawNothing) {
    test_bitmap target(BMF_24BPP, 8, 4);
    test_bitmap source(BMF_24BPP, 4, 4);
    std::mt19937 rng(85);
    target.randomize(rng);
    source.randomize(rng);
    // In turn: no width, no height, wholly left of the target, and wholly below it. Right and
    // bottom edges are exclusive, so ending at column 0 or starting at row 4 of 4 touches no
    // pixel.
    const RECTL dests[] = {{2, 0, 2, 4}, {0, 3, 8, 3}, {-5, 0, 0, 4}, {0, 4, 8, 9}};
    const raster before = target.snapshot();
    for (const RECTL& d : dests) {
        RECTL dest = d;
        RECTL from{0, 0, 4, 4};
        // No 24 bpp pixel can equal 0xFFFFFFFF, so an unchanged target cannot be put down to
        // transparent pixels.
        EXPECT_TRUE(EngTransparentBlt(target.so(), source.so(), nullptr, nullptr, &dest, &from,
                                      0xFFFFFFFF, 0))
            << d;
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << d;
    }
    RECTL dest{0, 0, 8, 4};
    // Here the destination covers the whole target and only the source is empty, which counts as
    // success rather than a refusal.
    RECTL empty_source{1, 1, 1, 4};
    EXPECT_TRUE(
        EngTransparentBlt(target.so(), source.so(), nullptr, nullptr, &dest, &empty_source, 0, 0));
    EXPECT_TRUE(same_bits(target.snapshot(), before)) << "empty source";
}

TEST_F(TransparentBltTest, BlitsAllocateNothing) {
    test_bitmap target(BMF_1BPP, 40, 8);
    test_bitmap source(BMF_24BPP, 16, 8);
    std::mt19937 rng(87);
    source.randomize(rng);
    RECTL dest{0, 0, 40, 8};
    // Reversed and 16 wide against 40, so the call has to mirror, stretch and change depth in one
    // go.
    RECTL from{16, 0, 0, 8};
    // Read after the bitmaps are set up, so that only the blit itself lies between the two
    // readings.
    const std::uint64_t attempts = kernel::allocation_attempts();
    ASSERT_TRUE(EngTransparentBlt(target.so(), source.so(), nullptr, nullptr, &dest, &from, 0, 0));
    EXPECT_EQ(kernel::allocation_attempts(), attempts);
}

} // namespace
} // namespace kt739::engine::test
