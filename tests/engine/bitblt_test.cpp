// EngBitBlt against a slow per-pixel reference: every ROP3 at each depth with random source,
// pattern and destination, ROP4s with bitmap and brush masks, complex clipping, a source on the
// target itself, rectangles that draw nothing, the failures, and every fast path against the
// plain one on seeded random bitmaps.
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blit_test_support.h"
#include "engine/blit/bitblt.h"
#include "engine/blit/rop.h"
#include "engine/brush_object.h"

namespace kt739::engine::test {
namespace {

using BitBltTest = EngineTest;

// The two ends of the LONG range, for rectangles whose width does not fit in a LONG. With left at
// least and a source origin of 0, target pixel 0 asks for source pixel 0 - least = 2147483648,
// which is one more than most, so clipping and source arithmetic done in 32 bits would wrap and
// could land inside the bitmap.
constexpr LONG most = std::numeric_limits<LONG>::max();
constexpr LONG least = std::numeric_limits<LONG>::min();

constexpr ULONG target_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP};
// The tests pick from this list with an index taken modulo 4, so a format added here stays
// untested until those expressions change too.
constexpr ULONG source_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};
// Both routes are held to the same reference: automatic lets the engine choose a fast path, plain
// forces the general one. A failure on the automatic route alone therefore points at a fast path.
constexpr blit_route routes[] = {blit_route::automatic, blit_route::plain};

// Remainder that stays in 0 to n - 1 for negative v as well, for n above zero. The % operator
// rounds toward zero, so -1 % 8 is -1, and adding n turns it into 7, the cell just left of the
// origin.
LONG wrap(LONG v, LONG n) {
    const LONG r = v % n;
    return r < 0 ? r + n : r;
}

// The brush as the reference reads it: cell ((x - origin.x) mod width, (y - origin.y) mod
// height) of its realized pattern.
std::size_t cell_of(const brush_object& brush, POINTL origin, LONG x, LONG y) {
    // Cells are stored row by row. For a brush 3 wide and 2 high with origin (1, 0), pixel (0, 3)
    // lies in row 3 mod 2 = 1 and column -1 mod 3 = 2, which gives cell 1 * 3 + 2 = 5.
    return static_cast<std::size_t>(wrap(y - origin.y, brush.height()) * brush.width() +
                                    wrap(x - origin.x, brush.width()));
}

// Random operands of one transfer: a target, a source that is often smaller than the rectangle
// asks, a pattern brush, optionally a colour translation and a mask.
struct scene {
    // The operands are drawn one after another from the caller's generator, so adding or removing
    // a draw here changes the later scenes of a test even though its seed stays the same. From 9
    // pixels of width on, a row of a 1-bit target crosses a byte boundary. The last argument picks
    // the row order for target and source.
    scene(ULONG target_format, ULONG source_format, bool translated, std::mt19937& rng)
        : target(target_format, random_in(rng, 9, 40), random_in(rng, 1, 9), rng() % 2 == 0),
          source(source_format, random_in(rng, 1, 30), random_in(rng, 1, 8), rng() % 2 == 0),
          pattern_bits(target_format, random_in(rng, 1, 9), random_in(rng, 1, 5)),
          mask(BMF_1BPP, random_in(rng, 1, 40), random_in(rng, 1, 9)) {
        target.randomize(rng);
        source.randomize(rng);
        pattern_bits.randomize(rng);
        mask.randomize(rng);
        // The pattern is filled before this call because the brush is made from those bits, for
        // this target's surface. The result is not checked here, and active_brush dereferences it
        // when no hatch is set.
        brush = make_pattern_brush(pattern_bits.object(), target.object());
        // Without translation xlate stays empty: request then passes null and reference leaves its
        // translate function unset, so both sides work on untranslated source indexes.
        if (translated) {
            source_palette = palette_for(source_format, true, rng);
            target_palette = palette_for(target_format, false, rng);
            xlate = make_xlate(source_palette.get(), target_palette.get());
        }
        // The rectangle may overhang the target on any side. Right and bottom are drawn from left
        // and top upward, so it is never inverted here, but it may be empty or lie wholly outside,
        // and the transfer must still succeed.
        rect.left = random_in(rng, -5, target.width());
        rect.top = random_in(rng, -3, target.height());
        rect.right = random_in(rng, rect.left, target.width() + 5);
        rect.bottom = random_in(rng, rect.top, target.height() + 3);
        // Negative origins make the first columns or rows ask for pixels before the bitmap, and
        // large ones run past its end. With a source origin of -4 the first four columns of the
        // rectangle have no source pixel.
        source_origin = {random_in(rng, -4, 12), random_in(rng, -3, 6)};
        mask_origin = {random_in(rng, -4, 12), random_in(rng, -3, 6)};
        brush_origin = {random_in(rng, -9, 9), random_in(rng, -9, 9)};
    }

    // The request holds pointers into this scene, so it must not outlive it, and a change to rect
    // or an origin after this call still reaches the transfer. No clip is set; a test that wants
    // one adds it to the returned request.
    blit_request request(ROP4 rop4, bool with_mask) {
        blit_request r;
        r.target = target.so();
        r.source = source.so();
        r.mask = with_mask ? mask.so() : nullptr;
        r.xlate = xlate ? &xlate->xo : nullptr;
        r.rect = &rect;
        r.source_origin = &source_origin;
        r.mask_origin = &mask_origin;
        // The brush is passed even when the raster operation ignores it, so such operations are
        // also tried with a brush present.
        r.brush = &active_brush().bo;
        r.brush_origin = &brush_origin;
        r.rop4 = rop4;
        return r;
    }

