// EngPlgBlt: quarter turns and mirrors against the obviously moved bitmap, axis-aligned
// parallelograms against EngStretchBlt, the pixel-centre and top-left rules on sheared and
// split parallelograms, HALFTONE, masks, clipping, extreme and degenerate points, failures.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "blit_test_support.h"

namespace kt739::engine::test {
namespace {

using PlgBltTest = EngineTest;

// The ends of the coordinate range. Their difference does not fit in a LONG, which is what the
// extreme cases below rely on.
constexpr LONG most = std::numeric_limits<LONG>::max();
constexpr LONG least = std::numeric_limits<LONG>::min();

constexpr ULONG target_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP};
constexpr ULONG source_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};
constexpr ULONG modes[] = {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE};

// A point in whole pixels as 28.4 fixed point.
constexpr POINTFIX at(LONG x, LONG y) {
    // A whole coordinate names a pixel's corner, not its centre: at(2, 1) is {32, 16}, and the
    // centre of pixel (2, 1) is 8 units further on each axis, at {40, 24}.
    return POINTFIX{x * 16, y * 16};
}

struct plg_scene : blit_scene {
    using blit_scene::blit_scene;

    // Expected pictures go through the same translation object that plg() hands to EngPlgBlt, so
    // the two sides cannot disagree about colour mapping.
    ULONG translate(ULONG index) const { return XLATEOBJ_iXlate(xo(), index); }
    BOOL plg(const POINTFIX (&points)[3], RECTL src, ULONG mode, CLIPOBJ* clip = nullptr,
             SURFOBJ* mask = nullptr, POINTL* mask_origin = nullptr) {
        // EngPlgBlt takes the points and the source rectangle through non-const pointers. Local
        // copies let callers pass constant arrays and reuse them for a second draw.
        POINTFIX p[3] = {points[0], points[1], points[2]};
        return EngPlgBlt(target.so(), source.so(), mask, clip, xo(), nullptr, nullptr, p, &src,
                         mask_origin, mode);
    }
};

// Where a quarter turn or mirror moves source pixel (x, y) of a w x h rectangle, and the points
// that ask for it with the rectangle placed at (ox, oy).
struct placement {
    const char* name;
    // The three points are where the source's top-left, top-right and bottom-left corners land, in
    // that order. The fourth corner is implied as p[1] + p[2] - p[0].
    std::function<void(LONG w, LONG h, LONG ox, LONG oy, POINTFIX (&p)[3])> points;
    // The result is an offset from the placement's top-left corner, so callers add (ox, oy)
    // themselves.
    std::function<POINTL(LONG x, LONG y, LONG w, LONG h)> moved;
};

const std::vector<placement>& placements() {
    static const std::vector<placement> all = {
        {"unturned",
         [](LONG w, LONG h, LONG ox, LONG oy, POINTFIX(&p)[3]) {
             p[0] = at(ox, oy), p[1] = at(ox + w, oy), p[2] = at(ox, oy + h);
         },
         [](LONG x, LONG y, LONG, LONG) {
             return POINTL{x, y};
         }},
        {"a quarter turn clockwise",
         [](LONG w, LONG h, LONG ox, LONG oy, POINTFIX(&p)[3]) {
             // The turned picture is h wide and w high, and the source's top-left corner lands at
             // its top right. With h = 5, source pixel (0, 0) moves to (4, 0): one less than the
             // corner's offset of 5, because the corner is a boundary and the pixel lies to its
             // left.
             p[0] = at(ox + h, oy), p[1] = at(ox + h, oy + w), p[2] = at(ox, oy);
         },
         [](LONG x, LONG y, LONG, LONG h) {
             return POINTL{h - 1 - y, x};
         }},
        {"a half turn",
         [](LONG w, LONG h, LONG ox, LONG oy, POINTFIX(&p)[3]) {
             p[0] = at(ox + w, oy + h), p[1] = at(ox, oy + h), p[2] = at(ox + w, oy);
         },
         [](LONG x, LONG y, LONG w, LONG h) {
             return POINTL{w - 1 - x, h - 1 - y};
         }},
        {"three quarter turns",
         [](LONG w, LONG h, LONG ox, LONG oy, POINTFIX(&p)[3]) {
             p[0] = at(ox, oy + w), p[1] = at(ox, oy), p[2] = at(ox + h, oy + w);
         },
         [](LONG x, LONG y, LONG w, LONG) {
             return POINTL{y, w - 1 - x};
         }},
        {"mirrored left to right",
         [](LONG w, LONG h, LONG ox, LONG oy, POINTFIX(&p)[3]) {
             p[0] = at(ox + w, oy), p[1] = at(ox, oy), p[2] = at(ox + w, oy + h);
         },
         [](LONG x, LONG y, LONG w, LONG) {
             return POINTL{w - 1 - x, y};
         }},
        {"mirrored top to bottom",
         [](LONG w, LONG h, LONG ox, LONG oy, POINTFIX(&p)[3]) {
             p[0] = at(ox, oy + h), p[1] = at(ox + w, oy + h), p[2] = at(ox, oy);
         },
         [](LONG x, LONG y, LONG, LONG h) {
             return POINTL{x, h - 1 - y};
         }},
        {"transposed",
         [](LONG w, LONG h, LONG ox, LONG oy, POINTFIX(&p)[3]) {
             // The first edge runs down and the second runs right, so the orientation is reversed
             // as in a mirror, while width and height change places as in a quarter turn.
             p[0] = at(ox, oy), p[1] = at(ox, oy + w), p[2] = at(ox + h, oy);
         },
         [](LONG x, LONG y, LONG, LONG) {
             return POINTL{y, x};
         }},
    };
    return all;
}

