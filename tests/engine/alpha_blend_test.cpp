// EngAlphaBlend: constant and per-pixel alpha from every source format onto every target depth,
// stretched and clipped, against a reference that blends each pixel in floating point; the
// blend's arithmetic at its corners; rectangles and objects that are refused.
#include <cmath>
#include <random>
#include <vector>

#include "blit_test_support.h"
#include "engine/blit/alpha_blend.h"

namespace kt739::engine::test {
namespace {

using AlphaBlendTest = EngineTest;

// What a palette means, computed without the engine: colours of indices and nearest indices.
struct palette_model {
    ULONG mode = PAL_RGB;
    std::vector<ULONG> entries;

    // Exchanges the lowest and third bytes and drops the top one: 0x123456 becomes 0x563412. On
    // 24-bit values it is its own inverse, so colour() and nearest() can both use it.
    static ULONG swapped(ULONG c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
    // Gives a colour with red in the lowest byte. An index past the end of the table reads as
    // black, and the direct modes mask off the top byte so that a 32-bit pixel's alpha never leaks
    // into its colour.
    ULONG colour(ULONG index) const {
        switch (mode) {
        case PAL_INDEXED:
            return index < entries.size() ? entries[index] : 0;
        case PAL_BGR:
            return swapped(index & 0xFFFFFF);
        default:
            return index & 0xFFFFFF;
        }
    }
    // Inverse of colour(). It is exact for the direct modes; only an indexed palette needs a
    // search, and there a repeated colour cannot be traced back to the index it came from.
    ULONG nearest(ULONG rgb) const {
        if (mode == PAL_BGR) {
            return swapped(rgb);
        }
        return mode == PAL_INDEXED ? reference_nearest(entries, rgb) : rgb;
    }
    // Works on a copy because this method is const while the call takes a writable pointer. The
    // direct modes have no entries and pass a count of zero with a null pointer.
    palette_handle make() const {
        std::vector<ULONG> copy = entries;
        return palette_handle(EngCreatePalette(mode, static_cast<ULONG>(copy.size()),
                                               copy.empty() ? nullptr : copy.data(), 0, 0, 0));
    }
};

// Indexed formats get a full table, 2 or 256 entries, so every possible pixel value has a colour.
// The deeper formats draw one of the two byte orders, which makes the blend convert between orders
// when source and target differ.
palette_model random_palette(ULONG format, std::mt19937& rng) {
    palette_model p;
    if (format == BMF_1BPP || format == BMF_8BPP) {
        p.mode = PAL_INDEXED;
        p.entries.resize(format == BMF_1BPP ? 2 : 256);
        for (ULONG& c : p.entries) {
            c = rng() & 0xFFFFFF;
        }
        // A repeated colour: a pixel the blend leaves alone must keep its own index.
        if (format == BMF_8BPP) {
            p.entries[200] = p.entries[7];
        }
    } else {
        p.mode = rng() % 2 == 0 ? PAL_RGB : PAL_BGR;
    }
    return p;
}

// Source over destination in floating point, rounded to the nearest level and saturated.
ULONG reference_channel(ULONG s, ULONG a, ULONG k, ULONG d) {
    // The source is already multiplied by its own alpha, so only k scales it, while the
    // destination keeps 1 - a * k. With s 50, a 100, k 255, d 100: 50 + 100 * 155 / 255 = 110.78,
    // giving 111. The exact value is a fraction over 65025, an odd number, so it never lies
    // halfway between two levels and the rounding has no ties.
    const double value = s * (k / 255.0) + d * (1.0 - (a / 255.0) * (k / 255.0));
    // The cap matters for sources whose colour exceeds their alpha, where the sum can pass 255.
    return static_cast<ULONG>(std::min(std::lround(value), 255L));
}

// Blends the three colour bytes independently with one alpha. The top byte stays zero; a 32-bit
// target's alpha is added by the caller.
ULONG reference_colour(ULONG s, ULONG a, ULONG k, ULONG d) {
    ULONG out = 0;
    for (int shift : {0, 8, 16}) {
        out |= reference_channel((s >> shift) & 0xFF, a, k, (d >> shift) & 0xFF) << shift;
    }
    return out;
}

// Maps the centre of target pixel i into the source and rounds down. For 2 pixels onto 5, i = 1
// gives 1.5 * 2 / 5 = 0.6, column 0, and i = 2 gives 1.0, column 1. For i from 0 to target_length
// - 1 the result stays below source_length. target_length must not be zero.
LONG reference_sample(LONG i, LONG source_length, LONG target_length) {
    return static_cast<LONG>(std::floor((i + 0.5) * source_length / target_length));
}

// One blend as the reference sees it: apply() predicts the whole target from the pixels before the
// call. The palettes here must describe the same colours the engine is given, or the two results
// cannot be compared.
struct blend_case {
    // Borrowed, not owned: the raster must outlive each call to apply().
    const raster* source = nullptr;
    palette_model source_colours;
    palette_model target_colours;
    RECTL dest{};
    RECTL from{};
    BLENDFUNCTION blend{};
    std::function<bool(LONG, LONG)> visible = [](LONG, LONG) { return true; };