    // Filled in from snapshots taken before the transfer.
    reference_blit reference(ROP4 rop4, const raster* source_before, const raster* mask_before) {
        // The result keeps raw pointers to the two rasters and to the brush, so these must live
        // until apply has run. The origins are copied, unlike in request: set rect, origins and
        // hatch before calling either, or the two sides describe different transfers.
        reference_blit ref;
        ref.rect = rect;
        ref.rop4 = rop4;
        ref.source = source_before;
        ref.source_origin = source_origin;
        ref.mask = mask_before;
        ref.mask_origin = mask_origin;
        const brush_object* b = &active_brush();
        const POINTL origin = brush_origin;
        ref.pattern = [b, origin](LONG x, LONG y) { return b->cells()[cell_of(*b, origin, x, y)]; };
        // A brush with a mask of its own, such as a hatch, splits its cells into foreground and
        // background. The mask is read at the same cell as the colour, and a nonzero entry means
        // foreground. For a brush without one the function stays unset.
        if (!b->mask().empty()) {
            ref.brush_foreground = [b, origin](LONG x, LONG y) {
                return b->mask()[cell_of(*b, origin, x, y)] != 0;
            };
        }
        if (xlate) {
            XLATEOBJ* xo = &xlate->xo;
            // The reference translates pixel by pixel through the public call, independently of
            // whatever shortcut a fast path takes for the same translation.
            ref.translate = [xo](ULONG index) { return XLATEOBJ_iXlate(xo, index); };
        }
        return ref;
    }

    // The hatch wins whenever it is set. Both request and reference ask here at the time they are
    // called, so a test has to assign hatch before either of them.
    brush_object& active_brush() const { return hatch ? *hatch : *brush; }

    // The order of the members matters. They are initialised in this order, which fixes the order
    // of the random draws, and destroyed in reverse, so the translation goes before its palettes
    // and the brushes go before the bitmaps they were made with.
    test_bitmap target;
    test_bitmap source;
    test_bitmap pattern_bits;
    test_bitmap mask;
    object_ptr<brush_object> brush;
    object_ptr<brush_object> hatch; // used instead of the pattern brush when set
    palette_handle source_palette;
    palette_handle target_palette;
    object_ptr<xlate_object> xlate;
    RECTL rect{};
    POINTL source_origin{};
    POINTL mask_origin{};
    POINTL brush_origin{};
};

std::string route_name(blit_route route) {
    return route == blit_route::plain ? "plain route" : "automatic route";
}

// Runs the scene's transfer and compares the target with the reference.
void check_scene(scene& s, ROP4 rop4, bool with_mask, blit_route route) {
    // The snapshots must come before the transfer, since it overwrites the target. They stay in
    // scope to the end because the reference only points at them and does its work in apply, after
    // the engine has drawn.
    const raster before = s.target.snapshot();
    const raster source_before = s.source.snapshot();
    const raster mask_before = s.mask.snapshot();
    const reference_blit ref =
        s.reference(rop4, &source_before, with_mask ? &mask_before : nullptr);
    // A failed ASSERT here returns from this helper only, not from the calling test, so the test's
    // loop goes on with its next scene.
    ASSERT_TRUE(bit_blt(s.request(rop4, with_mask), route).result);
    EXPECT_TRUE(same_bits(s.target.snapshot(), ref.apply(before)))
        << "rop4 " << std::hex << rop4 << ", target bpp " << std::dec << before.bits
        << ", source bpp " << source_before.bits << ", " << route_name(route);
}

TEST_F(BitBltTest, EveryRop3MatchesTheReferenceAtEachDepth) {
    std::mt19937 rng(739);
    for (ULONG format : target_formats) {
        for (blit_route route : routes) {
            for (ULONG code = 0; code < 256; ++code) {
                // The low two bits of the code choose the source format and the next bit the
                // translation, so any eight codes in a row cover the eight combinations. Code 0xB8
                // is 184: 184 % 4 = 0 gives the 1-bit source, and 184 / 4 = 46 is even, so no
                // translation.
                scene s(format, source_formats[code % 4], (code / 4) % 2 == 1, rng);
                // Repeating the code in both bytes, as 0xCC becomes 0xCCCC, makes foreground and
                // background the same operation, so no mask can influence the result.
                check_scene(s, code | (code << 8), false, route);
            }
        }
    }
}

TEST_F(BitBltTest, Rop4WithAMaskTakesTheForegroundWhereTheMaskIsOne) {
    std::mt19937 rng(4);
    for (ULONG format : target_formats) {
        for (blit_route route : routes) {
            for (int i = 0; i < 64; ++i) {
                scene s(format, source_formats[i % 4], i % 3 == 0, rng);
                // The first two rounds are fixed. 0xAACC copies the source where the mask is 1 and
                // keeps the destination elsewhere; 0xCCAA does the reverse, so swapped halves
                // cannot go unnoticed. The other rounds use random halves.
                const ROP4 rop4 = i == 0 ? 0xAACC : i == 1 ? 0xCCAA : rng() & 0xFFFF;
                check_scene(s, rop4, true, route);
            }
        }
    }
}

TEST_F(BitBltTest, Rop4WithoutAMaskUsesAHatchBrushsBackgroundAsTheMask) {
    std::mt19937 rng(6);
    for (ULONG format : target_formats) {
        for (blit_route route : routes) {
            for (int i = 0; i < 24; ++i) {
                scene s(format, source_formats[i % 4], false, rng);
                // Taking the round modulo 6 runs through the six hatch styles four times. The
                // colours are random 24-bit values, realized for the target whatever its depth.
                s.hatch = make_hatch_brush(static_cast<ULONG>(i % 6), rng() & 0xFFFFFF,
                                           rng() & 0xFFFFFF, s.target.object());
                // This check keeps the test honest: with an empty hatch, active_brush would
                // quietly fall back to the pattern brush and the scene would no longer exercise a
                // hatch.
                ASSERT_TRUE(s.hatch);
                // 0xAAF0 draws the hatch transparently: the destination stays where the brush
                // is background.
                const ROP4 rop4 = i == 0 ? 0xAAF0 : rng() & 0xFFFF;
                check_scene(s, rop4, false, route);
            }
        }
    }
}

TEST_F(BitBltTest, Rop4WithoutAnyMaskAppliesTheForegroundEverywhere) {
    std::mt19937 rng(8);
    for (ULONG format : target_formats) {
        for (blit_route route : routes) {
            for (int i = 0; i < 24; ++i) {
                scene s(format, source_formats[i % 4], false, rng);
                // Setting bit 8 keeps the background byte from being zero. The low byte, the only
                // one that may take effect here, stays fully random.
                const ROP4 rop4 = (rng() & 0xFFFF) | 0x0100;
                const raster before = s.target.snapshot();
                const raster source_before = s.source.snapshot();
                // The engine gets the original code while the reference gets the low byte in both
                // halves: 0x12CC is expected to draw as 0xCCCC. The two codes differ, which is why
                // this test does not go through check_scene.
                const ROP4 foreground_only = (rop4 & 0xFF) * 0x0101;
                const reference_blit ref = s.reference(foreground_only, &source_before, nullptr);
                ASSERT_TRUE(bit_blt(s.request(rop4, false), route).result);
                EXPECT_TRUE(same_bits(s.target.snapshot(), ref.apply(before)))
                    << "rop4 " << std::hex << rop4;
            }
        }
    }
}

