// EngStretchBlt and EngStretchBltROP against per-pixel references written from the definitions:
// the centre sample of COLORONCOLOR, the combined pixels of BLACKONWHITE and WHITEONBLACK, the
// exact box average and the ordered halftone of HALFTONE, the colour adjustment, mirrored and
// partly outside rectangles, clipping, masks, ROP4s, extreme coordinates and the failures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "blit_test_support.h"
#include "engine/brush_object.h"
#include "engine/int128.h"
#include "engine/stretch/colour_adjust.h"
#include "engine/stretch/halftone_pattern.h"

namespace kt739::engine::test {
namespace {

using StretchTest = EngineTest;

using wide = int128;

// The span from least to most does not fit in a LONG. These two values are why the reference code
// below works in 64 and 128 bits.
constexpr LONG most = std::numeric_limits<LONG>::max();
constexpr LONG least = std::numeric_limits<LONG>::min();

constexpr ULONG target_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP};
constexpr ULONG source_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};
// The tests that must hold in every stretch mode loop over this list; the others name the modes
// they cover.
constexpr ULONG modes[] = {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE};

// The record that changes nothing: gammas of 10000 mean an exponent of 1, the reference levels are
// 0 and 10000, and contrast and brightness are 0. Tests copy it and alter single fields.
constexpr COLORADJUSTMENT default_adjustment = {24, 0,     0, 10000, 10000, 10000,
                                                0,  10000, 0, 0,     0,     0};

// One axis of a stretch as the definition gives it: target pixel t is step i from the end of
// the destination that shows the source's first pixel, and its area is i * sw .. (i + 1) * sw
// in units of 1 / dw of a source pixel.
struct axis_ref {
    // Both ranges are half-open and put in ascending order, whichever way round the edges were
    // given. They are 64-bit so that spans and offsets cannot overflow.
    std::int64_t d_lo, d_hi, s_lo, s_hi;
    // True when exactly one of the two rectangles is reversed. Reversing both cancels out and
    // leaves the image upright.
    bool mirrored;

    axis_ref(LONG d_a, LONG d_b, LONG s_a, LONG s_b)
        : d_lo(std::min(d_a, d_b)), d_hi(std::max(d_a, d_b)), s_lo(std::min(s_a, s_b)),
          s_hi(std::max(s_a, s_b)), mirrored((d_a > d_b) != (s_a > s_b)) {}

    // Returned in 128 bits because of the products formed below: with spans near 2^32, (2 * step +
    // 1) * sw comes near 2^65.
    wide sw() const { return static_cast<wide>(s_hi - s_lo); }
    wide dw() const { return static_cast<wide>(d_hi - d_lo); }
    // False for every t when the destination is empty. Callers test this before centre(), which
    // divides by dw.
    bool covers(std::int64_t t) const { return t >= d_lo && t < d_hi; }
    wide step(std::int64_t t) const {
        // On a destination of 3 to 18, pixel 3 is step 0 when upright and step 14 when mirrored,
        // where pixel 17 becomes step 0.
        return static_cast<wide>(mirrored ? d_hi - 1 - t : t - d_lo);
    }
    // The source pixel under the centre of target pixel t.
    std::int64_t centre(std::int64_t t) const {
        // The centre lies at (step + 1/2) * sw / dw, doubled above and below to stay in integers.
        // Enlarging 4 to 8, step 3 gives 7 * 4 / 16 = 1; reducing 8 to 4, step 1 gives 3 * 8 / 8 =
        // 3.
        return s_lo + static_cast<std::int64_t>((2 * step(t) + 1) * sw() / (2 * dw()));
    }
    // The target step whose area holds the centre of source pixel j.
    wide owner(std::int64_t j) const {
        // The formula of centre() with source and target exchanged. Reducing 8 to 4, source pixels
        // 2 and 3 give 5 * 4 / 16 and 7 * 4 / 16, both 1, so step 1 replaces exactly those two.
        return (2 * static_cast<wide>(j - s_lo) + 1) * dw() / (2 * sw());
    }
    // How much of source pixel j target pixel t covers, in units of 1 / dw.
    std::uint64_t coverage(std::int64_t t, std::int64_t j) const {
        // Both pixels become intervals on one scale and the overlap is their share. With 3 source
        // pixels on 2 target pixels, step 0 spans 0 to 3; source pixel 0 spans 0 to 2 and counts
        // 2, pixel 1 spans 2 to 4 and counts 1. The shares of a step add up to sw.
        const wide a0 = step(t) * sw();
        const wide a1 = a0 + sw();
        const wide b0 = static_cast<wide>(j - s_lo) * dw();
        const wide b1 = b0 + dw();
        const wide lo = std::max(a0, b0);
        const wide hi = std::min(a1, b1);
        return hi > lo ? static_cast<std::uint64_t>(hi - lo) : 0;
    }
};

// Adds to the shared scene the two things these tests repeat: its translation as a plain function
// for the references, and a stretch call without a mask.
struct stretch_scene : blit_scene {
    using blit_scene::blit_scene;

    std::function<ULONG(ULONG)> translate() const {
        // The returned function keeps this pointer, so it must not be used after the scene is gone
        // or its translation replaced. A scene without a translation gives the identity.
        XLATEOBJ* x = xo();
        return [x](ULONG index) { return XLATEOBJ_iXlate(x, index); };
    }
    // The rectangles are taken by value, so callers can pass const ones while the engine gets
    // addresses of local copies.
    BOOL stretch(RECTL dest, RECTL src, ULONG mode, CLIPOBJ* clip = nullptr,
                 COLORADJUSTMENT* pca = nullptr, POINTL* origin = nullptr) {
        return EngStretchBlt(target.so(), source.so(), nullptr, clip, xo(), pca, origin, &dest,
                             &src, nullptr, mode);
    }
};

// COLORONCOLOR done the slow way: each visible target pixel of the destination whose centre
// sample lies in the source bitmap (and whose mask pixel, when asked, is 1) takes that sample.
raster nearest_reference(
    const raster& before, const raster& source, RECTL d, RECTL s,
    const std::function<ULONG(ULONG)>& translate,
    const std::function<bool(LONG, LONG)>& visible = [](LONG, LONG) { return true; },
    const std::function<bool(std::int64_t, std::int64_t)>& drawn =
        [](std::int64_t, std::int64_t) { return true; }) {
    // Starts from the target as it was, so a pixel that is skipped below is expected to keep its
    // old value.
    raster after = before;
    const axis_ref ax(d.left, d.right, s.left, s.right);
    const axis_ref ay(d.top, d.bottom, s.top, s.bottom);
    // An empty source would still give each target pixel the sample s_lo, yet it must draw
    // nothing. An empty destination needs no such care, because covers() is then false everywhere.
    if (ax.sw() == 0 || ay.sw() == 0) {
        return after;
    }
    for (LONG y = 0; y < before.height; ++y) {
        for (LONG x = 0; x < before.width; ++x) {
            if (!ax.covers(x) || !ay.covers(y) || !visible(x, y)) {
                continue;
            }
            const std::int64_t sx = ax.centre(x);
            const std::int64_t sy = ay.centre(y);
            // The sample is checked against the bitmap while still 64-bit; only then is it safe to
            // narrow it to LONG for reading.
            if (!source.inside(sx, sy) || !drawn(sx, sy)) {
                continue;
            }
            after.put(x, y,
                      translate(source.get(static_cast<LONG>(sx), static_cast<LONG>(sy))) &
                          keep_of(before));
        }
    }
    return after;
}

// The colour of a source index through a palette handle, or as an engine without palettes
// reads it for the format.
ULONG colour_of(const palette_handle& pal, const raster& source, ULONG index) {
    // The palette is looked up through the handle on each call, so the handle must still be alive.
    if (pal) {
        return find_palette(pal.get())->colours.colour_of(index);
    }
    switch (source.bits) {
    case 1:
        return index != 0 ? 0xFFFFFFu : 0u;
    case 8:
        // Without a palette an 8-bit index is a gray level: 0x64 reads as 0x646464.
        return index * 0x010101u;
    default:
        return index & 0xFFFFFFu;
    }
}