    // Reads the old pixels from before and writes to a copy, so whatever the blend must not touch
    // comes through unchanged and is compared as well.
    raster apply(const raster& before) const {
        raster after = before;
        const bool per_pixel = blend.AlphaFormat == AC_SRC_ALPHA;
        const ULONG k = blend.SourceConstantAlpha;
        // The destination may hang over any edge, so the loops visit only its overlap with the
        // target. An empty destination never enters them, which also keeps a zero length out of
        // the division in reference_sample.
        for (LONG y = std::max<LONG>(dest.top, 0); y < std::min(dest.bottom, before.height); ++y) {
            for (LONG x = std::max<LONG>(dest.left, 0); x < std::min(dest.right, before.width);
                 ++x) {
                if (!visible(x, y)) {
                    continue;
                }
                // Counted from the unclamped left edge, so cutting off the part outside the target
                // does not shift the scaling. With dest.left at -6, target column 0 is step 6 of
                // the stretch.
                const LONG sx = from.left + reference_sample(x - dest.left, from.right - from.left,
                                                             dest.right - dest.left);
                const LONG sy = from.top + reference_sample(y - dest.top, from.bottom - from.top,
                                                            dest.bottom - dest.top);
                const ULONG s = source->get(sx, sy);
                // Without per-pixel alpha every source pixel counts as opaque, whatever its top
                // byte holds.
                const ULONG a = per_pixel ? s >> 24 : 255;
                const ULONG d = before.get(x, y);
                const ULONG dest_rgb = target_colours.colour(d);
                const ULONG rgb = reference_colour(source_colours.colour(s), a, k, dest_rgb);
                // An unchanged colour keeps its old index. With entries 7 and 200 equal, a pixel
                // of index 200 that the blend leaves alone would otherwise be predicted as
                // whichever of the two the search returns.
                ULONG index = rgb == dest_rgb && target_colours.mode == PAL_INDEXED
                                  ? d
                                  : target_colours.nearest(rgb);
                if (before.bits == 32) {
                    // The alpha byte blends by the same formula, with the source alpha standing in
                    // for the colour. An opaque source at constant alpha 128 over alpha 0 leaves
                    // 128. The index built above has an empty top byte, so OR is enough.
                    index |= reference_channel(a, a, k, d >> 24) << 24;
                }
                after.put(x, y, index);
            }
        }
        return after;
    }
};

// Premultiplied pixels: each colour byte at most the alpha byte.
void premultiply(test_bitmap& bitmap, std::mt19937& rng) {
    raster r = bitmap.snapshot();
    for (LONG y = 0; y < r.height; ++y) {
        for (LONG x = 0; x < r.width; ++x) {
            // About a quarter of the pixels are forced to alpha 0 or 255, ends that a uniform draw
            // from 256 values would seldom reach.
            const ULONG a = rng() % 4 == 0 ? (rng() % 2) * 255 : rng() % 256;
            ULONG pixel = a << 24;
            for (int shift : {0, 8, 16}) {
                // Draws from 0 up to a. The + 1 lets a colour byte equal the alpha, and keeps the
                // divisor above zero when a is 0.
                pixel |= (rng() % (a + 1)) << shift;
            }
            r.put(x, y, pixel);
        }
    }
    bitmap.load(r);
}

// Stays inside the bitmap and covers at least one pixel, as the engine refuses a source that
// reaches past an edge. With left at cx - 1 the right edge can only be cx. The braces evaluate
// left to right, so one seed gives the same rectangles each run.
RECTL random_source_rect(std::mt19937& rng, LONG cx, LONG cy) {
    const LONG left = random_in(rng, 0, cx - 1);
    const LONG top = random_in(rng, 0, cy - 1);
    return RECTL{left, top, random_in(rng, left + 1, cx), random_in(rng, top + 1, cy)};
}

// Deliberately loose, unlike the source: it can start outside the target, run past the far edges,
// stretch or shrink, or have zero width or height. The test still expects success for all of
// these.
RECTL random_dest_rect(std::mt19937& rng, LONG cx, LONG cy) {
    const LONG left = random_in(rng, -6, cx);
    const LONG top = random_in(rng, -4, cy);
    return RECTL{left, top, left + random_in(rng, 0, 2 * cx), top + random_in(rng, 0, 2 * cy)};
}

constexpr ULONG target_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};
constexpr ULONG source_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};

// How the engine learns what the indices mean.
enum class palettes_from { surfaces, translation };

TEST_F(AlphaBlendTest, EveryFormatPairMatchesTheReferenceStretchedAndClipped) {
    std::mt19937 rng(71);
    for (ULONG to : target_formats) {
        for (ULONG from : source_formats) {
            for (bool per_pixel : {false, true}) {
                // Per-pixel alpha is read from the top byte, which only the 32-bit source has.
                // That leaves 16 pairs with constant alpha and 4 with per-pixel alpha, 20
                // combinations of 24 rounds, 480 blends.
                if (per_pixel && from != BMF_32BPP) {
                    continue;
                }
                for (int round = 0; round < 24; ++round) {
                    // Four consecutive rounds cover both routes with and without clipping.
                    // Constant alpha is forced to 255 on each third round, so in 24 rounds each of
                    // those four settings meets it twice.
                    const palettes_from route =
                        round % 2 == 0 ? palettes_from::surfaces : palettes_from::translation;
                    const bool clipped = round % 4 >= 2;
                    test_bitmap target(to, random_in(rng, 1, 30), random_in(rng, 1, 9),
                                       rng() % 2 == 0);
                    test_bitmap source(from, random_in(rng, 1, 20), random_in(rng, 1, 7),
                                       rng() % 2 == 0);
                    target.randomize(rng);
                    source.randomize(rng);
                    if (per_pixel) {
                        // Random bytes alone can leave a colour above its alpha, which is not a
                        // valid premultiplied pixel.
                        premultiply(source, rng);
                    }
                    blend_case c;
                    c.source_colours = random_palette(from, rng);
                    c.target_colours = random_palette(to, rng);
                    // The surfaces or the translation receive only the raw handle, so these owners
                    // stay in scope until the round has finished blending and comparing.
                    const palette_handle source_palette = c.source_colours.make();
                    const palette_handle target_palette = c.target_colours.make();
                    object_ptr<xlate_object> xlate;
                    // One route attaches palettes to the surfaces and passes no translation; the
                    // other leaves the surfaces without palettes and passes the translation. The
                    // reference is the same for both.
                    if (route == palettes_from::surfaces) {
                        source.object().set_palette(source_palette.get());
                        target.object().set_palette(target_palette.get());
                    } else {
                        xlate = make_xlate(source_palette.get(), target_palette.get());
                        ASSERT_TRUE(xlate);
                    }
                    region shape;
                    std::vector<RECTL> pieces;
                    // One to four rectangles that may overlap or hang over the target's edges. The
                    // region is built on unclipped rounds too, but then neither the engine nor the
                    // reference is given it.
                    for (int k = random_in(rng, 1, 4); k > 0; --k) {
                        const LONG l = random_in(rng, -2, target.width());
                        const LONG t = random_in(rng, -2, target.height());
                        pieces.push_back(
                            {l, t, l + random_in(rng, 1, 12), t + random_in(rng, 1, 5)});
                    }
                    shape = region::from_rects(pieces);
                    const object_ptr<clip_object> clip = make_clip(shape);
                    if (clipped) {
                        // Captures shape by reference, so apply() has to run before this round
                        // ends.
                        c.visible = [&shape](LONG x, LONG y) { return shape.contains(x, y); };
                    }
                    // Taken after premultiply(), so the reference reads the same source pixels as
                    // the engine.
                    const raster source_pixels = source.snapshot();
                    c.source = &source_pixels;
                    c.dest = random_dest_rect(rng, target.width(), target.height());
                    c.from = random_source_rect(rng, source.width(), source.height());
                    c.blend = BLENDFUNCTION{AC_SRC_OVER, 0,
                                            static_cast<BYTE>(round % 3 == 0 ? 255 : rng() % 256),
                                            per_pixel ? AC_SRC_ALPHA : BYTE{0}};
                    BLENDOBJ blend{c.blend};
                    // Has to be taken before the call, which overwrites the target in place.
                    const raster before = target.snapshot();
                    ASSERT_TRUE(
                        EngAlphaBlend(target.so(), source.so(), clipped ? &clip->co : nullptr,
                                      xlate ? &xlate->xo : nullptr, &c.dest, &c.from, &blend));
                    // Compares the full bitmap, so a stray write outside the destination or the
                    // clip fails as surely as a wrong colour.
                    EXPECT_TRUE(same_bits(target.snapshot(), c.apply(before)))
                        << "target bpp " << bits_of(to) << ", source bpp " << bits_of(from)
                        << (per_pixel ? ", per-pixel alpha" : "") << ", constant alpha "
                        << int(c.blend.SourceConstantAlpha) << ", dest " << c.dest << ", source "
                        << c.from << (clipped ? ", clipped" : "")
                        << (route == palettes_from::translation ? ", palettes from the translation"
                                                                : "");
                }
            }
        }
    }
}

TEST_F(AlphaBlendTest, ChannelArithmeticAtItsCorners) {
    struct row {
        ULONG s, a, k, d, expected;
    };
    const row rows[] = {
        {200, 255, 255, 17, 200},  // opaque source replaces
        {200, 255, 0, 17, 17},     // no constant alpha keeps the destination
        {0, 0, 255, 99, 99},       // fully transparent premultiplied pixel
        {255, 255, 128, 0, 128},   // 255 * 128 / 255
        {0, 255, 128, 255, 127},   // 255 * 127 / 255
        {100, 128, 255, 200, 200}, // 100 + 200 * 127 / 255 = 199.61
        {64, 128, 128, 255, 223},  // 64 * 128 / 255 + 255 * (1 - 128 * 128 / 65025) = 222.87
        {255, 0, 255, 255, 255},   // not premultiplied: 510 saturates
        {1, 255, 128, 0, 1},       // 0.502 rounds up
        {1, 255, 127, 0, 0},       // 0.498 rounds down
    };
    for (const row& r : rows) {
        EXPECT_EQ(blend_channel(r.s, r.a, r.k, r.d), r.expected)
            << r.s << " over " << r.d << " with alpha " << r.a << " and " << r.k;
    }
    // Every combination against the floating-point reference.
    for (ULONG k = 0; k < 256; k += 15) {
        // Steps of 15 and 5 divide 255, so both alphas reach their two ends exactly. The source
        // stops at a, keeping to premultiplied values; the saturating case is covered by the table
        // above.
        for (ULONG a = 0; a < 256; a += 5) {
            for (ULONG s = 0; s <= a; s += 7) {
                for (ULONG d = 0; d < 256; d += 11) {
                    // Asserts instead of expecting, so the first mismatch ends the sweep and does
                    // not flood the log.
                    ASSERT_EQ(blend_channel(s, a, k, d), reference_channel(s, a, k, d))
                        << s << " " << a << " " << k << " " << d;
                }
            }
        }
    }
}

// Source pixel in memory blue, green, red, alpha: 0x80 alpha, premultiplied red 0x40.
TEST_F(AlphaBlendTest, ThirtyTwoBitSourceIsBlueGreenRedAlphaInMemory) {
    test_bitmap source(BMF_32BPP, 1, 1);
    const BYTE pixel[] = {0x00, 0x00, 0x40, 0x80};
    // Read as a little-endian number these bytes are 0x80400000: alpha on top, then red. The
    // blue-first palette attached next is what makes the third byte red.
    std::memcpy(source.so()->pvScan0, pixel, sizeof pixel);
    const palette_handle bgr(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0));
    source.object().set_palette(bgr.get());
    test_bitmap target(BMF_24BPP, 1, 1);
    // The target is red first, so byte 0 of the output is red. A blend that ignored either
    // palette's order would put 191 in the wrong byte.
    const palette_handle rgb(EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0));
    target.object().set_palette(rgb.get());
    // White, so the share of the destination that shows through is visible in all three channels.
    std::memset(target.so()->pvScan0, 0xFF, 3);
    RECTL rect{0, 0, 1, 1};
    BLENDOBJ blend{{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
    ASSERT_TRUE(EngAlphaBlend(target.so(), source.so(), nullptr, nullptr, &rect, &rect, &blend));
    // Red: 0x40 + 255 * 127 / 255 = 191; green and blue: 255 * 127 / 255 = 127.
    const BYTE* out = static_cast<const BYTE*>(target.so()->pvScan0);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{191, 127, 127}));
}