TEST_F(BitBltTest, ComplexClipRegionsLimitEveryRop) {
    constexpr BYTE rops[] = {0xCC, 0xF0, 0x55, 0x5A, 0xB8, 0x66, 0x00, 0xFF, 0xE2};
    std::mt19937 rng(12);
    for (ULONG format : target_formats) {
        for (blit_route route : routes) {
            // Twenty-seven rounds give each of the nine operations three turns. As nine is odd,
            // those turns differ in source format and alternate the translation: 0xCC meets rounds
            // 0, 9 and 18, so formats 0, 1 and 2 of the list.
            for (int i = 0; i < 27; ++i) {
                scene s(format, source_formats[i % 4], i % 2 == 0, rng);
                std::vector<RECTL> pieces;
                for (int k = random_in(rng, 1, 6); k > 0; --k) {
                    const LONG l = random_in(rng, -3, s.target.width());
                    const LONG t = random_in(rng, -3, s.target.height());
                    // Width and height are drawn from 1 upward, so no piece is empty, but pieces
                    // may overlap one another and hang over the edges of the target.
                    pieces.push_back({l, t, l + random_in(rng, 1, 12), t + random_in(rng, 1, 5)});
                }
                const region shape = region::from_rects(pieces);
                const object_ptr<clip_object> clip = make_clip(shape);
                ASSERT_TRUE(clip);
                const ROP4 rop4 = rops[i % std::size(rops)] * 0x0101u;
                const raster before = s.target.snapshot();
                const raster source_before = s.source.snapshot();
                reference_blit ref = s.reference(rop4, &source_before, nullptr);
                // The reference asks the region itself about each pixel, while the engine sees the
                // clip object made from it. The region is captured by reference and has to outlive
                // apply.
                ref.visible = [&shape](LONG x, LONG y) { return shape.contains(x, y); };
                blit_request request = s.request(rop4, false);
                request.clip = &clip->co;
                ASSERT_TRUE(bit_blt(request, route).result);
                EXPECT_TRUE(same_bits(s.target.snapshot(), ref.apply(before)))
                    << "rop4 " << std::hex << rop4 << ", " << route_name(route);
            }
        }
    }
}

// A clip record the engine did not make: a rectangle is honoured through its bounds, a complex
// region (whose rectangles cannot be known) lets nothing through.
TEST_F(BitBltTest, ForeignClipRecordsClipToTheirBoundsOrToNothing) {
    struct foreign_case {
        const char* name;
        BYTE complexity;
        RECTL bounds;
        RECTL drawn; // what the reference lets through
    };
    // The bounds are chosen to mislead. The trivial record has bounds of a single pixel that must
    // be ignored, and the complex one has bounds around the whole target that must not let
    // anything through. A drawn area of 100 by 100 exceeds any scene's target, so it stands for
    // everywhere.
    const foreign_case cases[] = {
        {"trivial draws everywhere", DC_TRIVIAL, {0, 0, 1, 1}, {0, 0, 100, 100}},
        {"rectangle draws inside its bounds", DC_RECT, {3, 1, 9, 4}, {3, 1, 9, 4}},
        {"complex draws nothing", DC_COMPLEX, {0, 0, 100, 100}, {0, 0, 0, 0}},
    };
    std::mt19937 rng(14);
    for (const foreign_case& c : cases) {
        scene s(BMF_8BPP, BMF_8BPP, false, rng);
        // The rectangle is widened to the whole target so that the clip record alone decides what
        // is drawn.
        s.rect = {0, 0, s.target.width(), s.target.height()};
        CLIPOBJ co{};
        co.iDComplexity = c.complexity;
        co.rclBounds = c.bounds;
        const raster before = s.target.snapshot();
        // 0x5555 inverts the destination and needs neither source nor brush. Inversion changes
        // every pixel it touches, so a pixel drawn outside the clip or missed inside it is bound
        // to show.
        reference_blit ref = s.reference(0x5555, nullptr, nullptr);
        ref.visible = [&c](LONG x, LONG y) {
            return x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
        };
        blit_request request = s.request(0x5555, false);
        request.clip = &co;
        ASSERT_TRUE(bit_blt(request).result) << c.name;
        EXPECT_TRUE(same_bits(s.target.snapshot(), ref.apply(before))) << c.name;
    }
}