// The 7 x 5 source rectangle starts at (2, 1) and the placement at (3, 2), so confusing either
// origin with zero moves the picture. The target has room for both the 7 x 5 and the 5 x 7 result.
TEST_F(PlgBltTest, QuarterTurnsAndMirrorsMoveEveryPixelWhereExpected) {
    constexpr LONG w = 7;
    constexpr LONG h = 5;
    constexpr LONG ox = 3;
    constexpr LONG oy = 2;
    std::mt19937 rng(739);
    for (const placement& pl : placements()) {
        for (ULONG tf : target_formats) {
            for (ULONG sf : source_formats) {
                for (ULONG mode : {COLORONCOLOR, BLACKONWHITE}) {
                    plg_scene s(tf, {14, 13}, sf, {w + 3, h + 2}, true, rng);
                    POINTFIX p[3];
                    pl.points(w, h, ox, oy, p);
                    const RECTL src{2, 1, 2 + w, 1 + h};
                    const raster source = s.source.snapshot();
                    // Expectations start from the old target, so pixels outside the parallelogram
                    // must survive too. Both snapshots have to be taken before the draw changes
                    // anything.
                    raster expected = s.target.snapshot();
                    for (LONG y = 0; y < h; ++y) {
                        for (LONG x = 0; x < w; ++x) {
                            const POINTL t = pl.moved(x, y, w, h);
                            expected.put(ox + t.x, oy + t.y,
                                         s.translate(source.get(src.left + x, src.top + y)) &
                                             keep_of(expected));
                        }
                    }
                    ASSERT_TRUE(s.plg(p, src, mode));
                    EXPECT_TRUE(same_bits(s.target.snapshot(), expected))
                        << pl.name << ", target format " << tf << ", source format " << sf
                        << ", mode " << mode;
                }
            }
        }
    }
}

// At scale one a target pixel covers exactly one source pixel, so the average is that pixel's own
// colour. A sampling box that is off by a fraction would blend in a neighbour and show here.
TEST_F(PlgBltTest, HalftoneAtScaleOneMovesColoursUnchanged) {
    constexpr LONG w = 9;
    constexpr LONG h = 6;
    std::mt19937 rng(1);
    for (const placement& pl : placements()) {
        plg_scene s(BMF_24BPP, {12, 12}, BMF_24BPP, {w, h}, false, rng);
        POINTFIX p[3];
        pl.points(w, h, 1, 2, p);
        const raster source = s.source.snapshot();
        raster expected = s.target.snapshot();
        for (LONG y = 0; y < h; ++y) {
            for (LONG x = 0; x < w; ++x) {
                const POINTL t = pl.moved(x, y, w, h);
                expected.put(1 + t.x, 2 + t.y, source.get(x, y));
            }
        }
        ASSERT_TRUE(s.plg(p, {0, 0, w, h}, HALFTONE));
        EXPECT_TRUE(same_bits(s.target.snapshot(), expected)) << pl.name;
    }
}