TEST_F(AlphaBlendTest, StretchingTakesTheSourcePixelUnderEachCentre) {
    // Two source columns onto five target columns, and four onto two.
    struct row {
        LONG source_width, target_width;
        std::vector<LONG> expected;
    };
    const row rows[] = {
        {2, 5, {0, 0, 1, 1, 1}},
        {4, 2, {1, 3}}, // centres 0.5 and 1.5 land on source 1.0 and 3.0
        {3, 3, {0, 1, 2}},
        {1, 4, {0, 0, 0, 0}},
    };
    for (const row& r : rows) {
        test_bitmap source(BMF_8BPP, r.source_width, 1);
        raster pixels = source.snapshot();
        for (LONG x = 0; x < r.source_width; ++x) {
            // Each column holds a distinct nonzero index, 10, 20, 30 and so on, so a target pixel
            // tells which column it came from. Both surfaces lack palettes and share one assumed
            // set of colours, so an opaque blend carries the index across.
            pixels.put(x, 0, static_cast<ULONG>(10 * x + 10));
        }
        source.load(pixels);
        test_bitmap target(BMF_8BPP, r.target_width, 1);
        RECTL dest{0, 0, r.target_width, 1};
        RECTL from{0, 0, r.source_width, 1};
        BLENDOBJ blend{{AC_SRC_OVER, 0, 255, 0}};
        ASSERT_TRUE(
            EngAlphaBlend(target.so(), source.so(), nullptr, nullptr, &dest, &from, &blend));
        const raster after = target.snapshot();
        for (LONG x = 0; x < r.target_width; ++x) {
            // For 4 onto 2, target column 0 samples source column 1 and must hold 20; column 1
            // samples column 3 and must hold 40.
            EXPECT_EQ(after.get(x, 0), static_cast<ULONG>(10 * r.expected[std::size_t(x)] + 10))
                << r.source_width << " onto " << r.target_width << ", column " << x;
        }
    }
}