// A source on the target's own bits, shifted in every direction, reads what was there before
// the transfer, also under a clip region whose bands hold several rectangles.
TEST_F(BitBltTest, SourceOnTheTargetItselfReadsTheBitsAsTheyWereBefore) {
    std::mt19937 rng(16);
    const region shape = region::from_rects(std::vector<RECTL>{
        {0, 0, 7, 9}, {9, 0, 15, 9}, {18, 2, 40, 5}, {2, 10, 30, 12}, {22, 10, 25, 16}});
    const object_ptr<clip_object> clip = make_clip(shape);
    ASSERT_TRUE(clip);
    for (ULONG format : target_formats) {
        for (blit_route route : routes) {
            for (BYTE rop3 : {BYTE{0xCC}, BYTE{0x66}, BYTE{0xB8}}) {
                // The signs of the shift decide which way an overlapping copy has to run. With dx
                // = 1 a copy from left to right would read pixels it had just written; with dx =
                // -1 a copy from right to left would.
                for (LONG dy : {-3, -1, 0, 1, 3}) {
                    // Shifts of 8 and 16 keep 1-bit pixels at the same place within their bytes,
                    // while 1 and 9 move them to another bit, so both aligned and unaligned 1-bit
                    // copies occur.
                    for (LONG dx : {-16, -9, -8, -1, 0, 1, 8, 9}) {
                        for (bool clipped : {false, true}) {
                            // The bitmap is made anew for each combination, because the transfer
                            // draws on its own source.
                            test_bitmap bitmap(format, 37, 16);
                            bitmap.randomize(rng);
                            const POINTL brush_origin{0, 0};
                            BRUSHOBJ solid{};
                            // The brush index has to fit the target's depth, so a 1-bit target
                            // gets 1.
                            solid.iSolidColor = format == BMF_1BPP ? 1u : 0x5Au;
                            const RECTL rect{4, 3, 33, 14};
                            // The source starts at the rectangle's corner minus the shift, so
                            // content moves by (dx, dy). Some shifts also leave the bitmap: with
                            // dy = -3 the source starts at row 6, and target row 13 asks for row
                            // 16 of a bitmap that ends at row 15. Such pixels keep their old
                            // value.
                            const POINTL from{rect.left - dx, rect.top - dy};
                            const raster before = bitmap.snapshot();
                            reference_blit ref;
                            ref.rect = rect;
                            ref.rop4 = rop3 * 0x0101u;
                            // The same snapshot serves as source and as starting target. This is
                            // the rule under test: the result must equal a transfer from an
                            // untouched copy.
                            ref.source = &before;
                            ref.source_origin = from;
                            ref.pattern = [&solid](LONG, LONG) { return solid.iSolidColor; };
                            if (clipped) {
                                ref.visible = [&shape](LONG x, LONG y) {
                                    return shape.contains(x, y);
                                };
                            }
                            blit_request request;
                            // Both pointers name one surface record, so the overlap is plain to
                            // the engine from the request.
                            request.target = bitmap.so();
                            request.source = bitmap.so();
                            request.clip = clipped ? &clip->co : nullptr;
                            request.rect = &rect;
                            request.source_origin = &from;
                            request.brush = &solid;
                            request.brush_origin = &brush_origin;
                            request.rop4 = ref.rop4;
                            ASSERT_TRUE(bit_blt(request, route).result);
                            EXPECT_TRUE(same_bits(bitmap.snapshot(), ref.apply(before)))
                                << "shift (" << dx << ", " << dy << "), rop3 " << std::hex
                                << int{rop3} << ", " << route_name(route)
                                << (clipped ? ", clipped" : "");
                        }
                    }
                }
            }
        }
    }
}

// Rows wider than the chunks the engine works in, the source on the target itself: every chunk
// of a row must still read its source before any chunk writes over it.
TEST_F(BitBltTest, WideRowsOnTheTargetItselfReadTheBitsAsTheyWereBefore) {
    std::mt19937 rng(18);
    for (ULONG format : target_formats) {
        for (blit_route route : routes) {
            for (BYTE rop3 : {BYTE{0x66}, BYTE{0xB8}, BYTE{0xCC}}) {
                for (LONG dy : {-1, 0, 1}) {
                    // With dx = 300, pixel 300 reads pixel 0 and pixel 600 reads pixel 300. A loop
                    // finishing chunks from left to right would overwrite pixel 300 before pixel
                    // 600 had read it; with dx = -300 the danger lies in the other direction.
                    // Columns 0 to 299 have no source at dx = 300 and stay as they were.
                    for (LONG dx : {-300, -1, 1, 300}) {
                        test_bitmap bitmap(format, 700, 3);
                        bitmap.randomize(rng);
                        BRUSHOBJ solid{};
                        solid.iSolidColor = format == BMF_1BPP ? 1u : 0xA5u;
                        const RECTL rect{0, 0, 700, 3};
                        const POINTL from{-dx, -dy};
                        const raster before = bitmap.snapshot();
                        reference_blit ref;
                        ref.rect = rect;
                        ref.rop4 = rop3 * 0x0101u;
                        ref.source = &before;
                        ref.source_origin = from;
                        ref.pattern = [&solid](LONG, LONG) { return solid.iSolidColor; };
                        blit_request request;
                        request.target = bitmap.so();
                        request.source = bitmap.so();
                        request.rect = &rect;
                        request.source_origin = &from;
                        request.brush = &solid;
                        request.rop4 = ref.rop4;
                        ASSERT_TRUE(bit_blt(request, route).result);
                        EXPECT_TRUE(same_bits(bitmap.snapshot(), ref.apply(before)))
                            << "shift (" << dx << ", " << dy << "), rop3 " << std::hex << int{rop3}
                            << ", " << route_name(route);
                    }
                }
            }
        }
    }
}

// Small transfers worked out by hand, so the reference itself is pinned to known results.
struct golden_case {
    const char* name;
    ULONG format;
    // The number of target pixels must be a multiple of this width, since the test computes the
    // height as size / cx: 12 pixels at width 6 make 2 rows.
    LONG cx;                   // the target's width; its height follows from its pixels
    std::vector<ULONG> target; // pixels, row by row
    LONG source_cx;            // 0: no source
    std::vector<ULONG> source;
    std::vector<ULONG> mask; // 1-bit pixels of a mask as large as the target, or empty
    RECTL rect;
    POINTL source_origin;
    // Index of the solid brush, which is passed in every case, also when the operation does not
    // use it.
    ULONG solid;
    ROP4 rop4;
    // Worked per index bit, not per colour: SRCAND turns 0xF0 and 0x3C into 0x30, and PATINVERT
    // with 0xFFFFFF turns 0x123456 into 0xEDCBA9. Pixels outside the rectangle, or without a
    // source pixel, repeat their starting value.
    std::vector<ULONG> expected;
};