TEST_F(PlgBltTest, MirroredSourceRectanglesMirrorTheImage) {
    std::mt19937 rng(2);
    struct mirror_case {
        RECTL src;
        bool flip_x;
        bool flip_y;
    };
    // In the first case left is 8 and right is 1. The larger edge is still the exclusive one, so
    // columns 1 to 7 are read from the right: target column 0 takes source column 7, which is the
    // 7 - x below. Rows work alike, with 5 - y covering rows 5 down to 1.
    constexpr mirror_case cases[] = {
        {{8, 1, 1, 6}, true, false}, {{1, 6, 8, 1}, false, true}, {{8, 6, 1, 1}, true, true}};
    for (const mirror_case& c : cases) {
        plg_scene s(BMF_8BPP, {12, 9}, BMF_8BPP, {9, 7}, false, rng);
        const POINTFIX p[3] = {at(2, 1), at(9, 1), at(2, 6)};
        const raster source = s.source.snapshot();
        raster expected = s.target.snapshot();
        for (LONG y = 0; y < 5; ++y) {
            for (LONG x = 0; x < 7; ++x) {
                expected.put(2 + x, 1 + y,
                             source.get(c.flip_x ? 7 - x : 1 + x, c.flip_y ? 5 - y : 1 + y));
            }
        }
        ASSERT_TRUE(s.plg(p, c.src, COLORONCOLOR));
        EXPECT_TRUE(same_bits(s.target.snapshot(), expected)) << c.src;
    }
}

// Both sample each target pixel's centre, so an upright parallelogram is a stretch.
TEST_F(PlgBltTest, UprightParallelogramsDrawWhatEngStretchBltDraws) {
    std::mt19937 rng(3);
    for (int round = 0; round < 60; ++round) {
        // The counts 3 and 4 share no factor, so the two remainders run through all 12 format
        // pairs every 12 rounds, and 60 rounds visit each pair five times.
        const ULONG tf = target_formats[round % 3];
        const ULONG sf = source_formats[round % 4];
        plg_scene s(tf, {24, 18}, sf, {random_in(rng, 1, 15), random_in(rng, 1, 12)}, true, rng);
        test_bitmap stretched(tf, 24, 18);
        // Both calls must begin with equal targets, because the final comparison includes the
        // pixels that neither call draws.
        copy_pixels(stretched, s.target);
        RECTL d{random_in(rng, -4, 20), random_in(rng, -4, 14), 0, 0};
        // About one rectangle in four is mirrored on each axis, by placing right before left or
        // bottom before top. The extent is never zero. Destination and source may both start at
        // negative coordinates or run past their bitmap, so clipping is compared as well.
        d.right = d.left + random_in(rng, 1, 20) * (rng() % 4 == 0 ? -1 : 1);
        d.bottom = d.top + random_in(rng, 1, 16) * (rng() % 4 == 0 ? -1 : 1);
        RECTL src{random_in(rng, -3, 10), random_in(rng, -3, 8), 0, 0};
        src.right = src.left + random_in(rng, 1, 14);
        src.bottom = src.top + random_in(rng, 1, 12);
        // The rectangle's edges become the parallelogram's corners unchanged, inverted ones
        // included, so a mirrored stretch corresponds to corners in mirrored order.
        const POINTFIX p[3] = {at(d.left, d.top), at(d.right, d.top), at(d.left, d.bottom)};
        ASSERT_TRUE(s.plg(p, src, COLORONCOLOR));
        ASSERT_TRUE(EngStretchBlt(stretched.so(), s.source.so(), nullptr, nullptr, s.xo(), nullptr,
                                  nullptr, &d, &src, nullptr, COLORONCOLOR));
        EXPECT_TRUE(same_pixels(s.target.snapshot(), stretched.snapshot()))
            << "round " << round << ", destination " << d << ", source " << src;
    }
}

// Whether the centre of pixel (x, y) lies strictly inside, strictly outside, or on an edge of
// the parallelogram, from the points alone.
enum class side { inside, outside, edge };
side centre_side(const POINTFIX (&p)[3], LONG x, LONG y) {
    // The pixel's centre in 28.4 units, relative to the first point. Widening to 64 bits comes
    // before the multiplication by 16.
    const std::int64_t px = 16 * std::int64_t{x} + 8 - p[0].x;
    const std::int64_t py = 16 * std::int64_t{y} + 8 - p[0].y;
    const std::int64_t e1x = p[1].x - p[0].x, e1y = p[1].y - p[0].y;
    const std::int64_t e2x = p[2].x - p[0].x, e2y = p[2].y - p[0].y;
    // u and v are the centre's positions along the first and second edge, each multiplied by det
    // to stay in exact integers. For points (0, 0), (64, 0), (0, 64) and pixel (1, 1), px and py
    // are 24, det is 4096 and both u and v are 1536: three eighths along each edge, so inside.
    std::int64_t det = e1x * e2y - e1y * e2x;
    std::int64_t u = px * e2y - py * e2x;
    std::int64_t v = e1x * py - e1y * px;
    // Mirrored corner orders give a negative determinant. Negating all three values keeps the
    // ratios and lets one set of comparisons serve both orientations.
    if (det < 0) {
        det = -det, u = -u, v = -v;
    }
    // With a zero determinant a centre can pass this check only when u and v are both 0, and it
    // then counts as an edge. A collapsed parallelogram therefore never reports a pixel as inside.
    if (u < 0 || v < 0 || u > det || v > det) {
        return side::outside;
    }
    return u == 0 || v == 0 || u == det || v == det ? side::edge : side::inside;
}