// HALFTONE onto a 24-bit target without palette: each channel's mean over the source pixels of
// the bitmap weighted by the exact share of them the target pixel covers, rounded to nearest.
raster average_reference(const raster& before, const raster& source, RECTL d, RECTL s,
                         const std::function<ULONG(ULONG)>& colour) {
    raster after = before;
    const axis_ref ax(d.left, d.right, s.left, s.right);
    const axis_ref ay(d.top, d.bottom, s.top, s.bottom);
    for (LONG y = 0; y < before.height; ++y) {
        for (LONG x = 0; x < before.width; ++x) {
            // Whether a pixel is drawn depends on its centre sample alone. A pixel whose area
            // crosses the source's edge is drawn if its centre is inside, and left as it was
            // otherwise.
            if (!ax.covers(x) || !ay.covers(y) || !source.inside(ax.centre(x), ay.centre(y))) {
                continue;
            }
            std::uint64_t sum[3] = {0, 0, 0};
            std::uint64_t area = 0;
            for (LONG sy = 0; sy < source.height; ++sy) {
                for (LONG sx = 0; sx < source.width; ++sx) {
                    // The loops already stay within the bitmap; this keeps them within the source
                    // rectangle too. Only pixels in both contribute to the mean.
                    if (sx < ax.s_lo || sx >= ax.s_hi || sy < ay.s_lo || sy >= ay.s_hi) {
                        continue;
                    }
                    // The horizontal and vertical shares multiply to the covered area, so a pixel
                    // covered by half each way weighs a quarter of a full one.
                    const std::uint64_t w = ax.coverage(x, sx) * ay.coverage(y, sy);
                    const ULONG rgb = colour(source.get(sx, sy));
                    sum[0] += w * red_of(rgb);
                    sum[1] += w * green_of(rgb);
                    sum[2] += w * blue_of(rgb);
                    // The divisor is the area actually summed, not the full area of the target
                    // pixel. Parts outside the bitmap therefore do not darken the mean. It cannot
                    // be 0, since the pixel under the centre is always partly covered.
                    area += w;
                }
            }
            ULONG level[3];
            for (int c = 0; c < 3; ++c) {
                // Adding half the divisor before dividing rounds to nearest with halves going up:
                // a sum of 5 over an area of 2 gives 12 / 4 = 3.
                level[c] = static_cast<ULONG>((2 * sum[c] + area) / (2 * area));
            }
            after.put(x, y, make_rgb(level[0], level[1], level[2]));
        }
    }
    return after;
}

// The threshold the ordered halftone uses at target pixel (x, y) for a halftone origin.
ULONG threshold_at(LONG x, LONG y, POINTL origin) {
    // The remainder of a negative number is negative in C++, so -3 % 16 is -3 and the second step
    // brings it to 13. The subtraction below is done in 64 bits because an origin may lie at
    // either end of the LONG range.
    auto wrap = [](std::int64_t v) { return static_cast<std::size_t>(((v % 16) + 16) % 16); };
    return halftone_matrix[wrap(std::int64_t{y} - origin.y) * 16 +
                           wrap(std::int64_t{x} - origin.x)];
}

ULONG gray_of_colour(ULONG rgb) {
    // The weights add up to 256, so a gray keeps its level exactly: (256 * g + 128) / 256 = g.
    // Full red gives (77 * 255 + 128) / 256 = 77.
    return (77 * red_of(rgb) + 150 * green_of(rgb) + 29 * blue_of(rgb) + 128) / 256;
}

TEST_F(StretchTest, ColorOnColorTakesTheCentreSampleAtEveryDepthPair) {
    struct scale_case {
        LONG sw, sh, dw, dh;
    };
    // Integer enlargements and reductions, no scale, and scales with no common factor.
    constexpr scale_case cases[] = {{4, 3, 8, 9},  {8, 9, 4, 3},   {5, 4, 5, 4},
                                    {7, 5, 3, 11}, {3, 2, 17, 13}, {12, 1, 5, 1}};
    std::mt19937 rng(739);
    for (ULONG tf : target_formats) {
        for (ULONG sf : source_formats) {
            for (const scale_case& c : cases) {
                for (bool translated : {false, true}) {
                    // Both bitmaps are larger than the rectangles used. A write outside the
                    // destination changes the border, and a read outside the source picks up
                    // random pixels that the reference does not use.
                    stretch_scene s(tf, {c.dw + 4, c.dh + 3}, sf, {c.sw + 2, c.sh + 2}, translated,
                                    rng);
                    const RECTL d{2, 1, 2 + c.dw, 1 + c.dh};
                    const RECTL src{1, 1, 1 + c.sw, 1 + c.sh};
                    // Taken before the call: the reference needs the untouched target both for the
                    // border and for its depth.
                    const raster before = s.target.snapshot();
                    const raster expected =
                        nearest_reference(before, s.source.snapshot(), d, src, s.translate());
                    ASSERT_TRUE(s.stretch(d, src, COLORONCOLOR));
                    EXPECT_TRUE(same_bits(s.target.snapshot(), expected))
                        << "target bpp " << before.bits << ", source format " << sf << ", " << c.sw
                        << "x" << c.sh << " onto " << c.dw << "x" << c.dh
                        << (translated ? ", translated" : "");
                }
            }
        }
    }
}

// An upright stretch serves as the reference. The same stretch with exchanged edges must give the
// same pixels in reverse order along each axis that is flipped.
TEST_F(StretchTest, MirroredRectanglesFlipTheImageAlongEachMirroredAxis) {
    struct mirror_case {
        bool dest_x, dest_y, source_x, source_y;
    };
    constexpr mirror_case cases[] = {{true, false, false, false}, {false, true, false, false},
                                     {true, true, false, false},  {false, false, true, true},
                                     {true, false, true, false},  {true, true, false, true}};
    std::mt19937 rng(5);
    for (ULONG mode : {COLORONCOLOR, HALFTONE}) {
        for (const mirror_case& c : cases) {
            stretch_scene plain(BMF_24BPP, {20, 14}, BMF_8BPP, {9, 7}, true, rng);
            // Made without a translation of its own; it then gets one from the plain scene's
            // palettes, along with that scene's pixels, so that only the rectangles differ.
            stretch_scene mirrored(BMF_24BPP, {20, 14}, BMF_8BPP, {9, 7}, false, rng);
            copy_pixels(mirrored.source, plain.source);
            mirrored.xlate = make_xlate(plain.source_palette.get(), plain.target_palette.get());
            copy_pixels(mirrored.target, plain.target);
            const RECTL d{3, 2, 18, 13};
            const RECTL src{1, 1, 8, 6};
            const RECTL md{c.dest_x ? d.right : d.left, c.dest_y ? d.bottom : d.top,
                           c.dest_x ? d.left : d.right, c.dest_y ? d.top : d.bottom};
            const RECTL ms{c.source_x ? src.right : src.left, c.source_y ? src.bottom : src.top,
                           c.source_x ? src.left : src.right, c.source_y ? src.top : src.bottom};
            ASSERT_TRUE(plain.stretch(d, src, mode));
            ASSERT_TRUE(mirrored.stretch(md, ms, mode));
            // Exchanging the edges on both sides of an axis cancels out, so a flip is expected
            // only when one side is reversed. The fifth case reverses x on both sides and expects
            // an upright image.
            const bool flip_x = c.dest_x != c.source_x;
            const bool flip_y = c.dest_y != c.source_y;
            const raster a = plain.target.snapshot();
            raster expected = a;
            for (LONG y = d.top; y < d.bottom; ++y) {
                for (LONG x = d.left; x < d.right; ++x) {
                    // The sum of the edges less one reflects a column: with edges 3 and 18, column
                    // 3 takes its value from column 17.
                    expected.put(x, y,
                                 a.get(flip_x ? d.left + d.right - 1 - x : x,
                                       flip_y ? d.top + d.bottom - 1 - y : y));
                }
            }
            EXPECT_TRUE(same_pixels(mirrored.target.snapshot(), expected))
                << "mode " << mode << ", flips " << flip_x << flip_y;
        }
    }
}