// clang-format off
const golden_case golden_cases[] = {
    {"SRCCOPY from a source smaller than the rectangle", BMF_8BPP, 6,
     {0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0},
     3, {1, 2, 3}, {}, {1, 0, 6, 2}, {1, 0}, 0, 0xCCCC,
     {0, 2, 3, 0, 0, 0,
      0, 0, 0, 0, 0, 0}},
    {"SRCAND on index bits", BMF_8BPP, 2, {0xF0, 0x0F}, 2, {0x3C, 0x3C}, {}, {0, 0, 2, 1},
     {0, 0}, 0, 0x8888, {0x30, 0x0C}},
    {"SRCPAINT on index bits", BMF_8BPP, 2, {0xF0, 0x0F}, 2, {0x3C, 0x3C}, {}, {0, 0, 2, 1},
     {0, 0}, 0, 0xEEEE, {0xFC, 0x3F}},
    {"PATINVERT with a solid brush", BMF_24BPP, 2, {0x00FF00, 0x123456}, 0, {}, {},
     {0, 0, 2, 1}, {0, 0}, 0xFFFFFF, 0x5A5A, {0xFF00FF, 0xEDCBA9}},
    {"PATCOPY writes the brush index", BMF_24BPP, 3, {0, 0, 0}, 0, {}, {}, {1, 0, 3, 1},
     {0, 0}, 0x112233, 0xF0F0, {0, 0x112233, 0x112233}},
    {"DSTINVERT across a byte boundary", BMF_1BPP, 12,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {}, {}, {2, 0, 11, 1}, {0, 0}, 0, 0x5555,
     {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
    {"WHITENESS sets every index bit", BMF_8BPP, 2, {0x5A, 0x5A}, 0, {}, {}, {1, 0, 2, 1},
     {0, 0}, 0, 0xFFFF, {0x5A, 0xFF}},
    {"BLACKNESS clears every colour byte", BMF_24BPP, 2, {0x5A5A5A, 0x5A5A5A}, 0, {}, {},
     {0, 0, 1, 1}, {0, 0}, 0, 0x0000, {0, 0x5A5A5A}},
    {"mask 1 copies the source, 0 keeps the destination", BMF_8BPP, 4, {9, 9, 9, 9}, 4,
     {1, 2, 3, 4}, {1, 0, 1, 0}, {0, 0, 4, 1}, {0, 0}, 0, 0xAACC, {1, 9, 3, 9}},
    {"mask 0 takes the high byte", BMF_8BPP, 4, {9, 9, 9, 9}, 4, {1, 2, 3, 4}, {1, 0, 1, 0},
     {0, 0, 4, 1}, {0, 0}, 0, 0xCCAA, {9, 2, 9, 4}},
    {"halves that differ without a mask: the low byte", BMF_8BPP, 2, {9, 9}, 2, {1, 2}, {},
     {0, 0, 2, 1}, {0, 0}, 0, 0xAACC, {1, 2}},
};
// clang-format on

void load_pixels(test_bitmap& bitmap, LONG cx, const std::vector<ULONG>& pixels) {
    // Starting from a snapshot carries the bitmap's size and depth over. The list is read row by
    // row, so with cx = 6 entry 7 goes to column 1 of row 1. An empty list leaves the pixels as
    // they were; cx must not be zero.
    raster r = bitmap.snapshot();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        r.put(static_cast<LONG>(i) % cx, static_cast<LONG>(i) / cx, pixels[i]);
    }
    bitmap.load(r);
}

// Flattens a raster in the order the golden tables are written in, so result and expectation
// compare as plain vectors.
std::vector<ULONG> row_major(const raster& r) {
    std::vector<ULONG> pixels;
    for (LONG y = 0; y < r.height; ++y) {
        for (LONG x = 0; x < r.width; ++x) {
            pixels.push_back(r.get(x, y));
        }
    }
    return pixels;
}

TEST_F(BitBltTest, GoldenTransfersGiveTheWorkedResults) {
    for (const golden_case& c : golden_cases) {
        for (blit_route route : routes) {
            const LONG cy = static_cast<LONG>(c.target.size()) / c.cx;
            test_bitmap target(c.format, c.cx, cy);
            load_pixels(target, c.cx, c.target);
            const LONG source_cx = std::max<LONG>(c.source_cx, 1);
            test_bitmap source(c.format, source_cx,
                               std::max<LONG>(static_cast<LONG>(c.source.size()) / source_cx, 1));
            load_pixels(source, source_cx, c.source);
            test_bitmap mask(BMF_1BPP, c.cx, cy);
            load_pixels(mask, c.cx, c.mask);
            BRUSHOBJ brush{};
            brush.iSolidColor = c.solid;
            blit_request request;
            request.target = target.so();
            request.source = c.source_cx == 0 ? nullptr : source.so();
            // A mask bitmap exists in each case, but it is passed only when the case lists mask
            // pixels, so that the cases without one reach the engine with a null mask.
            request.mask = c.mask.empty() ? nullptr : mask.so();
            request.rect = &c.rect;
            request.source_origin = &c.source_origin;
            request.brush = &brush;
            request.rop4 = c.rop4;
            ASSERT_TRUE(bit_blt(request, route).result) << c.name;
            EXPECT_EQ(row_major(target.snapshot()), c.expected)
                << c.name << ", " << route_name(route);
        }
    }
}

TEST_F(BitBltTest, PatternBrushIsPhasedFromTheBrushOrigin) {
    test_bitmap target(BMF_8BPP, 5, 2);
    test_bitmap pattern(BMF_8BPP, 2, 1);
    pattern.put(0, 0, 5);
    pattern.put(1, 0, 7);
    const object_ptr<brush_object> brush = make_pattern_brush(pattern.object(), target.object());
    ASSERT_TRUE(brush);
    RECTL rect{0, 0, 5, 2};
    // With the origin at x = 1, pixel 0 reads cell -1 mod 2 = 1, which holds 7, and pixel 1 reads
    // cell 0, which holds 5. An unphased brush would start the row with 5. The pattern is one row
    // high, so both rows match.
    POINTL origin{1, 0};
    ASSERT_TRUE(EngBitBlt(target.so(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                          &brush->bo, &origin, 0xF0F0));
    EXPECT_EQ(pixels_of(target.snapshot()),
              (std::vector<std::vector<ULONG>>{{7, 5, 7, 5, 7}, {7, 5, 7, 5, 7}}));
}

TEST_F(BitBltTest, RefusedRequestsFailWithInvalidParameterAndDrawNothing) {
    test_bitmap target(BMF_8BPP, 8, 4);
    test_bitmap source(BMF_8BPP, 8, 4);
    test_bitmap mask(BMF_1BPP, 8, 4);
    test_bitmap gray_mask(BMF_8BPP, 8, 4);
    std::mt19937 rng(20);
    target.randomize(rng);
    source.randomize(rng);
    // The lock taken from this surface must be given back before the owner goes out of scope at
    // the end of the test.
    const owned_surface device(EngCreateDeviceSurface(nullptr, SIZEL{8, 4}, BMF_8BPP));
    ASSERT_TRUE(device);
    SURFOBJ* device_so = EngLockSurface(device.get());
    RECTL rect{0, 0, 8, 4};
    BRUSHOBJ solid{};
    solid.iSolidColor = 3;
    BRUSHOBJ no_index{};
    no_index.iSolidColor = no_solid_colour;
    // A member-by-member copy of a valid record, pointing at the same pixels. Nothing in its
    // fields gives it away, so the engine has to recognise that the record itself is not one it
    // lent.
    SURFOBJ foreign = *target.so();

    struct refused_case {
        const char* name;
        SURFOBJ* target;
        SURFOBJ* source;
        SURFOBJ* mask;
        RECTL* rect;
        BRUSHOBJ* brush;
        ROP4 rop4;
    };
    // The requirements follow from both halves of the code. In 0x88AA the foreground 0xAA merely
    // keeps the destination, but the background 0x88 combines it with the source, so a missing
    // source is refused even though only mask zeros would need it.
    const refused_case cases[] = {
        {"no target", nullptr, source.so(), nullptr, &rect, &solid, 0xCCCC},
        {"a device surface without bits", device_so, source.so(), nullptr, &rect, &solid, 0xCCCC},
        {"a target record the engine did not lend", &foreign, source.so(), nullptr, &rect, &solid,
         0xCCCC},
        {"no rectangle", target.so(), source.so(), nullptr, nullptr, &solid, 0xCCCC},
        {"SRCCOPY without a source", target.so(), nullptr, nullptr, &rect, &solid, 0xCCCC},
        {"a source in the background half only", target.so(), nullptr, mask.so(), &rect, &solid,
         0x88AA},
        {"a device surface as the source", target.so(), device_so, nullptr, &rect, &solid, 0x6666},
        {"PATCOPY without a brush", target.so(), nullptr, nullptr, &rect, nullptr, 0xF0F0},
        {"PATCOPY with a brush of no index", target.so(), nullptr, nullptr, &rect, &no_index,
         0xF0F0},
        {"a mask that is not one bit deep", target.so(), source.so(), gray_mask.so(), &rect, &solid,
         0xAACC},
    };
    for (const refused_case& c : cases) {
        const raster before = target.snapshot();
        // The error is cleared before each call, otherwise the code left by the previous case
        // would satisfy the check below.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(EngBitBlt(c.target, c.source, c.mask, nullptr, nullptr, c.rect, nullptr,
                               nullptr, c.brush, nullptr, c.rop4))
            << c.name;
        // The checks in this loop are EXPECTs, which do not leave the function on failure, so the
        // unlock after the loop is still reached.
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << c.name;
    }
    EngUnlockSurface(device_so);
}