TEST_F(PlgBltTest, ShearedParallelogramsDrawThePixelsWhoseCentresTheyHold) {
    std::mt19937 rng(4);
    for (int round = 0; round < 200; ++round) {
        plg_scene s(BMF_8BPP, {30, 26}, BMF_8BPP, {6, 5}, false, rng);
        // Clearing the target and filling the source with one nonzero value makes the picture a
        // map of coverage: 0xFF was drawn and 0 was not, whichever source pixel was sampled.
        fill_pixels(s.target, 0);
        fill_pixels(s.source, 0xFF);
        // Sub-pixel points, often on half pixels so that centres fall on edges.
        auto coordinate = [&](LONG lo, LONG hi) {
            return rng() % 2 == 0 ? random_in(rng, lo * 16, hi * 16)
                                  : random_in(rng, lo, hi) * 16 + 8;
        };
        const POINTFIX p[3] = {{coordinate(-2, 30), coordinate(-2, 26)},
                               {coordinate(-2, 30), coordinate(-2, 26)},
                               {coordinate(-2, 30), coordinate(-2, 26)}};
        ASSERT_TRUE(s.plg(p, {0, 0, 6, 5}, COLORONCOLOR));
        const raster out = s.target.snapshot();
        for (LONG y = 0; y < 26; ++y) {
            for (LONG x = 0; x < 30; ++x) {
                // Centres exactly on an edge are left unjudged here, since who owns them depends
                // on the top-left rule. The two tests on shared edges and corner order settle
                // those.
                const side where = centre_side(p, x, y);
                if (where == side::inside) {
                    ASSERT_EQ(out.get(x, y), 0xFFu)
                        << "round " << round << " (" << x << ", " << y << ")";
                } else if (where == side::outside) {
                    ASSERT_EQ(out.get(x, y), 0u)
                        << "round " << round << " (" << x << ", " << y << ")";
                }
            }
        }
    }
}