TEST_F(AlphaBlendTest, SurfacesWithoutPalettesUseTheFormatsAssumedColours) {
    // A 24-bit source read red first; an 8-bit target of grays takes the mean of the channels.
    test_bitmap source(BMF_24BPP, 1, 1);
    // Channels 0x40, 0x80 and 0xC0 all differ, so taking any single one of them instead of the
    // mean would give another gray in two of three cases.
    source.put(0, 0, 0x00C08040);
    test_bitmap target(BMF_8BPP, 1, 1);
    test_bitmap mono(BMF_1BPP, 1, 1);
    RECTL rect{0, 0, 1, 1};
    BLENDOBJ blend{{AC_SRC_OVER, 0, 255, 0}};
    ASSERT_TRUE(EngAlphaBlend(target.so(), source.so(), nullptr, nullptr, &rect, &rect, &blend));
    // The + 1 rounds to nearest: (64 + 128 + 192 + 1) / 3 is 128 in whole numbers. The blend is
    // opaque, so the target's former pixel has no part in it.
    EXPECT_EQ(target.snapshot().get(0, 0), (0x40u + 0x80u + 0xC0u + 1) / 3);
    ASSERT_TRUE(EngAlphaBlend(mono.so(), source.so(), nullptr, nullptr, &rect, &rect, &blend));
    EXPECT_EQ(mono.snapshot().get(0, 0), 1u) << "a light colour on black and white is white";
}