TEST_F(BitBltTest, RectanglesThatCoverNothingDrawNothingAndSucceed) {
    struct empty_case {
        const char* name;
        RECTL rect;
        POINTL source_origin;
        bool disjoint_clip;
        // Set where the rectangle does meet the target but no source pixel does. There 0xCCCC and
        // 0xAACC have nothing to draw, while 0x5555 would invert the target, so the loop skips
        // that code.
        bool only_the_source_is_missed; // a ROP without source still draws
    };
    // Edges on the right and bottom are exclusive, and several cases sit exactly on the limit: the
    // target is 10 wide, so a left edge of 10 misses it, as does a right edge of 0. A source
    // origin of 10 is the first column beyond the source, and origin -4 with 4 columns ends at
    // column -1.
    const empty_case cases[] = {
        {"empty", {3, 1, 3, 4}, {0, 0}, false, false},
        {"inverted", {6, 3, 2, 1}, {0, 0}, false, false},
        {"right of the surface", {10, 0, 20, 4}, {0, 0}, false, false},
        {"below the surface", {0, 4, 10, 9}, {0, 0}, false, false},
        {"left of and above the surface", {-9, -9, 0, 0}, {0, 0}, false, false},
        {"the widest rectangle, its source origin far beyond",
         {least, least, most, most},
         {most, most},
         false,
         true},
        {"the widest rectangle from the source origin",
         {least, least, most, most},
         {0, 0},
         false,
         true},
        {"the source lies beyond the source bitmap", {0, 0, 10, 4}, {10, 0}, false, true},
        {"the source lies before the source bitmap", {0, 0, 4, 4}, {-4, 0}, false, true},
        {"the clip region misses the rectangle", {0, 0, 3, 3}, {0, 0}, true, false},
    };
    // Starts at column 5, while the rectangle of the clipped case ends at column 3, so the two
    // share no pixel though both lie on the target.
    const region elsewhere(RECTL{5, 0, 10, 4});
    const object_ptr<clip_object> clip = make_clip(elsewhere);
    ASSERT_TRUE(clip);
    for (const empty_case& c : cases) {
        for (ROP4 rop4 : {ROP4{0xCCCC}, ROP4{0x5555}, ROP4{0xAACC}}) {
            if (rop4 == 0x5555 && c.only_the_source_is_missed) {
                continue;
            }
            test_bitmap target(BMF_8BPP, 10, 4);
            test_bitmap source(BMF_8BPP, 10, 4);
            test_bitmap mask(BMF_1BPP, 10, 4);
            std::mt19937 rng(22);
            target.randomize(rng);
            source.randomize(rng);
            mask.randomize(rng);
            const raster before = target.snapshot();
            blit_request request;
            request.target = target.so();
            request.source = source.so();
            request.mask = mask.so();
            request.clip = c.disjoint_clip ? &clip->co : nullptr;
            request.rect = &c.rect;
            request.source_origin = &c.source_origin;
            request.rop4 = rop4;
            const blit_outcome outcome = bit_blt(request);
            EXPECT_TRUE(outcome.result) << c.name;
            // The path name shows that no drawing routine was chosen at all, which matching pixels
            // alone would not prove.
            EXPECT_EQ(outcome.path, "none") << c.name;
            EXPECT_TRUE(same_bits(target.snapshot(), before)) << c.name;
        }
    }
}

// Which fast path a request takes, and that it draws exactly what the plain path draws.
enum class brush_use { none, solid, pattern, hatch };