TEST_F(StretchTest, BlackOnWhiteAndWhiteOnBlackCombineTheSourcePixelsEachTargetPixelReplaces) {
    struct scale_case {
        LONG sw, sh, dw, dh;
    };
    constexpr scale_case cases[] = {{8, 6, 4, 3}, {9, 9, 3, 3}, {11, 7, 4, 5}, {3, 8, 7, 3}};
    std::mt19937 rng(21);
    for (ULONG mode : {BLACKONWHITE, WHITEONBLACK}) {
        for (ULONG sf : {BMF_1BPP, BMF_8BPP}) {
            for (ULONG tf : {BMF_1BPP, BMF_8BPP}) {
                for (const scale_case& c : cases) {
                    // The scene has a translation only when both depths are equal, so the combined
                    // index is checked with a translation and without one.
                    stretch_scene s(tf, {c.dw + 2, c.dh + 2}, sf, {c.sw + 1, c.sh + 1}, sf == tf,
                                    rng);
                    const RECTL d{1, 1, 1 + c.dw, 1 + c.dh};
                    const RECTL src{1, 0, 1 + c.sw, c.sh};
                    const raster before = s.target.snapshot();
                    const raster source = s.source.snapshot();
                    const axis_ref ax(d.left, d.right, src.left, src.right);
                    const axis_ref ay(d.top, d.bottom, src.top, src.bottom);
                    // The source pixels of each target pixel along an axis: those whose centres
                    // its area holds when shrinking, the centre sample otherwise.
                    auto along = [](const axis_ref& a, LONG t, LONG extent) {
                        std::vector<LONG> pixels;
                        // Each axis decides for itself. In the case of 3 x 8 onto 7 x 3 the width
                        // is enlarged and takes the single centre sample, while the height is
                        // reduced and combines several rows.
                        if (a.sw() <= a.dw()) {
                            pixels.push_back(static_cast<LONG>(a.centre(t)));
                            return pixels;
                        }
                        for (LONG j = static_cast<LONG>(a.s_lo); j < a.s_hi && j < extent; ++j) {
                            // Each source pixel has one owner, so no pixel is combined into two
                            // target pixels. Reducing 8 to 4, target step 0 gets source pixels 0
                            // and 1.
                            if (a.owner(j) == a.step(t)) {
                                pixels.push_back(j);
                            }
                        }
                        return pixels;
                    };
                    raster expected = before;
                    const std::function<ULONG(ULONG)> translate = s.translate();
                    for (LONG y = d.top; y < d.bottom; ++y) {
                        for (LONG x = d.left; x < d.right; ++x) {
                            // The value that changes nothing in the operation that follows: all
                            // ones for AND, zero for OR.
                            ULONG v = mode == BLACKONWHITE ? keep_of(source) : 0;
                            for (LONG sy : along(ay, y, source.height)) {
                                for (LONG sx : along(ax, x, source.width)) {
                                    // The raw source indices are combined bit by bit and only the
                                    // result is translated. At 8 bits, 0xF0 and 0x3C give 0x30
                                    // with AND and 0xFC with OR; translating first could give
                                    // something else.
                                    v = mode == BLACKONWHITE ? v & source.get(sx, sy)
                                                             : v | source.get(sx, sy);
                                }
                            }
                            expected.put(x, y, translate(v) & keep_of(before));
                        }
                    }
                    ASSERT_TRUE(s.stretch(d, src, mode));
                    EXPECT_TRUE(same_bits(s.target.snapshot(), expected))
                        << "mode " << mode << ", source format " << sf << ", target format " << tf
                        << ", " << c.sw << "x" << c.sh << " onto " << c.dw << "x" << c.dh;
                }
            }
        }
    }
}

// At one to one each target pixel covers exactly one source pixel, so its mean is that pixel's
// colour. A target that can show the colour exactly must get it without any dither, whether an
// adjustment is passed or not.
TEST_F(StretchTest, HalftoneAtScaleOneCopiesEveryPixelWithoutAdjustment) {
    COLORADJUSTMENT unsized = default_adjustment;
    // A record with size 0 and otherwise default fields must give the same plain copy as the
    // default record and as none at all.
    unsized.caSize = 0;
    COLORADJUSTMENT defaults = default_adjustment;
    struct copy_case {
        ULONG format;
        COLORADJUSTMENT* pca;
    };
    const copy_case cases[] = {{BMF_24BPP, nullptr}, {BMF_24BPP, &defaults}, {BMF_24BPP, &unsized},
                               {BMF_8BPP, nullptr},  {BMF_8BPP, &defaults},  {BMF_1BPP, &defaults}};
    std::mt19937 rng(3);
    for (const copy_case& c : cases) {
        stretch_scene s(c.format, {23, 11}, c.format, {23, 11}, false, rng);
        const RECTL all{0, 0, 23, 11};
        ASSERT_TRUE(s.stretch(all, all, HALFTONE, nullptr, c.pca));
        EXPECT_TRUE(same_pixels(s.target.snapshot(), s.source.snapshot()))
            << "format " << c.format << (c.pca ? ", default adjustment" : ", no adjustment");
    }
}