TEST_F(AlphaBlendTest, RefusedBlendsFailWithInvalidParameterAndDrawNothing) {
    test_bitmap target(BMF_24BPP, 8, 4);
    test_bitmap source(BMF_32BPP, 6, 3);
    // Same size as the 32-bit source, so in its row the format is the only thing wrong.
    test_bitmap narrow(BMF_24BPP, 6, 3);
    std::mt19937 rng(73);
    target.randomize(rng);
    source.randomize(rng);
    // A zeroed structure that was not created through the engine, used in turn as target and as
    // source.
    SURFOBJ foreign{};
    RECTL dest{0, 0, 4, 2};
    RECTL from{0, 0, 6, 3};
    struct row {
        const char* name;
        SURFOBJ* target;
        SURFOBJ* source;
        RECTL dest;
        RECTL from;
        BLENDFUNCTION blend;
        bool null_rects;
        bool null_blend;
    };
    // Valid together with the 32-bit source and the two rectangles above. Each row departs from
    // that good call in one respect, so a refusal can be traced to it.
    const BLENDFUNCTION fine{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    const row rows[] = {
        {"foreign target", &foreign, source.so(), dest, from, fine, false, false},
        {"foreign source", target.so(), &foreign, dest, from, fine, false, false},
        {"null target", nullptr, source.so(), dest, from, fine, false, false},
        {"null rectangles", target.so(), source.so(), dest, from, fine, true, false},
        {"null blend object", target.so(), source.so(), dest, from, fine, false, true},
        {"unknown blend operation",
         target.so(),
         source.so(),
         dest,
         from,
         {1, 0, 128, 0},
         false,
         false},
        {"unknown alpha format",
         target.so(),
         source.so(),
         dest,
         from,
         {0, 0, 128, 2},
         false,
         false},
        {"per-pixel alpha from 24 bits", target.so(), narrow.so(), dest, from, fine, false, false},
        {"source past the right edge",
         target.so(),
         source.so(),
         dest,
         {1, 0, 7, 3},
         fine,
         false,
         false},
        {"source past the bottom edge",
         target.so(),
         source.so(),
         dest,
         {0, 1, 6, 4},
         fine,
         false,
         false},
        {"source left of the bitmap",
         target.so(),
         source.so(),
         dest,
         {-1, 0, 3, 3},
         fine,
         false,
         false},
        {"mirrored destination", target.so(), source.so(), {4, 0, 0, 2}, from, fine, false, false},
        {"mirrored source", target.so(), source.so(), dest, {0, 3, 6, 0}, fine, false, false},
    };
    // One snapshot serves all the rows, since none of them may change the target.
    const raster before = target.snapshot();
    for (const row& r : rows) {
        // The rows are const while the call takes writable pointers, so each row is copied.
        RECTL d = r.dest;
        RECTL f = r.from;
        BLENDOBJ blend{r.blend};
        // Cleared for each row; otherwise the code left by the previous refusal would satisfy the
        // check even if this call set none.
        SetLastError(0);
        EXPECT_FALSE(EngAlphaBlend(r.target, r.source, nullptr, nullptr,
                                   r.null_rects ? nullptr : &d, r.null_rects ? nullptr : &f,
                                   r.null_blend ? nullptr : &blend))
            << r.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << r.name;
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << r.name;
    }
}

TEST_F(AlphaBlendTest, RectanglesThatCoverNothingSucceedAndDrawNothing) {
    test_bitmap target(BMF_8BPP, 8, 4);
    test_bitmap source(BMF_8BPP, 4, 4);
    std::mt19937 rng(75);
    target.randomize(rng);
    source.randomize(rng);
    struct row {
        const char* name;
        RECTL dest;
        RECTL from;
    };
    // A zero width or a position off the target is an ordinary blend with nothing to do, unlike
    // the mirrored rectangles, which are refused. In the last row the bottom edge, -1, lies above
    // row 0.
    const row rows[] = {
        {"empty destination", {3, 1, 3, 4}, {0, 0, 4, 4}},
        {"empty source", {0, 0, 8, 4}, {2, 0, 2, 4}},
        {"destination right of the target", {8, 0, 12, 4}, {0, 0, 4, 4}},
        {"destination above the target", {0, -9, 8, -1}, {0, 0, 4, 4}},
    };
    const raster before = target.snapshot();
    for (const row& r : rows) {
        RECTL d = r.dest;
        RECTL f = r.from;
        BLENDOBJ blend{{AC_SRC_OVER, 0, 255, 0}};
        EXPECT_TRUE(EngAlphaBlend(target.so(), source.so(), nullptr, nullptr, &d, &f, &blend))
            << r.name;
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << r.name;
    }
}

TEST_F(AlphaBlendTest, ZeroConstantAlphaKeepsEveryIndexOnARepeatingPalette) {
    // Entries 0 and 1 are the same colour, so the nearest index of pixel 1's colour is 0.
    test_bitmap target(BMF_8BPP, 4, 1);
    // Index 1 is the telling one: converting its colour back through a nearest search would turn
    // it into 0.
    const palette_handle twice = make_indexed_palette({0x123456, 0x123456, 0xFFFFFF});
    target.object().set_palette(twice.get());
    raster pixels = target.snapshot();
    pixels.put(0, 0, 1);
    pixels.put(1, 0, 1);
    target.load(pixels);
    test_bitmap source(BMF_24BPP, 4, 1);
    RECTL rect{0, 0, 4, 1};
    // With constant alpha 0 the formula reduces to the destination itself, whatever the source
    // holds.
    BLENDOBJ blend{{AC_SRC_OVER, 0, 0, 0}};
    ASSERT_TRUE(EngAlphaBlend(target.so(), source.so(), nullptr, nullptr, &rect, &rect, &blend));
    EXPECT_TRUE(same_bits(target.snapshot(), pixels));
}

TEST_F(AlphaBlendTest, BlendsAllocateNothing) {
    test_bitmap target(BMF_8BPP, 16, 8);
    test_bitmap source(BMF_32BPP, 16, 8);
    std::mt19937 rng(77);
    source.randomize(rng);
    RECTL dest{0, 0, 16, 8};
    // A 7 by 6 source onto 16 by 8, with per-pixel and constant alpha and an indexed target, so
    // stretching and colour matching are both in play when allocations are counted.
    RECTL from{2, 1, 9, 7};
    BLENDOBJ blend{{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA}};
    // Read after the bitmaps are set up, so their own memory is left out. Attempts are counted, so
    // a request that failed would show too.
    const std::uint64_t attempts = kernel::allocation_attempts();
    ASSERT_TRUE(EngAlphaBlend(target.so(), source.so(), nullptr, nullptr, &dest, &from, &blend));
    EXPECT_EQ(kernel::allocation_attempts(), attempts);
}

} // namespace
} // namespace kt739::engine::test