struct fast_case {
    // The name the automatic route must report. The brush counts as much as the code: 0x5A5A with
    // a solid brush is "destination only", since each destination bit is then just kept or
    // inverted, but with a pattern brush the same code goes to "rows".
    const char* path;
    ULONG target_format;
    // Depths alone do not settle the path. An 8-bit to 8-bit SRCCOPY is a "same-format copy"
    // without translation and an "indexed copy" with one, while 24 bits to 24 bits with a
    // translation goes to "rows".
    ULONG source_format; // 0: no source
    ROP4 rop4;
    brush_use brush;
    int translation; // 0 none, 1 palettes, 2 a 1-bit source whose two colours are both black
    bool on_itself;  // the source is the target's own bits
};

// clang-format off
const fast_case fast_cases[] = {
    {"solid fill", BMF_1BPP, 0, 0xF0F0, brush_use::solid, 0, false},
    {"solid fill", BMF_8BPP, 0, 0x0000, brush_use::none, 0, false},
    {"solid fill", BMF_24BPP, 0, 0xFFFF, brush_use::none, 0, false},
    {"solid fill", BMF_24BPP, 0, 0x0F0F, brush_use::solid, 0, false},
    {"solid fill", BMF_8BPP, 0, 0xF0F0, brush_use::solid, 0, false},
    {"destination only", BMF_1BPP, 0, 0x5555, brush_use::none, 0, false},
    {"destination only", BMF_8BPP, 0, 0x5A5A, brush_use::solid, 0, false},
    {"destination only", BMF_24BPP, 0, 0x5555, brush_use::none, 0, false},
    {"destination only", BMF_24BPP, 0, 0xA5A5, brush_use::solid, 0, false},
    {"destination only", BMF_1BPP, 0, 0xFAFA, brush_use::solid, 0, false},
    {"1-bit copy", BMF_1BPP, BMF_1BPP, 0xCCCC, brush_use::none, 0, false},
    {"1-bit copy", BMF_1BPP, BMF_1BPP, 0xCCCC, brush_use::none, 1, false},
    {"1-bit copy", BMF_1BPP, BMF_1BPP, 0xCCCC, brush_use::none, 2, false},
    {"1-bit copy", BMF_1BPP, BMF_1BPP, 0xCCCC, brush_use::none, 0, true},
    {"same-format copy", BMF_8BPP, BMF_8BPP, 0xCCCC, brush_use::none, 0, false},
    {"same-format copy", BMF_24BPP, BMF_24BPP, 0xCCCC, brush_use::none, 0, false},
    {"same-format copy", BMF_24BPP, BMF_24BPP, 0xCCCC, brush_use::none, 0, true},
    {"same-format copy", BMF_8BPP, BMF_8BPP, 0xCCCC, brush_use::none, 0, true},
    {"indexed copy", BMF_8BPP, BMF_1BPP, 0xCCCC, brush_use::none, 1, false},
    {"indexed copy", BMF_24BPP, BMF_1BPP, 0xCCCC, brush_use::none, 0, false},
    {"indexed copy", BMF_24BPP, BMF_1BPP, 0xCCCC, brush_use::none, 1, false},
    {"indexed copy", BMF_8BPP, BMF_1BPP, 0xCCCC, brush_use::none, 0, false},
    {"indexed copy", BMF_32BPP, BMF_1BPP, 0xCCCC, brush_use::none, 1, false},
    {"indexed copy", BMF_24BPP, BMF_8BPP, 0xCCCC, brush_use::none, 1, false},
    {"indexed copy", BMF_8BPP, BMF_8BPP, 0xCCCC, brush_use::none, 1, false},
    {"rows", BMF_24BPP, BMF_24BPP, 0xCCCC, brush_use::none, 1, false},
    {"rows", BMF_24BPP, BMF_32BPP, 0xCCCC, brush_use::none, 1, false},
    {"rows", BMF_1BPP, BMF_24BPP, 0xCCCC, brush_use::none, 1, false},
    {"rows", BMF_8BPP, 0, 0xF0F0, brush_use::pattern, 0, false},
    {"rows", BMF_24BPP, 0, 0x5A5A, brush_use::pattern, 0, false},
    {"rows", BMF_8BPP, BMF_8BPP, 0xAACC, brush_use::none, 0, false},
    {"rows", BMF_1BPP, BMF_1BPP, 0xCCAA, brush_use::none, 0, false},
    {"rows", BMF_24BPP, BMF_8BPP, 0xB8B8, brush_use::solid, 1, false},
    {"rows", BMF_1BPP, BMF_1BPP, 0x8888, brush_use::none, 0, false},
    {"rows", BMF_8BPP, BMF_8BPP, 0x6666, brush_use::none, 0, true},
    {"rows", BMF_24BPP, BMF_24BPP, 0xE2E2, brush_use::solid, 0, true},
    {"rows", BMF_8BPP, 0, 0xAAF0, brush_use::hatch, 0, false},
    {"rows", BMF_24BPP, BMF_24BPP, 0x22CC, brush_use::hatch, 0, false},
};
// clang-format on