TEST_F(StretchTest, HalftoneAtScaleOneKeepsEveryColourThroughATranslation) {
    std::mt19937 rng(4);
    stretch_scene s(BMF_24BPP, {17, 9}, BMF_24BPP, {17, 9}, true, rng);
    const RECTL all{0, 0, 17, 9};
    COLORADJUSTMENT defaults = default_adjustment;
    ASSERT_TRUE(s.stretch(all, all, HALFTONE, nullptr, &defaults));
    const raster source = s.source.snapshot();
    const raster target = s.target.snapshot();
    for (LONG y = 0; y < 9; ++y) {
        for (LONG x = 0; x < 17; ++x) {
            // Colours are compared rather than indices, because the two sides have their own
            // palettes and may give one colour different pixel values.
            ASSERT_EQ(colour_of(s.target_palette, target, target.get(x, y)),
                      colour_of(s.source_palette, source, source.get(x, y)))
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

// At one to one a 24-bit target shows each source pixel's own colour, whichever byte order
// either side's palette gives, and only inside the clip.
TEST_F(StretchTest, HalftoneAtScaleOneOnto24BitsKeepsColoursAcrossByteOrdersAndClips) {
    // The value 0 stands for a side without a palette of its own; the other two differ in which
    // byte holds red.
    const ULONG orders[] = {0, PAL_RGB, PAL_BGR};
    std::mt19937 rng(12);
    for (ULONG from : orders) {
        for (ULONG to : orders) {
            for (bool clipped : {false, true}) {
                stretch_scene s(BMF_24BPP, {29, 13}, BMF_24BPP, {31, 17}, false, rng);
                // A translation is made from two handles. If only one side names an order, the
                // other therefore gets a PAL_RGB palette, and with neither named the scene keeps
                // no translation.
                if (from != 0 || to != 0) {
                    s.source_palette = palette_handle(
                        EngCreatePalette(from != 0 ? from : PAL_RGB, 0, nullptr, 0, 0, 0));
                    s.target_palette = palette_handle(
                        EngCreatePalette(to != 0 ? to : PAL_RGB, 0, nullptr, 0, 0, 0));
                    s.xlate = make_xlate(s.source_palette.get(), s.target_palette.get());
                }
                // The rectangles overlap and leave gaps between them, so rows are cut into
                // different numbers of spans.
                const region shape = region::from_rects(
                    std::vector<RECTL>{{2, 1, 9, 12}, {12, 3, 27, 5}, {5, 8, 24, 11}});
                const object_ptr<clip_object> clip = make_clip(shape);
                ASSERT_TRUE(clip);
                // Both rectangles are 26 x 12, so the scale is one and target pixel (x, y) shows
                // source pixel (x + 4, y + 4). The first destination column, -1, lies off the
                // surface.
                const RECTL d{-1, 0, 25, 12};
                const RECTL src{3, 4, 29, 16};
                const raster source = s.source.snapshot();
                const raster before = s.target.snapshot();
                ASSERT_TRUE(s.stretch(d, src, HALFTONE, clipped ? &clip->co : nullptr));
                const raster after = s.target.snapshot();
                for (LONG y = 0; y < after.height; ++y) {
                    for (LONG x = 0; x < after.width; ++x) {
                        // The destination clipped to the surface, and to the region when one is
                        // passed. Pixels outside must still show the colour they had before.
                        const bool drawn =
                            x >= 0 && x < 25 && y < 12 && (!clipped || shape.contains(x, y));
                        const ULONG expected =
                            drawn ? colour_of(s.source_palette, source, source.get(x + 4, y + 4))
                                  : colour_of(s.target_palette, before, before.get(x, y));
                        ASSERT_EQ(colour_of(s.target_palette, after, after.get(x, y)), expected)
                            << "pixel (" << x << ", " << y << "), palettes " << from << " to " << to
                            << (clipped ? ", clipped" : "");
                    }
                }
            }
        }
    }
}

TEST_F(StretchTest, HalftoneOnto24BitsAveragesTheExactShareOfEverySourcePixel) {
    struct scale_case {
        LONG sw, sh, dw, dh;
    };
    // Rows of a 1-bit source at one to one and enlarged span whole bytes and parts of bytes.
    constexpr scale_case cases[] = {{8, 6, 4, 3}, {9, 9, 3, 3},  {7, 5, 3, 2},   {5, 4, 5, 4},
                                    {3, 2, 7, 5}, {10, 3, 4, 7}, {37, 3, 37, 3}, {13, 2, 29, 3}};
    std::mt19937 rng(6);
    for (ULONG sf : source_formats) {
        for (const scale_case& c : cases) {
            for (bool translated : {false, true}) {
                // The source rectangle starts at column 2 and ends at the bitmap's last column, so
                // its left edge falls inside a byte at 1 bit.
                stretch_scene s(BMF_24BPP, {c.dw + 3, c.dh + 2}, sf, {c.sw + 2, c.sh + 1}, false,
                                rng);
                // The translated scenes get their palettes here rather than from the constructor,
                // since the target must be a PAL_RGB palette for the values the reference writes.
                if (translated) {
                    s.source_palette = palette_for(sf, true, rng);
                    s.target_palette =
                        palette_handle(EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0));
                    s.xlate = make_xlate(s.source_palette.get(), s.target_palette.get());
                }
                const RECTL d{1, 1, 1 + c.dw, 1 + c.dh};
                const RECTL src{2, 0, 2 + c.sw, c.sh};
                const raster source = s.source.snapshot();
                // Without a translation a 24- or 32-bit source is read as the target's colours.
                const raster expected =
                    average_reference(s.target.snapshot(), source, d, src, [&](ULONG index) {
                        // Reads the source's own palette when there is one, and the default
                        // meaning of the format otherwise, so one reference serves both rounds.
                        return colour_of(s.source_palette, source, index);
                    });
                ASSERT_TRUE(s.stretch(d, src, HALFTONE));
                EXPECT_TRUE(same_bits(s.target.snapshot(), expected))
                    << "source format " << sf << ", " << c.sw << "x" << c.sh << " onto " << c.dw
                    << "x" << c.dh << (translated ? ", translated" : "");
            }
        }
    }
}

// A flat source has the same mean everywhere, so the number of white dots depends on the level
// alone. All 256 levels are tried on a 1-bit target, and each must come through an 8-bit target
// unchanged.
TEST_F(StretchTest, HalftoneOfAFlatGrayGivesTheDotDensityOfEveryLevel) {
    std::mt19937 rng(7);
    test_bitmap source(BMF_24BPP, 32, 32);
    std::optional<LONG> previous;
    for (ULONG level = 0; level < 256; ++level) {
        fill_pixels(source, level * 0x010101u);
        // Scale 2 averages four equal pixels into one, which must not shift the level.
        for (LONG scale : {1, 2}) {
            test_bitmap bilevel(BMF_1BPP, 16, 16);
            // Starts from random dots, so a pixel the stretch fails to write, black or white, is
            // likely to upset the count.
            bilevel.randomize(rng);
            RECTL d{0, 0, 16, 16};
            RECTL src{0, 0, 16 * scale, 16 * scale};
            ASSERT_TRUE(EngStretchBlt(bilevel.so(), source.so(), nullptr, nullptr, nullptr, nullptr,
                                      nullptr, &d, &src, nullptr, HALFTONE));
            const raster dots = bilevel.snapshot();
            // Dots in one full period of the pattern. The count may differ from level * 256 / 255
            // by at most one: level 100 asks for 100.4, so 100 or 101 dots pass.
            LONG white = 0;
            for (LONG y = 0; y < 16; ++y) {
                for (LONG x = 0; x < 16; ++x) {
                    white += static_cast<LONG>(dots.get(x, y));
                }
            }
            // One 16 x 16 cell shows the level as its share of 256 white dots.
            EXPECT_LE(std::abs(white * 255.0 - level * 256.0), 255.0) << "level " << level;
            // The two ends allow no tolerance: black must have no white dot and white no black
            // one.
            if (level == 0 || level == 255) {
                EXPECT_EQ(white, level == 0 ? 0 : 256) << "level " << level;
            }
            if (level == 128) {
                EXPECT_LE(std::abs(white - 128), 1);
            }
            // Only the unreduced counts are compared with one another, so that a brighter level
            // cannot give fewer dots than the one before it.
            if (scale == 1) {
                EXPECT_GE(white, previous.value_or(0)) << "level " << level;
                previous = white;
            }
        }
        test_bitmap gray(BMF_8BPP, 8, 8);
        RECTL d{0, 0, 8, 8};
        RECTL src{3, 3, 11, 11};
        ASSERT_TRUE(EngStretchBlt(gray.so(), source.so(), nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &d, &src, nullptr, HALFTONE));
        const raster g = gray.snapshot();
        for (LONG y = 0; y < 8; ++y) {
            for (LONG x = 0; x < 8; ++x) {
                ASSERT_EQ(g.get(x, y), level) << "a palette gray is kept exactly";
            }
        }
    }
}

// The expected pixels are worked out from the definition: the gray of each source pixel, their
// mean in steps of 1/256 level, then a comparison with the threshold at that pixel. The reductions
// are whole numbers, so each target pixel covers k * k whole source pixels.
TEST_F(StretchTest, HalftoneOntoGrayTargetsDithersTheFineMeanWithThePhasedMatrix) {
    std::mt19937 rng(8);
    for (ULONG tf : {BMF_1BPP, BMF_8BPP}) {
        for (ULONG sf : source_formats) {
            for (LONG k : {1, 2, 3}) {
                stretch_scene s(tf, {37, 21}, sf, {37 * k, 21 * k}, false, rng);
                // Negative origins and origins beyond one period are included, to check that the
                // phase wraps in both directions.
                POINTL origin{random_in(rng, -40, 40), random_in(rng, -40, 40)};
                const RECTL d{0, 0, 37, 21};
                const RECTL src{0, 0, 37 * k, 21 * k};
                const raster source = s.source.snapshot();
                raster expected = s.target.snapshot();
                for (LONG y = 0; y < 21; ++y) {
                    for (LONG x = 0; x < 37; ++x) {
                        ULONG sum = 0;
                        for (LONG sy = y * k; sy < (y + 1) * k; ++sy) {
                            for (LONG sx = x * k; sx < (x + 1) * k; ++sx) {
                                // Each source colour is turned into gray before the averaging.
                                // Averaging the channels first would round at a different point
                                // and could change the result.
                                sum += gray_of_colour(
                                    colour_of(s.source_palette, source, source.get(sx, sy)));
                            }
                        }
                        const ULONG area = static_cast<ULONG>(k * k);
                        // The mean times 256, rounded to nearest, so that the fraction survives
                        // for the dither. Levels 100, 100, 101 and 101 sum to 402 with area 4 and
                        // give 25728, which is 100.5 * 256.
                        const ULONG fine = (2 * 256 * sum + area) / (2 * area);
                        const ULONG t = threshold_at(x, y, origin);
                        if (tf == BMF_1BPP) {
                            // The pixel is white when level / 255 exceeds (t + 1/2) / 256, written
                            // without fractions. Level 128 gives fine 32768 and 65536 > (2 * t +
                            // 1) * 255, true for t up to 128. Level 0 passes no threshold and
                            // level 255 passes every one.
                            expected.put(x, y, 2 * fine > (2 * t + 1) * 255 ? 1 : 0);
                        } else {
                            const ULONG low = fine / 256;
                            // The fraction decides between two neighbouring grays: 25728 gives low
                            // 100 with 128 left over, so thresholds up to 127 take 101 and the
                            // others 100. A whole level has no remainder and stays. The test
                            // against 255 keeps white from going past the last index.
                            const bool up = low < 255 && 2 * (fine - 256 * low) > 2 * t + 1;
                            expected.put(x, y, up ? low + 1 : low);
                        }
                    }
                }
                ASSERT_TRUE(s.stretch(d, src, HALFTONE, nullptr, nullptr, &origin));
                EXPECT_TRUE(same_bits(s.target.snapshot(), expected))
                    << "target format " << tf << ", source format " << sf << ", reduced " << k
                    << " times";
            }
        }
    }
}

TEST_F(StretchTest, HalftoneOriginShiftsThePattern) {
    test_bitmap source(BMF_24BPP, 4, 4);
    // One flat gray, so any difference between pixels comes from the pattern and not from the
    // image.
    fill_pixels(source, 0x646464);
    struct shift_case {
        POINTL origin;
    };
    // A small shift, a negative one, a shift by whole periods that must change nothing, and the
    // ends of the LONG range, where subtracting the origin in 32 bits would overflow.
    constexpr shift_case cases[] = {{{3, 5}}, {{-1, 0}}, {{16, -16}}, {{most, least}}};
    test_bitmap plain(BMF_1BPP, 40, 40);
    RECTL d{0, 0, 40, 40};
    RECTL src{0, 0, 4, 4};
    ASSERT_TRUE(EngStretchBlt(plain.so(), source.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                              &d, &src, nullptr, HALFTONE));
    const raster a = plain.snapshot();
    for (const shift_case& c : cases) {
        test_bitmap shifted(BMF_1BPP, 40, 40);
        POINTL origin = c.origin;
        ASSERT_TRUE(EngStretchBlt(shifted.so(), source.so(), nullptr, nullptr, nullptr, nullptr,
                                  &origin, &d, &src, nullptr, HALFTONE));
        const raster b = shifted.snapshot();
        // Maps a pixel back to the first 16 x 16 cell of the unshifted image. The 40 x 40 target
        // holds more than two periods each way, so the repetition is checked as well.
        auto wrap = [](std::int64_t v) { return static_cast<LONG>(((v % 16) + 16) % 16); };
        for (LONG y = 0; y < 40; ++y) {
            for (LONG x = 0; x < 40; ++x) {
                ASSERT_EQ(b.get(x, y), a.get(wrap(x - std::int64_t{c.origin.x}),
                                             wrap(y - std::int64_t{c.origin.y})))
                    << "origin (" << c.origin.x << ", " << c.origin.y << "), pixel (" << x << ", "
                    << y << ")";
            }
        }
    }
}

TEST_F(StretchTest, HalftoneMatrixSpreadsEveryLevelEvenly) {
    // Counts how often each threshold occurs. All 256 must occur once, because a repeated value
    // would make one level add two dots and another none.
    std::vector<int> seen(256, 0);
    for (BYTE t : halftone_matrix) {
        ++seen[t];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256) << "each threshold once";
    // Every aligned block of 2^k x 2^k cells holds its share of the dots of any level, within one.
    for (int side : {2, 4, 8}) {
        for (int level = 0; level <= 256; ++level) {
            for (int by = 0; by < 16; by += side) {
                for (int bx = 0; bx < 16; bx += side) {
                    int dots = 0;
                    for (int y = by; y < by + side; ++y) {
                        for (int x = bx; x < bx + side; ++x) {
                            // The comparison adds 1 for each threshold below the level, which is
                            // the number of dots the block shows at that level.
                            dots += halftone_matrix[static_cast<std::size_t>(y * 16 + x)] < level;
                        }
                    }
                    // A block of side 2 at level 100 has a share of 100 * 4 / 256 = 1.56, so it
                    // may hold 1 or 2 dots. Without this bound dots could gather in one part of
                    // the cell and show as blotches.
                    const double share = level * side * side / 256.0;
                    ASSERT_LE(std::abs(dots - share), 1.0)
                        << "block side " << side << ", level " << level;
                }
            }
        }
    }
}

TEST_F(StretchTest, HalftoneOntoAColourPaletteTakesTheNearestEntryOfTheMean) {
    test_bitmap source(BMF_24BPP, 8, 2);
    raster r = source.snapshot();
    for (LONG x = 0; x < 8; ++x) {
        // Colours have red in the low byte. The left half is red over darker red and the right
        // half blue over green, so each target pixel has to average two rows.
        r.put(x, 0, x < 4 ? 0x0000FF : 0xFF0000);
        r.put(x, 1, x < 4 ? 0x0000F0 : 0x00FF00);
    }
    source.load(r);
    ULONG entries[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x7F7F00, 0xFFFFFF};
    palette_handle pal(EngCreatePalette(PAL_INDEXED, 6, entries, 0, 0, 0));
    test_bitmap target(BMF_8BPP, 2, 1);
    // The palette belongs to the target surface and no translation is passed, so the stretch has
    // to find the colours through the surface.
    find_surface(target.so())->set_palette(pal.get());
    RECTL d{0, 0, 2, 1};
    RECTL src{0, 0, 8, 2};
    ASSERT_TRUE(EngStretchBlt(target.so(), source.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                              &d, &src, nullptr, HALFTONE));
    // Red over slightly darker red; half green and half blue.
    EXPECT_EQ(target.snapshot().get(0, 0), 1u);
    // The mean has about 127 in both green and blue, which is entry 4, 0x7F7F00. Neither colour in
    // the source is that entry, so taking a sample instead of the mean would fail.
    EXPECT_EQ(target.snapshot().get(1, 0), 4u);
}

TEST_F(StretchTest, ColourAdjustmentAppliesReferenceLevelsContrastBrightnessGammaAndNegative) {
    struct adjust_case {
        const char* name;
        COLORADJUSTMENT ca;
    };
    // Builds a record that differs from the default only in what the passed function changes, so
    // each row tests its own fields.
    auto with = [](auto change) {
        COLORADJUSTMENT ca = default_adjustment;
        change(ca);
        return ca;
    };
    const adjust_case cases[] = {
        {"reference black and white",
         with([](auto& c) { c.caReferenceBlack = 2000, c.caReferenceWhite = 8000; })},
        {"red gamma", with([](auto& c) { c.caRedGamma = 20000; })},
        {"green and blue gamma",
         with([](auto& c) { c.caGreenGamma = 5000, c.caBlueGamma = 2500; })},
        {"contrast", with([](auto& c) { c.caContrast = 50; })},
        {"brightness", with([](auto& c) { c.caBrightness = -40; })},
        {"negative", with([](auto& c) { c.caFlags = CA_NEGATIVE; })},
        {"out of range values are clamped", with([](auto& c) {
             c.caReferenceBlack = 9000, c.caReferenceWhite = 100, c.caRedGamma = 1;
         })},
    };
    // Every level on each channel.
    test_bitmap source(BMF_24BPP, 256, 3);
    raster r = source.snapshot();
    // One row for each channel and one column for each level, with the other two channels at 0. A
    // curve applied to the wrong channel would show at once.
    for (LONG x = 0; x < 256; ++x) {
        r.put(x, 0, static_cast<ULONG>(x));
        r.put(x, 1, static_cast<ULONG>(x) << 8);
        r.put(x, 2, static_cast<ULONG>(x) << 16);
    }
    source.load(r);
    for (const adjust_case& c : cases) {
        const COLORADJUSTMENT& ca = c.ca;
        // The expected curve in floating point: reference levels, then contrast and brightness,
        // then gamma, then the negative. The order matters, since each step works on the clamped
        // result of the one before.
        auto curve = [&](int level, WORD gamma) {
            // Black is limited to 0.4 and white to at least 0.6, so the divisor below is at least
            // 0.2. The last row asks for 9000 and 100 and is treated as 4000 and 6000.
            const double black = std::clamp<int>(ca.caReferenceBlack, 0, 4000) / 10000.0;
            const double white = std::clamp<int>(ca.caReferenceWhite, 6000, 10000) / 10000.0;
            // With black at 2000 and white at 8000, levels up to 51 (0.2) become 0 and levels from
            // 204 (0.8) become 1, with the range between stretched evenly.
            double v = std::clamp((level / 255.0 - black) / (white - black), 0.0, 1.0);
            // Contrast turns about the middle level: 50 multiplies the distance from 0.5 by 1.5.
            // Brightness then shifts the result, so -40 lowers it by 0.2.
            v = std::clamp(0.5 + (v - 0.5) * (1 + ca.caContrast / 100.0) + ca.caBrightness / 200.0,
                           0.0, 1.0);
            // A gamma of 20000 gives an exponent of 0.5, which lifts 0.25 to 0.5. The gamma of 1
            // in the last row is raised to 2500 and gives an exponent of 4.
            v = std::pow(v, 10000.0 / std::clamp<int>(gamma, 2500, 65000));
            if ((ca.caFlags & CA_NEGATIVE) != 0) {
                v = 1 - v;
            }
            return static_cast<ULONG>(std::lround(v * 255));
        };
        test_bitmap target(BMF_24BPP, 256, 3);
        RECTL all{0, 0, 256, 3};
        COLORADJUSTMENT pca = ca;
        ASSERT_TRUE(EngStretchBlt(target.so(), source.so(), nullptr, nullptr, nullptr, &pca,
                                  nullptr, &all, &all, nullptr, HALFTONE));
        const raster out = target.snapshot();
        for (LONG x = 0; x < 256; ++x) {
            // A channel that is 0 in the source need not stay 0: the negative turns it into 255.
            // The other two channels are therefore expected at the curve's value for 0.
            const ULONG zero_r = curve(0, ca.caRedGamma);
            const ULONG zero_g = curve(0, ca.caGreenGamma);
            const ULONG zero_b = curve(0, ca.caBlueGamma);
            ASSERT_EQ(out.get(x, 0), make_rgb(curve(x, ca.caRedGamma), zero_g, zero_b))
                << c.name << ", red " << x;
            ASSERT_EQ(out.get(x, 1), make_rgb(zero_r, curve(x, ca.caGreenGamma), zero_b))
                << c.name << ", green " << x;
            ASSERT_EQ(out.get(x, 2), make_rgb(zero_r, zero_g, curve(x, ca.caBlueGamma)))
                << c.name << ", blue " << x;
        }
    }
}

TEST_F(StretchTest, SourceRectanglesPartlyOutsideTheSourceMapOnlyThePartInside) {
    // Overlaps on different sides, a rectangle beyond the bitmap on several sides at once, and one
    // reversed on both axes.
    const RECTL rects[] = {
        {-5, -3, 15, 9}, {4, 2, 14, 12}, {-20, 1, 3, 4}, {8, -7, 9, 40}, {14, 9, -6, -3}};
    std::mt19937 rng(9);
    for (ULONG mode : {COLORONCOLOR, HALFTONE}) {
        for (const RECTL& src : rects) {
            stretch_scene s(BMF_24BPP, {30, 24}, BMF_24BPP, {10, 6}, false, rng);
            const RECTL d{1, 2, 29, 22};
            const raster before = s.target.snapshot();
            const raster source = s.source.snapshot();
            // The scale is that of the whole source rectangle and not of the part inside. With
            // source -5 to 15 on 28 target columns, steps 0 to 6 sample columns below 0 and are
            // left alone; step 7 gives 15 * 20 / 56 = 5, source column 0.
            const raster expected =
                mode == COLORONCOLOR
                    ? nearest_reference(before, source, d, src, [](ULONG i) { return i; })
                    : average_reference(before, source, d, src,
                                        [](ULONG i) { return i & 0xFFFFFF; });
            ASSERT_TRUE(s.stretch(d, src, mode));
            EXPECT_TRUE(same_bits(s.target.snapshot(), expected))
                << "mode " << mode << ", source " << src;
        }
    }
}

TEST_F(StretchTest, ComplexClipRegionsLimitEveryMode) {
    struct shape_case {
        ULONG source_format;
        SIZEL source_size;
        RECTL d;
    };
    // Stretched, and a 1-bit source at one to one, whose rows the clip cuts inside its bytes.
    const shape_case cases[] = {{BMF_24BPP, {13, 29}, {-2, 1, 31, 25}},
                                {BMF_1BPP, {40, 21}, {-3, -1, 37, 20}}};
    std::mt19937 rng(10);
    for (const shape_case& c : cases) {
        for (ULONG mode : modes) {
            for (ULONG tf : target_formats) {
                for (int round = 0; round < 6; ++round) {
                    // Two scenes with equal contents: one is stretched whole, the other through
                    // the clip. The clip may only choose pixels and must not move samples or the
                    // halftone pattern.
                    stretch_scene clipped(tf, {33, 19}, c.source_format, c.source_size, false, rng);
                    stretch_scene whole(tf, {33, 19}, c.source_format, c.source_size, false, rng);
                    copy_scene(whole, clipped);
                    const random_clip_region clipping(rng, 1, 7, {33, 19}, {14, 6});
                    ASSERT_TRUE(clipping.clip);
                    const RECTL src{0, 0, c.source_size.cx, c.source_size.cy};
                    const raster before = clipped.target.snapshot();
                    ASSERT_TRUE(whole.stretch(c.d, src, mode));
                    ASSERT_TRUE(clipped.stretch(c.d, src, mode, &clipping.clip->co));
                    // Expects the unclipped result inside the region and the old pixels outside
                    // it.
                    const raster expected =
                        merged_inside(before, whole.target.snapshot(), clipping.shape);
                    EXPECT_TRUE(same_bits(clipped.target.snapshot(), expected))
                        << "mode " << mode << ", source format " << c.source_format
                        << ", target format " << tf << ", round " << round;
                }
            }
        }
    }
}

TEST_F(StretchTest, RectanglesThatMapNothingDrawNothingAndSucceed) {
    struct empty_case {
        const char* name;
        RECTL dest;
        RECTL src;
    };
    // In the last row five source pixels, -4 to 0, go onto two target pixels. Their centre samples
    // are -3 and -1, both outside, so nothing is drawn even though the second pixel's area reaches
    // source pixel 0.
    const empty_case cases[] = {
        {"no destination width", {4, 1, 4, 9}, {0, 0, 5, 5}},
        {"no destination height", {1, 3, 9, 3}, {0, 0, 5, 5}},
        {"no source width", {0, 0, 9, 9}, {2, 0, 2, 5}},
        {"no source height", {0, 0, 9, 9}, {0, 4, 5, 4}},
        {"destination beside the surface", {12, 0, 30, 9}, {0, 0, 5, 5}},
        {"destination above the surface", {0, -20, 9, -1}, {0, 0, 5, 5}},
        {"source beside the bitmap", {0, 0, 9, 9}, {5, 0, 9, 5}},
        {"source before the bitmap", {0, 0, 9, 9}, {-9, -9, 0, 0}},
        {"every sample just outside", {0, 0, 2, 2}, {-4, -4, 1, 1}},
    };
    std::mt19937 rng(11);
    for (ULONG mode : modes) {
        for (const empty_case& c : cases) {
            stretch_scene s(BMF_8BPP, {10, 10}, BMF_8BPP, {5, 5}, false, rng);
            expect_draws_nothing(
                s.target, [&] { return s.stretch(c.dest, c.src, mode); },
                std::string(c.name) + ", mode " + std::to_string(mode));
        }
    }
}

TEST_F(StretchTest, ExtremeCoordinatesNeverReachOutsideEitherBitmap) {
    struct extreme_case {
        RECTL dest;
        RECTL src;
    };
    // Huge destinations, huge sources, both at once, reversed edges and a destination far to the
    // right of the surface. With a full-range destination and seven source columns, all twelve
    // visible columns show source column 3, because they lie at the middle of the span.
    const extreme_case cases[] = {
        {{least, least, most, most}, {0, 0, 7, 5}},  {{most, most, least, least}, {0, 0, 7, 5}},
        {{0, 0, 12, 9}, {least, least, most, most}}, {{12, 9, 0, 0}, {most, least, least, most}},
        {{least, 0, most, 9}, {least, 0, most, 5}},  {{-3, -2, 15, 11}, {-1, -1, 8, 6}},
        {{most - 3, 0, most, 5}, {0, 0, 7, 5}},
    };
    std::mt19937 rng(12);
    for (ULONG mode : modes) {
        for (const extreme_case& c : cases) {
            stretch_scene s(BMF_8BPP, {12, 9}, BMF_8BPP, {7, 5}, false, rng);
            const raster before = s.target.snapshot();
            const raster source = s.source.snapshot();
            ASSERT_TRUE(s.stretch(c.dest, c.src, mode)) << c.dest << " " << c.src;
            // Only this mode is compared with a reference. The other modes are required to succeed
            // on the same rectangles.
            if (mode == COLORONCOLOR) {
                EXPECT_TRUE(
                    same_bits(s.target.snapshot(), nearest_reference(before, source, c.dest, c.src,
                                                                     [](ULONG i) { return i; })))
                    << c.dest << " from " << c.src;
            }
        }
    }
}

TEST_F(StretchTest, MaskChoosesTheTargetPixelsByTheSourcePixelTheyShow) {
    std::mt19937 rng(13);
    struct mask_case {
        RECTL dest;
        RECTL src;
        POINTL origin;
    };
    // An enlargement, a reduction with a shifted mask, and a destination reversed on both axes
    // with a negative mask origin.
    const mask_case cases[] = {{{0, 0, 24, 18}, {1, 1, 9, 7}, {0, 0}},
                               {{2, 1, 10, 7}, {0, 0, 16, 12}, {3, 2}},
                               {{20, 15, 1, 1}, {2, 2, 14, 12}, {-4, 1}}};
    for (ULONG mode : {COLORONCOLOR, HALFTONE}) {
        for (const mask_case& c : cases) {
            stretch_scene s(BMF_24BPP, {26, 19}, BMF_24BPP, {16, 12}, false, rng);
            // Smaller than the source, so some samples fall outside the mask. Those pixels are
            // expected to stay undrawn.
            test_bitmap mask(BMF_1BPP, 13, 11);
            mask.randomize(rng);
            // Gets the same pixels and is stretched without the mask, which supplies the value
            // each drawn pixel must have.
            stretch_scene unmasked(BMF_24BPP, {26, 19}, BMF_24BPP, {16, 12}, false, rng);
            copy_pixels(unmasked.source, s.source);
            copy_pixels(unmasked.target, s.target);
            RECTL d = c.dest;
            RECTL src = c.src;
            POINTL origin = c.origin;
            const raster before = s.target.snapshot();
            const raster bits = mask.snapshot();
            ASSERT_TRUE(unmasked.stretch(d, src, mode));
            ASSERT_TRUE(EngStretchBlt(s.target.so(), s.source.so(), mask.so(), nullptr, nullptr,
                                      nullptr, nullptr, &d, &src, &origin, mode));
            // Each drawn pixel is the unmasked result where its sample's mask pixel is 1.
            const axis_ref ax(d.left, d.right, src.left, src.right);
            const axis_ref ay(d.top, d.bottom, src.top, src.bottom);
            const raster all = unmasked.target.snapshot();
            raster expected = before;
            for (LONG y = 0; y < before.height; ++y) {
                for (LONG x = 0; x < before.width; ++x) {
                    if (!ax.covers(x) || !ay.covers(y)) {
                        continue;
                    }
                    // The mask origin goes with the upper left corner of the source rectangle, and
                    // the sample's offset from that corner is added. In the second case target
                    // column 2 samples source column 1, so it looks at mask column 3 + 1 = 4.
                    const std::int64_t mx = origin.x + ax.centre(x) - ax.s_lo;
                    const std::int64_t my = origin.y + ay.centre(y) - ay.s_lo;
                    if (bits.inside(mx, my) &&
                        bits.get(static_cast<LONG>(mx), static_cast<LONG>(my)) != 0) {
                        expected.put(x, y, all.get(x, y));
                    }
                }
            }
            EXPECT_TRUE(same_bits(s.target.snapshot(), expected))
                << "mode " << mode << ", destination " << d;
        }
    }
}

// The stretched source goes through EngBitBlt's ROP4 exactly as a stretched copy would.
TEST_F(StretchTest, StretchBltRopAppliesItsRop4ToTheStretchedSource) {
    // The low byte applies where the mask is 1 and the high byte where it is 0. 0xAACC thus copies
    // the source under the mask and keeps the target elsewhere, and 0xCCAA does the reverse.
    // 0xF0F0 and 0x5A5A use the pattern without the source.
    constexpr ROP4 rops[] = {0xCCCC, 0x8888, 0x6666, 0xF0F0, 0x5A5A,
                             0xB8B8, 0xE2E2, 0xAACC, 0xCCAA};
    std::mt19937 rng(14);
    for (ULONG tf : target_formats) {
        for (ROP4 rop4 : rops) {
            for (bool with_mask : {false, true}) {
                stretch_scene s(tf, {21, 13}, BMF_8BPP, {9, 11}, true, rng);
                test_bitmap pattern(tf, 5, 3);
                pattern.randomize(rng);
                const object_ptr<brush_object> brush =
                    make_pattern_brush(pattern.object(), s.target.object());
                ASSERT_TRUE(brush);
                test_bitmap mask(BMF_1BPP, 9, 11);
                mask.randomize(rng);
                const object_ptr<clip_object> clip = make_clip(
                    region::from_rects(std::vector<RECTL>{{0, 0, 12, 9}, {5, 9, 21, 13}}));
                // Reversed in x and not a whole multiple of the source, so the ROP is tested
                // together with mirroring and uneven scaling.
                RECTL d{19, 1, 2, 12};
                RECTL src{0, 0, 9, 11};
                POINTL origin{random_in(rng, -5, 5), random_in(rng, -5, 5)};

                // The expected result: the stretch into a scratch bitmap (and the mask into
                // another), then EngBitBlt of those at the same place.
                test_bitmap stretched(tf, 21, 13);
                test_bitmap stretched_mask(BMF_1BPP, 21, 13);
                ASSERT_TRUE(EngStretchBlt(stretched.so(), s.source.so(), nullptr, nullptr, s.xo(),
                                          nullptr, nullptr, &d, &src, nullptr, COLORONCOLOR));
                // The mask goes through the same stretch as the image, so each target pixel gets
                // the mask bit of the source pixel it shows. No translation is passed, which keeps
                // the bits as they are.
                ASSERT_TRUE(EngStretchBlt(stretched_mask.so(), mask.so(), nullptr, nullptr, nullptr,
                                          nullptr, nullptr, &d, &src, nullptr, COLORONCOLOR));
                test_bitmap expected(tf, 21, 13);
                // Copied before either operation, since most of these ROPs read the target and
                // both sides must start from the same pixels.
                copy_pixels(expected, s.target);
                // The image is already mirrored in the scratch bitmap, so the plain copy gets the
                // rectangle with its edges in ascending order. Source and mask are read at the
                // same place as the target.
                RECTL whole = ordered(d);
                POINTL corner{whole.left, whole.top};
                ASSERT_TRUE(EngBitBlt(expected.so(), stretched.so(),
                                      with_mask ? stretched_mask.so() : nullptr, &clip->co, nullptr,
                                      &whole, &corner, &corner, &brush->bo, &origin, rop4));
                // The argument that carries the halftone origin serves as the brush origin here;
                // the expected side passes the same point to EngBitBlt for its brush.
                ASSERT_TRUE(EngStretchBltROP(
                    s.target.so(), s.source.so(), with_mask ? mask.so() : nullptr, &clip->co,
                    s.xo(), nullptr, &origin, &d, &src, nullptr, COLORONCOLOR, &brush->bo, rop4));
                EXPECT_TRUE(same_pixels(s.target.snapshot(), expected.snapshot()))
                    << "rop4 " << std::hex << rop4 << std::dec << ", target format " << tf
                    << (with_mask ? ", masked" : "");
            }
        }
    }
}

TEST_F(StretchTest, StretchOntoItsOwnBitsReadsThemAsTheyWere) {
    std::mt19937 rng(15);
    for (ULONG mode : {COLORONCOLOR, HALFTONE}) {
        test_bitmap bitmap(BMF_24BPP, 20, 16);
        bitmap.randomize(rng);
        // A separate source with the same pixels gives the result of a stretch that cannot disturb
        // its own input.
        test_bitmap copy(BMF_24BPP, 20, 16);
        copy_pixels(copy, bitmap);
        test_bitmap expected(BMF_24BPP, 20, 16);
        copy_pixels(expected, bitmap);
        // The destination overlaps the source from (2, 3) on. A stretch that wrote while still
        // reading would pick up pixels it had already replaced.
        RECTL d{2, 3, 19, 15};
        RECTL src{0, 0, 10, 9};
        ASSERT_TRUE(EngStretchBlt(expected.so(), copy.so(), nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &d, &src, nullptr, mode));
        ASSERT_TRUE(EngStretchBlt(bitmap.so(), bitmap.so(), nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &d, &src, nullptr, mode));
        EXPECT_TRUE(same_pixels(bitmap.snapshot(), expected.snapshot())) << "mode " << mode;
    }
}

TEST_F(StretchTest, RefusedRequestsFailWithInvalidParameterAndDrawNothing) {
    refusal_surfaces surfaces;
    auto& [target, source, wide_mask, device, device_so] = surfaces;
    ASSERT_NE(device, nullptr);
    RECTL r{0, 0, 8, 8};
    // A copy of the target's record that points at the same bits. The engine must refuse it,
    // because it is not the record it lent.
    SURFOBJ foreign = *target.so();
    struct refused_case {
        const char* name;
        SURFOBJ* target;
        SURFOBJ* source;
        SURFOBJ* mask;
        RECTL* dest;
        RECTL* src;
        ULONG mode;
        ROP4 rop4;
    };
    // Every row is called without a brush, which only the last one needs, as 0xB8B8 uses a
    // pattern. The 8-bit mask comes with 0xAACC, a ROP that does read its mask.
    const refused_case cases[] = {
        {"no target", nullptr, source.so(), nullptr, &r, &r, HALFTONE, 0xCCCC},
        {"a device surface target", device_so, source.so(), nullptr, &r, &r, HALFTONE, 0xCCCC},
        {"a target record the engine did not lend", &foreign, source.so(), nullptr, &r, &r,
         HALFTONE, 0xCCCC},
        {"no source", target.so(), nullptr, nullptr, &r, &r, COLORONCOLOR, 0xCCCC},
        {"no destination rectangle", target.so(), source.so(), nullptr, nullptr, &r, HALFTONE,
         0xCCCC},
        {"no source rectangle", target.so(), source.so(), nullptr, &r, nullptr, HALFTONE, 0xCCCC},
        {"mode 0", target.so(), source.so(), nullptr, &r, &r, 0, 0xCCCC},
        {"mode 5", target.so(), source.so(), nullptr, &r, &r, 5, 0xCCCC},
        {"an 8-bit mask", target.so(), source.so(), wide_mask.so(), &r, &r, COLORONCOLOR, 0xAACC},
        {"a pattern ROP without a brush", target.so(), source.so(), nullptr, &r, &r, COLORONCOLOR,
         0xB8B8},
    };
    for (const refused_case& c : cases) {
        const raster before = target.snapshot();
        // Reset before each call, so the code of the previous row cannot pass as this one's.
        SetLastError(0);
        EXPECT_FALSE(EngStretchBltROP(c.target, c.source, c.mask, nullptr, nullptr, nullptr,
                                      nullptr, c.dest, c.src, nullptr, c.mode, nullptr, c.rop4))
            << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
        // The pixels are compared in every row. This also catches drawing through the copied
        // record, which shares the target's bits.
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << c.name;
    }
}

TEST_F(StretchTest, RunningOutOfMemoryFailsCleanly) {
    std::mt19937 rng(16);
    struct memory_case {
        ULONG mode;
        ROP4 rop4;
    };
    // The three ways of sampling with a plain copy, and one ROP that also combines with the
    // target.
    constexpr memory_case cases[] = {
        {HALFTONE, 0xCCCC}, {COLORONCOLOR, 0xCCCC}, {BLACKONWHITE, 0xCCCC}, {COLORONCOLOR, 0x6666}};
    for (const memory_case& c : cases) {
        // Fails the first allocation of the stretch, then the second, up to the fourth, stopping
        // early once a stretch makes fewer than that.
        for (std::uint64_t nth = 1; nth <= 4; ++nth) {
            stretch_scene s(BMF_1BPP, {30, 20}, BMF_24BPP, {50, 40}, false, rng);
            RECTL d{0, 0, 30, 20};
            RECTL src{0, 0, 50, 40};
            // Counted after the scene is built, so only attempts made by the stretch are measured.
            const std::uint64_t attempts = kernel::allocation_attempts();
            kernel::fail_nth_allocation(nth);
            const BOOL ok =
                EngStretchBltROP(s.target.so(), s.source.so(), nullptr, nullptr, nullptr, nullptr,
                                 nullptr, &d, &src, nullptr, c.mode, nullptr, c.rop4);
            // Read before the faults are cleared and before any check, so that nothing in between
            // can replace the code.
            const DWORD error = GetLastError();
            kernel::clear_allocation_faults();
            // The stretch made fewer attempts than nth, so the fault did not strike and the call
            // must have succeeded. Larger values of nth could not strike either, hence the break.
            if (kernel::allocation_attempts() - attempts < nth) {
                EXPECT_TRUE(ok) << "fewer allocations than " << nth;
                break;
            }
            EXPECT_FALSE(ok) << "mode " << c.mode << ", allocation " << nth;
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        }
    }
}

// Two-step halftoning relies on a halftoned 1-bit image passing a second HALFTONE unchanged.
TEST_F(StretchTest, HalftoneBetweenOneBitBitmapsAtScaleOneIsACopy) {
    struct offset_case {
        LONG target_x; // where the copy starts in the target
        LONG source_x; // and in the source
        // 45 pixels fit within eight bytes, while 203 fill three groups of 64 and leave 11 over,
        // so both the wide copy and its remainder are used.
        LONG width;
    };
    // Rows shorter and longer than the eight bytes copied at once, with the source's bytes in
    // step with the target's and falling across them either way.
    constexpr offset_case cases[] = {{0, 0, 45},  {3, 0, 45},  {0, 0, 203},
                                     {5, 0, 203}, {0, 6, 203}, {7, 2, 203}};
    std::mt19937 rng(17);
    for (bool translated : {false, true}) {
        for (const offset_case& c : cases) {
            // Both bitmaps run past the copied span. The columns beyond it in the target, and
            // those before an offset start, must keep their random bits.
            stretch_scene s(BMF_1BPP, {c.target_x + c.width + 9, 13}, BMF_1BPP,
                            {c.source_x + c.width + 4, 13}, translated, rng);
            const raster source = s.source.snapshot();
            raster expected = s.target.snapshot();
            for (LONG y = 0; y < 13; ++y) {
                for (LONG x = 0; x < c.width; ++x) {
                    // The translated source's palette is white, black: the bits turn over.
                    expected.put(c.target_x + x, y,
                                 source.get(c.source_x + x, y) ^ (translated ? 1u : 0u));
                }
            }
            RECTL d{c.target_x, 0, c.target_x + c.width, 13};
            RECTL from{c.source_x, 0, c.source_x + c.width, 13};
            // An origin off the corner of the pattern. Pure black and white pass every threshold
            // comparison the same way, so the phase must make no difference.
            POINTL origin{5, 9};
            ASSERT_TRUE(s.stretch(d, from, HALFTONE, nullptr, nullptr, &origin));
            EXPECT_TRUE(same_pixels(s.target.snapshot(), expected))
                << (translated ? "translated" : "plain") << ", target at " << c.target_x
                << ", source at " << c.source_x << ", " << c.width << " wide";
        }
    }
}

} // namespace
} // namespace kt739::engine::test