// Parallelograms that share edges draw every pixel of their union once: a centre on the shared
// edge belongs to the one whose left or top edge it is.
TEST_F(PlgBltTest, ParallelogramsSharingAnEdgeDrawEachPixelOnce) {
    struct split_case {
        const char* name;
        POINTFIX whole[3];
    };
    // Edges through pixel centres (half pixels in 28.4) in every direction the split can take.
    const split_case cases[] = {
        {"upright", {{40, 40}, {328, 40}, {40, 264}}},
        {"mirrored", {{328, 40}, {40, 40}, {328, 264}}},
        {"sheared", {{40, 40}, {264, 120}, {120, 328}}},
        {"turned", {{328, 40}, {328, 264}, {40, 40}}},
        {"steep", {{200, 24}, {232, 344}, {24, 56}}},
    };
    std::mt19937 rng(5);
    for (const split_case& c : cases) {
        const POINTFIX& a = c.whole[0];
        const POINTFIX& b = c.whole[1];
        const POINTFIX& d = c.whole[2];
        // Halves along the first edge and along the second, each cut at its middle.
        const POINTFIX mid_ab{(a.x + b.x) / 2, (a.y + b.y) / 2};
        // The corner coordinates add up to even numbers, so the middles are exact and the halves
        // meet without a gap. In the upright case (40 + 328) / 2 = 184, the centre of pixel 11,
        // which puts a whole column of centres on the cut.
        const POINTFIX mid_ad{(a.x + d.x) / 2, (a.y + d.y) / 2};
        // The first two pieces split the first edge and the last two the second. A second half
        // keeps its sides parallel by shifting the far corner as much as the near one: upright, d
        // = (40, 264) becomes (184, 264) beside mid_ab = (184, 40).
        const POINTFIX pieces[][3] = {
            {a, mid_ab, d},
            {mid_ab, b, {d.x + mid_ab.x - a.x, d.y + mid_ab.y - a.y}},
            {a, b, mid_ad},
            {mid_ad, {b.x + mid_ad.x - a.x, b.y + mid_ad.y - a.y}, d},
        };
        std::vector<int> count(30 * 26, 0);
        for (int half = 0; half < 4; ++half) {
            plg_scene s(BMF_8BPP, {30, 26}, BMF_8BPP, {4, 4}, false, rng);
            fill_pixels(s.target, 0);
            fill_pixels(s.source, 1);
            const POINTFIX(&p)[3] = pieces[half];
            ASSERT_TRUE(s.plg(p, {0, 0, 4, 4}, COLORONCOLOR));
            const raster out = s.target.snapshot();
            for (LONG y = 0; y < 26; ++y) {
                for (LONG x = 0; x < 30; ++x) {
                    // One counter holds both splits: the first pair adds 1 per drawn pixel, the
                    // second adds 16. Two pieces can add at most 2 in units of 1, so the sums
                    // never run into each other.
                    count[static_cast<std::size_t>(y * 30 + x)] +=
                        static_cast<int>(out.get(x, y)) * (half < 2 ? 1 : 16);
                }
            }
        }
        plg_scene whole(BMF_8BPP, {30, 26}, BMF_8BPP, {4, 4}, false, rng);
        fill_pixels(whole.target, 0);
        fill_pixels(whole.source, 1);
        ASSERT_TRUE(whole.plg(c.whole, {0, 0, 4, 4}, COLORONCOLOR));
        const raster all = whole.target.snapshot();
        for (LONG y = 0; y < 26; ++y) {
            for (LONG x = 0; x < 30; ++x) {
                const int n = count[static_cast<std::size_t>(y * 30 + x)];
                // A pixel of the whole must be drawn once by each split, 1 + 16 = 17, and a pixel
                // outside it by neither. A doubled shared edge in the first split would give 18,
                // and a gap there would give 16.
                const int expected = static_cast<int>(all.get(x, y)) * 17;
                ASSERT_EQ(n, expected) << c.name << ", pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(PlgBltTest, CentresOnTheLeftAndTopEdgesAreInsideWhateverTheCornerOrder) {
    // Corners on pixel centres: the left column and top row count, the right and bottom do not.
    const POINTFIX orders[][3] = {
        {{40, 40}, {104, 40}, {40, 88}},  // upright
        {{104, 40}, {40, 40}, {104, 88}}, // mirrored left to right
        {{40, 88}, {104, 88}, {40, 40}},  // mirrored top to bottom
        {{104, 88}, {104, 40}, {40, 88}}, // turned
    };
    std::mt19937 rng(6);
    for (const auto& p : orders) {
        plg_scene s(BMF_8BPP, {10, 10}, BMF_8BPP, {4, 3}, false, rng);
        fill_pixels(s.target, 0);
        fill_pixels(s.source, 1);
        ASSERT_TRUE(s.plg(p, {0, 0, 4, 3}, COLORONCOLOR));
        const raster out = s.target.snapshot();
        for (LONG y = 0; y < 10; ++y) {
            for (LONG x = 0; x < 10; ++x) {
                // In 28.4 units 40, 88 and 104 are the centres of pixels 2, 5 and 6. Columns 2 to
                // 5 and rows 2 to 4 are drawn. Column 6 and row 5 have their centres on the right
                // and bottom edges and stay clear.
                const bool inside = x >= 2 && x < 6 && y >= 2 && y < 5;
                ASSERT_EQ(out.get(x, y), inside ? 1u : 0u) << "(" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(PlgBltTest, HalftoneAveragesTheBoxEachTargetPixelSpansWhenShrinking) {
    std::mt19937 rng(7);
    for (const placement& pl : placements()) {
        plg_scene s(BMF_24BPP, {14, 14}, BMF_24BPP, {12, 8}, false, rng);
        POINTFIX p[3];
        // Half the size: each target pixel spans 2 x 2 source pixels.
        pl.points(6, 4, 2, 3, p);
        const raster source = s.source.snapshot();
        raster expected = s.target.snapshot();
        for (LONG y = 0; y < 4; ++y) {
            for (LONG x = 0; x < 6; ++x) {
                ULONG level[3] = {0, 0, 0};
                // x and y count pixels of the half-size picture before it is turned, so the box is
                // always taken from the upright source. Only the finished average is moved, using
                // the reduced size 6 x 4.
                for (LONG sy = 2 * y; sy < 2 * y + 2; ++sy) {
                    for (LONG sx = 2 * x; sx < 2 * x + 2; ++sx) {
                        const ULONG rgb = source.get(sx, sy);
                        level[0] += red_of(rgb), level[1] += green_of(rgb),
                            level[2] += blue_of(rgb);
                    }
                }
                const POINTL t = pl.moved(x, y, 6, 4);
                // Adding 2 before dividing by 4 rounds to nearest, with halves going up: a sum of
                // 5 gives 1, and a sum of 6 gives 2.
                expected.put(2 + t.x, 3 + t.y,
                             make_rgb((level[0] + 2) / 4, (level[1] + 2) / 4, (level[2] + 2) / 4));
            }
        }
        ASSERT_TRUE(s.plg(p, {0, 0, 12, 8}, HALFTONE));
        EXPECT_TRUE(same_bits(s.target.snapshot(), expected)) << pl.name;
    }
}

// Averaging equal levels must return that level whatever share of each source pixel the tilted box
// covers. Weights that do not add up to the whole would darken or brighten the result.
TEST_F(PlgBltTest, HalftoneOfAFlatGrayKeepsItsLevelAtAnyAngle) {
    std::mt19937 rng(8);
    const POINTFIX tilted[][3] = {
        {{200, 10}, {390, 150}, {60, 200}}, // rotated about 36 degrees, enlarged
        {{20, 20}, {300, 60}, {60, 120}},   // sheared, reduced
        {{300, 300}, {10, 250}, {340, 30}}, // mirrored and turned
    };
    // The levels next to both ends are included because a rounding loss of one step, or a wrap
    // past 255, shows up there.
    for (ULONG level : {0u, 1u, 77u, 128u, 200u, 254u, 255u}) {
        for (const auto& p : tilted) {
            plg_scene s(BMF_8BPP, {26, 24}, BMF_24BPP, {17, 11}, false, rng);
            // The multiplication repeats the level in all three colour bytes: 77 becomes 0x4D4D4D.
            fill_pixels(s.source, level * 0x010101u);
            // The old target value, 90, is none of the tested levels, so a pixel left undrawn
            // cannot pass for a correct one.
            fill_pixels(s.target, 0x5A);
            ASSERT_TRUE(s.plg(p, {0, 0, 17, 11}, HALFTONE));
            const raster out = s.target.snapshot();
            LONG drawn = 0;
            for (LONG y = 0; y < 24; ++y) {
                for (LONG x = 0; x < 26; ++x) {
                    if (centre_side(p, x, y) == side::inside) {
                        ASSERT_EQ(out.get(x, y), level) << "(" << x << ", " << y << ")";
                        ++drawn;
                    }
                }
            }
            // Without a minimum count the test would also pass if no centre were classed as inside
            // and nothing had been compared.
            EXPECT_GT(drawn, 20);
        }
    }
}

TEST_F(PlgBltTest, MaskChoosesThePixelsByTheirSourcePixel) {
    constexpr LONG w = 8;
    constexpr LONG h = 6;
    std::mt19937 rng(9);
    for (const placement& pl : placements()) {
        plg_scene s(BMF_8BPP, {14, 12}, BMF_8BPP, {w + 2, h + 2}, false, rng);
        test_bitmap mask(BMF_1BPP, 9, 7);
        mask.randomize(rng);
        // The origin is the mask pixel that belongs to the source rectangle's top-left corner.
        // With (-1, 2), source column 0 falls at mask column -1 and source row 5 at mask row 7 of
        // a mask 7 high, so both fall outside the mask and must not be drawn.
        POINTL origin{-1, 2};
        POINTFIX p[3];
        pl.points(w, h, 2, 1, p);
        const RECTL src{1, 1, 1 + w, 1 + h};
        const raster source = s.source.snapshot();
        const raster bits = mask.snapshot();
        raster expected = s.target.snapshot();
        for (LONG y = 0; y < h; ++y) {
            for (LONG x = 0; x < w; ++x) {
                // The mask is looked up by position within the source rectangle, before the turn.
                // It does not include the rectangle's own offset of (1, 1) in the bitmap, and it
                // turns along with the picture.
                const LONG mx = origin.x + x;
                const LONG my = origin.y + y;
                if (bits.inside(mx, my) && bits.get(mx, my) != 0) {
                    const POINTL t = pl.moved(x, y, w, h);
                    expected.put(2 + t.x, 1 + t.y, source.get(1 + x, 1 + y));
                }
            }
        }
        ASSERT_TRUE(s.plg(p, src, COLORONCOLOR, nullptr, mask.so(), &origin));
        EXPECT_TRUE(same_bits(s.target.snapshot(), expected)) << pl.name;
    }
}

TEST_F(PlgBltTest, ComplexClipRegionsLimitEveryMode) {
    std::mt19937 rng(10);
    const POINTFIX p[3] = {{250, 13}, {460, 190}, {30, 200}};
    for (ULONG mode : modes) {
        for (ULONG tf : target_formats) {
            plg_scene clipped(tf, {32, 30}, BMF_24BPP, {15, 13}, false, rng);
            plg_scene whole(tf, {32, 30}, BMF_24BPP, {15, 13}, false, rng);
            // The two scenes are filled from different random values, so one is copied over the
            // other. Any later difference then comes from the clip alone.
            copy_scene(whole, clipped);
            const random_clip_region clipping(rng, 2, 8, {32, 30}, {14, 9});
            ASSERT_TRUE(clipping.clip);
            const raster before = clipped.target.snapshot();
            ASSERT_TRUE(whole.plg(p, {0, 0, 15, 13}, mode));
            ASSERT_TRUE(clipped.plg(p, {0, 0, 15, 13}, mode, &clipping.clip->co));
            // The expectation combines the untouched target with the unclipped drawing according
            // to the region's shape. This needs no knowledge of what a mode computes, so one check
            // serves all four modes. It also demands that clipping leaves the values of the drawn
            // pixels unchanged.
            const raster expected = merged_inside(before, whole.target.snapshot(), clipping.shape);
            EXPECT_TRUE(same_bits(clipped.target.snapshot(), expected))
                << "mode " << mode << ", target format " << tf;
        }
    }
}

TEST_F(PlgBltTest, ExtremePointsAndRectanglesNeverReachOutsideEitherBitmap) {
    struct extreme_case {
        POINTFIX p[3];
        RECTL src;
    };
    // An edge from least to most is 4294967295 units long, beyond 32 bits, and the product of two
    // such edges is beyond signed 64 bits. Other cases go to the small end, with edges of a single
    // unit, or stretch the source rectangle over the whole coordinate range in either direction.
    const extreme_case cases[] = {
        {{{least, least}, {most, least}, {least, most}}, {0, 0, 5, 4}},
        {{{most, most}, {least, most}, {most, least}}, {0, 0, 5, 4}},
        {{{least, 0}, {most, 16}, {0, most}}, {0, 0, 5, 4}},
        {{{0, 0}, {160, 0}, {0, 128}}, {least, least, most, most}},
        {{{160, 128}, {0, 128}, {160, 0}}, {most, most, least, least}},
        {{{most, most}, {most - 1, most}, {most, most - 1}}, {0, 0, 5, 4}},
        {{{0, 0}, {1, 0}, {0, 1}}, {0, 0, 5, 4}},
        {{{8, 8}, {most, 9}, {9, most}}, {-3, -2, 7, 6}},
    };
    std::mt19937 rng(11);
    for (ULONG mode : modes) {
        for (const extreme_case& c : cases) {
            plg_scene s(BMF_8BPP, {10, 8}, BMF_8BPP, {5, 4}, false, rng);
            EXPECT_TRUE(s.plg(c.p, c.src, mode)) << "mode " << mode;
        }
    }
}

TEST_F(PlgBltTest, DegenerateParallelogramsAndRectanglesDrawNothing) {
    struct degenerate_case {
        const char* name;
        POINTFIX p[3];
        RECTL src;
    };
    // The first case has a zero determinant: edges (4, 2) and (8, 4) give 4 * 4 - 2 * 8 = 0. The
    // last has a real area but covers only y = 16 to 23, and the centres of pixel row 1 lie at y =
    // 24.
    const degenerate_case cases[] = {
        {"three points on a line", {at(1, 1), at(5, 3), at(9, 5)}, {0, 0, 4, 4}},
        {"one point thrice", {at(3, 3), at(3, 3), at(3, 3)}, {0, 0, 4, 4}},
        {"an empty source rectangle", {at(0, 0), at(8, 0), at(0, 8)}, {2, 1, 2, 4}},
        {"a source beside the bitmap", {at(0, 0), at(8, 0), at(0, 8)}, {4, 0, 9, 4}},
        {"a parallelogram off the surface", {at(20, 0), at(28, 0), at(20, 8)}, {0, 0, 4, 4}},
        {"a sliver between centres", {{16, 16}, {160, 16}, {16, 23}}, {0, 0, 4, 4}},
    };
    std::mt19937 rng(12);
    for (ULONG mode : modes) {
        for (const degenerate_case& c : cases) {
            plg_scene s(BMF_8BPP, {10, 10}, BMF_8BPP, {4, 4}, false, rng);
            expect_draws_nothing(
                s.target, [&] { return s.plg(c.p, c.src, mode); },
                std::string(c.name) + ", mode " + std::to_string(mode));
        }
    }
}

TEST_F(PlgBltTest, ParallelogramOntoItsOwnBitsReadsThemAsTheyWere) {
    std::mt19937 rng(13);
    for (ULONG mode : {COLORONCOLOR, HALFTONE}) {
        test_bitmap bitmap(BMF_24BPP, 16, 16);
        bitmap.randomize(rng);
        test_bitmap copy(BMF_24BPP, 16, 16);
        copy_pixels(copy, bitmap);
        test_bitmap expected(BMF_24BPP, 16, 16);
        copy_pixels(expected, bitmap);
        // A clockwise quarter turn of the 12 x 12 rectangle at (0, 0), placed at (2, 1). The areas
        // overlap, and source pixel (0, 0) goes to (13, 1) while (2, 1) is itself overwritten, so
        // drawing in place would read pixels that had already changed.
        POINTFIX p[3] = {at(14, 1), at(14, 13), at(2, 1)};
        RECTL src{0, 0, 12, 12};
        // The reference draw reads from a separate copy, so its source cannot change while it
        // draws.
        ASSERT_TRUE(EngPlgBlt(expected.so(), copy.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                              p, &src, nullptr, mode));
        ASSERT_TRUE(EngPlgBlt(bitmap.so(), bitmap.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                              p, &src, nullptr, mode));
        EXPECT_TRUE(same_pixels(bitmap.snapshot(), expected.snapshot())) << "mode " << mode;

        // Drawing onto the same bits needs memory to preserve the source. When that allocation
        // fails the call must return FALSE and set the out-of-memory error.
        kernel::fail_allocations_from(1);
        EXPECT_FALSE(EngPlgBlt(bitmap.so(), bitmap.so(), nullptr, nullptr, nullptr, nullptr,
                               nullptr, p, &src, nullptr, mode));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        // The fault has to be lifted before the next mode, whose own draw onto the same bitmap
        // needs the allocation to succeed.
        kernel::clear_allocation_faults();
    }
}

TEST_F(PlgBltTest, ParallelogramsFromOtherBitmapsAllocateNothing) {
    std::mt19937 rng(14);
    plg_scene s(BMF_1BPP, {20, 20}, BMF_24BPP, {30, 30}, true, rng);
    const POINTFIX p[3] = {{300, 8}, {310, 300}, {12, 20}};
    // The count is taken after the scene is built, so allocations made by the setup are not
    // charged to the draws.
    const std::uint64_t attempts = kernel::allocation_attempts();
    // The two checks complement each other. Failing allocations makes a draw that depends on one
    // return FALSE, and the unchanged count also catches an attempt whose failure was quietly
    // worked around.
    kernel::fail_allocations_from(1);
    for (ULONG mode : modes) {
        EXPECT_TRUE(s.plg(p, {0, 0, 30, 30}, mode)) << "mode " << mode;
    }
    kernel::clear_allocation_faults();
    EXPECT_EQ(kernel::allocation_attempts(), attempts);
}

TEST_F(PlgBltTest, RefusedRequestsFailWithInvalidParameterAndDrawNothing) {
    refusal_surfaces surfaces;
    auto& [target, source, wide_mask, device, device_so] = surfaces;
    // The device surface cases need a surface that really exists. If its creation failed, they
    // would not exercise the refusal they are named for.
    ASSERT_NE(device, nullptr);
    POINTFIX p[3] = {at(0, 0), at(8, 0), at(0, 8)};
    RECTL r{0, 0, 8, 8};
    struct refused_case {
        const char* name;
        SURFOBJ* target;
        SURFOBJ* source;
        SURFOBJ* mask;
        POINTFIX* points;
        RECTL* src;
        ULONG mode;
    };
    // Each row spoils one argument and keeps the others usable, so a refusal can be traced to that
    // argument. Modes 0 and 9 lie on either side of the valid stretch modes 1 to 4.
    const refused_case cases[] = {
        {"no target", nullptr, source.so(), nullptr, p, &r, HALFTONE},
        {"a device surface target", device_so, source.so(), nullptr, p, &r, HALFTONE},
        {"no source", target.so(), nullptr, nullptr, p, &r, COLORONCOLOR},
        {"a device surface source", target.so(), device_so, nullptr, p, &r, COLORONCOLOR},
        {"no points", target.so(), source.so(), nullptr, nullptr, &r, COLORONCOLOR},
        {"no source rectangle", target.so(), source.so(), nullptr, p, nullptr, COLORONCOLOR},
        {"mode 0", target.so(), source.so(), nullptr, p, &r, 0},
        {"mode 9", target.so(), source.so(), nullptr, p, &r, 9},
        {"an 8-bit mask", target.so(), source.so(), wide_mask.so(), p, &r, COLORONCOLOR},
    };
    for (const refused_case& c : cases) {
        const raster before = target.snapshot();
        // Clearing the error first keeps the code left by the previous case from satisfying the
        // check when this call sets none.
        SetLastError(0);
        EXPECT_FALSE(EngPlgBlt(c.target, c.source, c.mask, nullptr, nullptr, nullptr, nullptr,
                               c.points, c.src, nullptr, c.mode))
            << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
        // The target is compared even where the call was given another target or none, so a
        // refusal must come before any drawing.
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << c.name;
    }
}

} // namespace
} // namespace kt739::engine::test