TEST_F(BitBltTest, EachFastPathDrawsWhatThePlainPathDraws) {
    std::mt19937 rng(24);
    for (const fast_case& c : fast_cases) {
        for (int round = 0; round < 30; ++round) {
            const LONG cx = random_in(rng, 1, 70);
            const LONG cy = random_in(rng, 1, 6);
            const bool top_down = rng() % 2 == 0;
            test_bitmap fast(c.target_format, cx, cy, top_down);
            test_bitmap plain(c.target_format, cx, cy, top_down);
            fast.randomize(rng);
            // Both targets share size, depth and row order and start with the same pixels, so a
            // difference at the end can come only from the route.
            plain.load(fast.snapshot());
            // Cases without a source still build an 8-bit one, because a format of 0 cannot
            // describe a bitmap; the request then passes null in its place.
            const ULONG source_format = c.source_format != 0 ? c.source_format : BMF_8BPP;
            test_bitmap source(source_format, random_in(rng, 1, 70), random_in(rng, 1, 6));
            source.randomize(rng);
            test_bitmap mask(BMF_1BPP, 80, 8);
            mask.randomize(rng);
            test_bitmap pattern(c.target_format, 3, 2);
            pattern.randomize(rng);
            const object_ptr<brush_object> brush =
                c.brush == brush_use::hatch
                    ? make_hatch_brush(rng() % 6, rng() & 0xFFFFFF, rng() & 0xFFFFFF, fast.object())
                    : make_pattern_brush(pattern.object(), fast.object());
            BRUSHOBJ solid{};
            // The random index is cut to the target's depth: one bit, eight bits or 24 bits.
            solid.iSolidColor = rng() & (c.target_format == BMF_1BPP   ? 0x1u
                                         : c.target_format == BMF_8BPP ? 0xFFu
                                                                       : 0xFFFFFFu);
            palette_handle from;
            palette_handle to = palette_for(c.target_format, false, rng);
            // Two equal palette entries send both source values to the same target index, so the
            // 1-bit copy becomes a constant fill. Treating a translation as either identity or
            // inversion would go wrong here.
            if (c.translation == 2) {
                ULONG blacks[] = {0, 0};
                from = palette_handle(EngCreatePalette(PAL_INDEXED, 2, blacks, 0, 0, 0));
            } else {
                from = palette_for(source_format, true, rng);
            }
            const object_ptr<xlate_object> xlate =
                c.translation != 0 ? make_xlate(from.get(), to.get()) : nullptr;

            std::vector<RECTL> pieces;
            for (int k = random_in(rng, 1, 4); k > 0; --k) {
                const LONG l = random_in(rng, -3, cx);
                const LONG t = random_in(rng, -1, cy);
                pieces.push_back({l, t, l + random_in(rng, 1, 40), t + random_in(rng, 1, 4)});
            }
            const object_ptr<clip_object> clip = make_clip(region::from_rects(pieces));
            // Unlike in scene, right and bottom are drawn independently of left and top, so the
            // rectangle may be empty or inverted, and such rounds draw nothing.
            const RECTL rect{random_in(rng, -4, cx), random_in(rng, -2, cy),
                             random_in(rng, 0, cx + 4), random_in(rng, 0, cy + 2)};
            const POINTL source_origin{random_in(rng, -4, 60), random_in(rng, -2, 5)};
            const POINTL mask_origin{random_in(rng, 0, 10), random_in(rng, 0, 2)};
            const POINTL brush_origin{random_in(rng, -5, 5), random_in(rng, -5, 5)};

            blit_outcome outcomes[2];
            test_bitmap* targets[] = {&fast, &plain};
            // The two requests differ in the target and the route only. When the source is the
            // target itself, each one reads its own bitmap, so the second run does not see what
            // the first has drawn.
            for (int k = 0; k < 2; ++k) {
                blit_request request;
                request.target = targets[k]->so();
                request.source = c.source_format == 0 ? nullptr
                                 : c.on_itself        ? targets[k]->so()
                                                      : source.so();
                // The mask is passed in every case. Codes with equal halves, such as 0xCCCC, do
                // not depend on it and must still take their fast path.
                request.mask = mask.so();
                // Even rounds are clipped and odd ones are not, so each case runs fifteen times
                // either way.
                request.clip = round % 2 == 0 ? &clip->co : nullptr;
                request.xlate = xlate ? &xlate->xo : nullptr;
                request.rect = &rect;
                request.source_origin = &source_origin;
                request.mask_origin = &mask_origin;
                request.brush = c.brush == brush_use::solid  ? &solid
                                : c.brush == brush_use::none ? nullptr
                                                             : &brush->bo;
                request.brush_origin = &brush_origin;
                request.rop4 = c.rop4;
                outcomes[k] = bit_blt(request, k == 0 ? blit_route::automatic : blit_route::plain);
            }
            ASSERT_TRUE(outcomes[0].result && outcomes[1].result) << c.path;
            // A round whose rectangle, clip or source leaves nothing to draw reports "none" and
            // says nothing about the choice of path. Its pixels are still compared below.
            if (outcomes[0].path != "none") {
                EXPECT_EQ(outcomes[0].path, c.path);
                EXPECT_EQ(outcomes[1].path, "plain");
            }
            EXPECT_TRUE(same_bits(fast.snapshot(), plain.snapshot()))
                << c.path << ", rop4 " << std::hex << c.rop4 << ", round " << std::dec << round;
        }
    }
}

TEST_F(BitBltTest, TransfersAllocateNothing) {
    std::mt19937 rng(26);
    scene s(BMF_24BPP, BMF_8BPP, true, rng);
    s.rect = {0, 0, s.target.width(), s.target.height()};
    // The count is read after the scene is built, so that only the transfers lie between the two
    // readings.
    const std::uint64_t attempts = kernel::allocation_attempts();
    kernel::fail_allocations_from(1);
    for (ROP4 rop4 : {ROP4{0xCCCC}, ROP4{0xF0F0}, ROP4{0xB8B8}, ROP4{0xAACC}}) {
        // An EXPECT lets the loop run on to the line that ends the injected failures; leaving
        // early would skip it.
        EXPECT_TRUE(bit_blt(s.request(rop4, true)).result) << std::hex << rop4;
    }
    kernel::clear_allocation_faults();
    // Success under failing allocations is not enough, since a transfer could try, fail and fall
    // back. An unchanged count of attempts rules that out as well.
    EXPECT_EQ(kernel::allocation_attempts(), attempts);
}

TEST_F(BitBltTest, DrawingChangesTheTargetsUniquenessValue) {
    test_bitmap target(BMF_8BPP, 4, 4);
    const ULONG before = target.so()->iUniq;
    RECTL nothing{2, 2, 2, 2};
    // Inversion needs no source, mask or brush, so these may be null. The empty rectangle makes
    // the call succeed without touching a pixel, and the value must then stay, or unchanged bits
    // would look new to a holder of a cached copy.
    ASSERT_TRUE(EngBitBlt(target.so(), nullptr, nullptr, nullptr, nullptr, &nothing, nullptr,
                          nullptr, nullptr, nullptr, 0x5555));
    EXPECT_EQ(target.so()->iUniq, before);
    RECTL all{0, 0, 4, 4};
    ASSERT_TRUE(EngBitBlt(target.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr,
                          nullptr, nullptr, 0x5555));
    // Only a change is required, not a particular step, so the test does not tie the engine to one
    // way of counting.
    EXPECT_NE(target.so()->iUniq, before);
}

} // namespace
} // namespace kt739::engine::test
