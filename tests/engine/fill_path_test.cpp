// EngFillPath: pixel sets under the centre rule against a reference that tests every pixel
// centre against every edge; known shapes (rectangles, triangles, a star, a circle); crowded pieces
// entering rows together; shared edges; clipping, every mix and brush on every depth; degenerate
// and huge paths; bad arguments and allocation failures.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <tuple>

#include "brush_test_support.h"
#include "engine/path_object.h"

namespace kt739::engine::test {
namespace {

using FillPathTest = EngineTest;

// Packs the polygons as separate figures of one path. A single fill then applies its rule across
// all of them together, which is also how reference_fill treats the same list, so the two results
// can be compared directly.
object_ptr<path_object> path_of(const std::vector<polygon>& polygons) {
    path_builder builder;
    for (const polygon& p : polygons) {
        builder.polygon(p);
    }
    return builder.finish();
}

// A bitmap with a short way to fill on it. The tests keep the surface between calls: a second fill
// draws over the first unless the test clears it, and the XOR tiling test relies on that.
struct canvas : path_canvas {
    using path_canvas::path_canvas;

    BOOL fill(const path_object& path, FLONG options, ULONG index = 1, MIX mix = MIX_COPYPEN,
              CLIPOBJ* pco = nullptr) {
        // The solid brush lives on the stack for this one call. It carries only a colour index and
        // no realized brush data, so no brush origin is needed and a null one is passed on.
        BRUSHOBJ pen{index, nullptr, 0};
        // EngFillPath takes a non-const PATHOBJ, hence the cast; callers pass the same const path
        // to several fills and expect equal input each time.
        return EngFillPath(&surface.so, const_cast<PATHOBJ*>(&path.po), pco, &pen, nullptr, mix,
                           options);
    }
};

TEST_F(FillPathTest, RectanglesCoverExactlyThePixelsWhoseCentresTheyHold) {
    // Coordinates are in sixteenths of a pixel, so the centre of pixel n lies at 16n + 8.
    struct row {
        fix_rect rect;
        RECTL pixels; // expected, exclusive right and bottom
    };
    // Take {39, 24, 41, 200}: between 39 and 41 lies only the centre 40, which is column 2. The
    // top edge 24 is the centre of row 1 and takes it, while the bottom edge 200 is the centre of
    // row 12 and leaves it out, so rows 1 to 11 are set. The row {300, 200, 100, 40} has its
    // corners swapped and must fill as if they were in order.
    const std::vector<row> rows = {
        {{0, 0, 160, 160}, {0, 0, 10, 10}},
        // Edges through centres: left and top take the pixel, right and bottom do not.
        {{8, 8, 24, 24}, {0, 0, 1, 1}},
        {{9, 9, 24, 24}, {0, 0, 0, 0}},
        {{7, 7, 25, 25}, {0, 0, 2, 2}},
        {{41, 24, 56, 200}, {0, 0, 0, 0}},
        {{39, 24, 41, 200}, {2, 1, 3, 12}},
        {{-100, -100, 1000, 72}, {0, 0, 20, 4}},
        {{300, 200, 100, 40}, {6, 2, 19, 12}},
        {{100, 100, 100, 200}, {0, 0, 0, 0}},
    };
    for (const row& r : rows) {
        canvas c(SIZEL{20, 14});
        path_builder builder;
        builder.rectangle(r.rect);
        const object_ptr<path_object> path = builder.finish();
        for (FLONG options : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
            const bitmap_view view = *c.surface.view();
            // Both rules draw on the same canvas, so it is cleared first. Otherwise pixels left by
            // the alternate fill would hide a gap in the winding one.
            view.fill(*view.clip(view.bounds()), 0);
            ASSERT_TRUE(c.fill(*path, options));
            std::vector<int> expected(20 * 14, 0);
            for (LONG y = r.pixels.top; y < r.pixels.bottom; ++y) {
                for (LONG x = r.pixels.left; x < r.pixels.right; ++x) {
                    // Row-major with a stride of 20, the width of the canvas, to match the order
                    // in which lit returns its pixels.
                    expected[static_cast<std::size_t>(y * 20 + x)] = 1;
                }
            }
            EXPECT_EQ(picture(lit(c.surface, 0), 20), picture(expected, 20))
                << r.rect.left << "," << r.rect.top << "," << r.rect.right << "," << r.rect.bottom;
        }
    }
}

// The hand-written predicates check reference_fill as well as the fill, so the random tests that
// rely on the reference stand on known shapes.
TEST_F(FillPathTest, TrianglesCoverTheirPixelSets) {
    struct row {
        polygon corners;
        // Says whether the pixel is expected to be set. The centre of pixel (x, y) is (x + 0.5, y
        // + 0.5), so on the line x + y = 10 lie the centres of pixels with x + y = 9. A right edge
        // leaves those out, which gives x + y <= 8. For the mirrored triangle the line is x - y =
        // 2, and pixels with x - y equal to 2 are kept.
        std::function<bool(LONG, LONG)> inside;
    };
    const std::vector<row> rows = {
        // Hypotenuse x + y = 10 is a right edge: centres on it stay out.
        {{px(0, 0), px(10, 0), px(0, 10)}, [](LONG x, LONG y) { return x + y <= 8; }},
        // The same triangle the other way round is the same set.
        {{px(0, 10), px(10, 0), px(0, 0)}, [](LONG x, LONG y) { return x + y <= 8; }},
        // Its mirror: the hypotenuse is now a left edge and keeps the centres on it.
        {{px(12, 0), px(12, 10), px(2, 0)},
         [](LONG x, LONG y) { return x < 12 && y < 10 && x >= 2 && (x - 2) >= y; }},
    };
    for (const row& r : rows) {
        canvas c(SIZEL{16, 12});
        const object_ptr<path_object> path = path_of({r.corners});
        ASSERT_TRUE(c.fill(*path, FP_WINDINGMODE));
        std::vector<int> expected;
        for (LONG y = 0; y < 12; ++y) {
            for (LONG x = 0; x < 16; ++x) {
                expected.push_back(r.inside(x, y) ? 1 : 0);
            }
        }
        EXPECT_EQ(picture(lit(c.surface, 0), 16), picture(expected, 16));
        EXPECT_EQ(lit(c.surface, 0), reference_fill({r.corners}, true, SIZEL{16, 12}));
    }
}

// Returns a five-pointed star drawn in one stroke. Each step turns 144 degrees and so skips a
// corner, which makes the outline cross itself and wind twice around the middle. The first corner
// points straight up, since y grows downwards.
polygon star(double cx, double cy, double radius) {
    polygon p;
    for (int k = 0; k < 5; ++k) {
        const double angle = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        p.push_back(px(cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
    }
    return p;
}

TEST_F(FillPathTest, AStarHasAHoleUnderTheAlternateRuleOnly) {
    // With an odd size and the centre at 20.5, the middle of the star falls exactly on the centre
    // of pixel (20, 20). The top corner is at y = 1.5, so pixel (20, 4), with its centre at 4.5,
    // lies inside the top point.
    const SIZEL size{41, 41};
    const polygon shape = star(20.5, 20.5, 19);
    const object_ptr<path_object> path = path_of({shape});
    canvas alternate(size);
    canvas winding(size);
    ASSERT_TRUE(alternate.fill(*path, FP_ALTERNATEMODE));
    ASSERT_TRUE(winding.fill(*path, FP_WINDINGMODE));
    const std::vector<int> a = lit(alternate.surface, 0);
    const std::vector<int> w = lit(winding.surface, 0);
    EXPECT_EQ(a, reference_fill({shape}, false, size)) << picture(a, size.cx);
    EXPECT_EQ(w, reference_fill({shape}, true, size)) << picture(w, size.cx);
    const auto at = [&](const std::vector<int>& bits, LONG x, LONG y) {
        return bits[static_cast<std::size_t>(y * size.cx + x)];
    };
    EXPECT_EQ(at(a, 20, 20), 0) << "the pentagon in the middle is a hole";
    EXPECT_EQ(at(w, 20, 20), 1) << "the pentagon in the middle is wound twice";
    EXPECT_EQ(at(a, 20, 4), 1) << "the top point";
    EXPECT_EQ(at(w, 20, 4), 1);
    // An odd number of crossings cannot add up to a winding number of zero, so each pixel set by
    // the alternate rule must be set by the winding rule too. This holds whatever the reference
    // says.
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_LE(a[i], w[i]) << "the alternate fill lies within the winding one";
    }
}

TEST_F(FillPathTest, ACircleOfFourBeziersHasTheAreaOfACircle) {
    const struct {
        double cx, cy, r;
    } rows[] = {{40, 40, 25}, {60.3, 61.7, 37.5}, {120.5, 130, 100.25}, {324, 513.5, 300}};
    // Centres and radii include fractions so that the curves do not line up with the pixel grid.
    // In each row the circle starts well to the right of column 0 and below row 0, and the three
    // extra pixels leave room on the far sides, so nothing is cut off and the whole area can be
    // counted.
    for (const auto& row : rows) {
        const SIZEL size{static_cast<LONG>(row.cx + row.r + 3),
                         static_cast<LONG>(row.cy + row.r + 3)};
        canvas c(size);
        path_builder builder;
        builder.ellipse(fix_rect{fix_from(row.cx - row.r), fix_from(row.cy - row.r),
                                 fix_from(row.cx + row.r), fix_from(row.cy + row.r)});
        const object_ptr<path_object> path = builder.finish();
        ASSERT_TRUE(c.fill(*path, FP_ALTERNATEMODE));
        const std::vector<int> bits = lit(c.surface, 0);
        const double area = static_cast<double>(std::count(bits.begin(), bits.end(), 1));
        const double ideal = std::numbers::pi * row.r * row.r;
        // For radius 25 the ideal area is about 1963 pixels, so the count may be off by about 19.
        // That allows for the flattening of the curves and the rounding at the rim.
        EXPECT_LT(std::abs(area - ideal) / ideal, 0.01) << "radius " << row.r << ": " << area;
        // Every pixel well inside is set and every one well outside is not.
        for (LONG y = 0; y < size.cy; ++y) {
            for (LONG x = 0; x < size.cx; ++x) {
                // Distance from the pixel's centre to the circle's centre. Pixels within half a
                // pixel of the rim are not judged one by one; only the area check covers them.
                const double d = std::hypot(x + 0.5 - row.cx, y + 0.5 - row.cy);
                if (d < row.r - 0.5) {
                    ASSERT_EQ(bits[static_cast<std::size_t>(y * size.cx + x)], 1) << x << "," << y;
                } else if (d > row.r + 0.5) {
                    ASSERT_EQ(bits[static_cast<std::size_t>(y * size.cx + x)], 0) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(FillPathTest, RandomPolygonsMatchTheReferenceUnderBothRules) {
    // The seed is fixed and the output of mt19937 is laid down by the standard, so a failing shape
    // number names the same shape on the next run.
    std::mt19937 rng(11);
    const SIZEL size{37, 29};
    for (int i = 0; i < 400; ++i) {
        std::vector<polygon> shapes(1 + rng() % 3);
        for (polygon& p : shapes) {
            const std::size_t n = 3 + rng() % 9;
            for (std::size_t k = 0; k < n; ++k) {
                // Every fourth shape sits on the half-pixel grid, so edges pass through centres
                // and corners.
                const FIX grid = i % 4 == 0 ? 8 : 1;
                // The braces evaluate x before y, which keeps the random sequence the same
                // everywhere. The range runs from 3 pixels left of and above the surface to
                // several pixels past its right and bottom sides, so many edges enter, leave or
                // miss it. With grid 8 each coordinate is a multiple of 8, and half of those
                // multiples are pixel centres.
                p.push_back(POINTFIX{static_cast<FIX>(rng() % (44 * 16 / grid)) * grid - 48,
                                     static_cast<FIX>(rng() % (36 * 16 / grid)) * grid - 48});
            }
        }
        const object_ptr<path_object> path = path_of(shapes);
        for (const bool winding : {false, true}) {
            // A new canvas for each rule; the path itself is built once and must come through the
            // first fill unchanged.
            canvas c(size);
            ASSERT_TRUE(c.fill(*path, winding ? FP_WINDINGMODE : FP_ALTERNATEMODE));
            const std::vector<int> got = lit(c.surface, 0);
            const std::vector<int> expected = reference_fill(shapes, winding, size);
            ASSERT_EQ(picture(got, size.cx), picture(expected, size.cx))
                << "shape " << i << (winding ? " winding" : " alternate");
        }
    }
}

// Dozens of pieces starting together on a few rows, at crossings on a half-pixel grid
// so many tie, some turning each way, under long edges that cross them all: as the pieces of
// a wide stroke crowd the rows. The edges entering a row are merged among those already there
// by their crossings; the fill matches the reference under both rules, whole and within a
// clip whose top cuts through the pieces.
TEST_F(FillPathTest, CrowdedPiecesEnteringTogetherMatchTheReference) {
    std::mt19937 rng(23);
    const SIZEL size{48, 36};
    const object_ptr<clip_object> clip = make_clip_of(clip_kind::rect, size);
    // The region that the clip object stands for, used below to mask the reference. The fill gets
    // the clip object and the test gets the region, so the clipping is checked against plain point
    // tests.
    const region visible = clip_region(clip_kind::rect, size).intersected(RECTL{0, 0, 48, 36});
    // A random multiple of 8 added to from: grid(12, 8) yields 8, 16 and so on up to 96.
    const auto grid = [&](FIX steps, FIX from) {
        return static_cast<FIX>(rng() % steps) * 8 + from;
    };
    for (int i = 0; i < 24; ++i) {
        std::vector<polygon> shapes;
        // Between 30 and 89 pieces share four starting rows, so even the smallest case puts at
        // least 8 pieces on one of them.
        const std::size_t pieces = 30 + rng() % 60;
        for (std::size_t k = 0; k < pieces; ++k) {
            // Tops at the centres of rows 0, 1, 9 and 20.
            const FIX rows[] = {8, 24, 152, 328};
            const FIX top = rows[rng() % 4];
            const FIX x = grid(100, -24);
            // A kite hanging from its top corner. The other three corners are at least 8 units
            // lower, so two edges leave the top at the same crossing. The left corner may lie
            // straight below the top, since grid(12, 0) can be 0, which gives a vertical edge.
            polygon piece = {POINTFIX{x, top}, POINTFIX{x + grid(12, 8), top + grid(10, 8)},
                             POINTFIX{x + grid(5, 0), top + grid(30, 16)},
                             POINTFIX{x - grid(12, 0), top + grid(10, 8)}};
            // Reversing the corners turns the piece the other way. Under the winding rule
            // overlapping pieces can then cancel to zero, so the result depends on each edge's
            // direction and not only on its position.
            if (rng() % 2 == 0) {
                std::reverse(piece.begin(), piece.end());
            }
            shapes.push_back(piece);
        }
        // Two large five-cornered polygons spread over the surface and past its sides. Their edges
        // are already active when the later groups of pieces enter, so new edges have to be placed
        // among old ones.
        for (int k = 0; k < 2; ++k) {
            polygon across;
            for (int c = 0; c < 5; ++c) {
                across.push_back(POINTFIX{grid(110, -48), grid(90, -48)});
            }
            shapes.push_back(across);
        }
        const object_ptr<path_object> path = path_of(shapes);
        for (const bool winding : {false, true}) {
            const std::vector<int> expected = reference_fill(shapes, winding, size);
            // The clipped expectation is the full one with the pixels outside the region cleared.
            // A clip may remove pixels but must not change which of the remaining ones are inside
            // the path.
            std::vector<int> expected_clipped = expected;
            for (LONG y = 0; y < size.cy; ++y) {
                for (LONG x = 0; x < size.cx; ++x) {
                    if (!visible.contains(x, y)) {
                        expected_clipped[static_cast<std::size_t>(y * size.cx + x)] = 0;
                    }
                }
            }
            const FLONG options = winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
            canvas whole(size);
            ASSERT_TRUE(whole.fill(*path, options));
            ASSERT_EQ(picture(whole.bits(), size.cx), picture(expected, size.cx))
                << "case " << i << (winding ? " winding" : " alternate");
            // Starts on an empty canvas of its own, so that pixels drawn outside the clip would
            // show up.
            canvas cut(size);
            ASSERT_TRUE(cut.fill(*path, options, 1, MIX_COPYPEN, &clip->co));
            ASSERT_EQ(picture(cut.bits(), size.cx), picture(expected_clipped, size.cx))
                << "case " << i << (winding ? " winding" : " alternate") << ", clipped";
        }
    }
}

// Filled one by one with XOR, pieces that tile a shape leave every pixel of it set exactly
// once: a doubled pixel would be cleared again, a gap never set.
TEST_F(FillPathTest, ShapesSharingEdgesNeitherDoubleNorMissPixels) {
    const SIZEL size{40, 32};
    std::mt19937 rng(5);
    for (int i = 0; i < 60; ++i) {
        std::vector<polygon> pieces;
        polygon outline;
        // A third of the cases are grids. A step is at most 135 units across and 105 down, so four
        // steps end near 35 by 29 pixels and the grid stays within the 40 by 32 surface.
        if (i % 3 == 0) {
            // A grid of rectangles with cuts at random fractions.
            std::vector<FIX> xs{fix_from(1.3)};
            std::vector<FIX> ys{fix_from(2.7)};
            for (int k = 0; k < 4; ++k) {
                xs.push_back(xs.back() + 16 + static_cast<FIX>(rng() % 120));
                ys.push_back(ys.back() + 16 + static_cast<FIX>(rng() % 90));
            }
            for (std::size_t a = 0; a + 1 < xs.size(); ++a) {
                for (std::size_t b = 0; b + 1 < ys.size(); ++b) {
                    pieces.push_back({{xs[a], ys[b]},
                                      {xs[a + 1], ys[b]},
                                      {xs[a + 1], ys[b + 1]},
                                      {xs[a], ys[b + 1]}});
                }
            }
            // The outer rectangle of the grid. Its reference fill is the set that the sixteen
            // pieces must cover together.
            outline = {{xs.front(), ys.front()},
                       {xs.back(), ys.front()},
                       {xs.back(), ys.back()},
                       {xs.front(), ys.back()}};
        } else {
            // A convex polygon cut into a fan of triangles around a point inside it.
            const double cx = 20 + (rng() % 100) / 37.0;
            const double cy = 16 + (rng() % 100) / 41.0;
            const std::size_t n = 3 + rng() % 8;
            for (std::size_t k = 0; k < n; ++k) {
                // Each corner is turned by less than half of its share of the circle, so the
                // corners keep their order around the centre. With three corners the widest gap is
                // 1.49 times 120, or 178.8 degrees. That is below 180, so the centre stays inside
                // and the triangles of the fan do not overlap.
                const double angle = 2 * std::numbers::pi * (k + (rng() % 50) / 100.0) / n;
                const double r = 8 + (rng() % 100) / 10.0;
                outline.push_back(px(cx + r * std::cos(angle), cy + r * std::sin(angle)));
            }
            // Rounded once and used in each triangle. Neighbouring pieces then share exactly equal
            // end points, without which their common edge would not be one and the same line.
            const POINTFIX centre = px(cx, cy);
            for (std::size_t k = 0; k < n; ++k) {
                // The modulo joins the last corner back to the first, which closes the fan.
                pieces.push_back({centre, outline[k], outline[(k + 1) % n]});
            }
        }
        // One canvas takes all the pieces and is not cleared between them, since the check depends
        // on the XORs adding up.
        canvas c(size);
        for (const polygon& piece : pieces) {
            const object_ptr<path_object> path = path_of({piece});
            // Both bytes of the mix are 7, R2_XORPEN. With index 1 a pixel goes from 0 to 1 on the
            // first piece that covers it and back to 0 on a second one.
            ASSERT_TRUE(c.fill(*path, FP_ALTERNATEMODE, 1, 0x0707));
        }
        const std::vector<int> got = lit(c.surface, 0);
        EXPECT_EQ(picture(got, size.cx), picture(reference_fill({outline}, true, size), size.cx))
            << "tiling " << i;
    }
}

using fill_param = std::tuple<int, clip_kind>;

// The parameter is a depth in bits per pixel and a kind of clip. Each pair becomes a test of its
// own with its own seed.
class FillEveryMix : public EngineTest, public ::testing::WithParamInterface<fill_param> {};

// A width of 37 is not a multiple of 8, so at 1 bpp the last byte of a row holds only five pixels.
// With rows aligned to four bytes there is padding at each depth tested: 37 bytes become 40 at 8
// bpp, and 111 become 112 at 24 bpp.
constexpr SIZEL mix_size{37, 23};

// Random polygons with every ROP2 and a solid or hatch brush (its origin moved), each compared
// pixel for pixel with the reference inside the clip region on a random bitmap.
TEST_P(FillEveryMix, MatchesThePlainReference) {
    const auto [bpp, clip] = GetParam();
    std::mt19937 rng(static_cast<unsigned>(bpp * 7 + static_cast<int>(clip)));
    const fake_device::options o = device_options(bpp, mix_size);
    fake_device dev(o);
    const object_ptr<clip_object> pco = make_clip_of(clip, mix_size);
    // The literal rectangle is mix_size written out, and the two must be changed together.
    const region area = clip_region(clip, mix_size).intersected(RECTL{0, 0, 37, 23});
    const object_ptr<brush_object> brushes[] = {
        make_solid_brush(0x00A0B0C0, dev.target()),
        make_hatch_brush(HS_DIAGCROSS, 0x00FFFFFF, 0x00102030, dev.target()),
    };
    // The ROP2 changes with each shape and the brush after every sixteen, so 96 shapes give each
    // of the 16 ROP2 codes three turns with each of the two brushes.
    for (int i = 0; i < 96; ++i) {
        const ULONG fg = R2_BLACK + static_cast<ULONG>(i % 16);
        // The background ROP2 is drawn independently of the foreground one, so mixing the two up
        // in the hatch brush's gaps shows.
        const ULONG bg = R2_BLACK + rng() % 16;
        const brush_object& brush = *brushes[(i / 16) % 2];
        const POINTL origin{static_cast<LONG>(rng() % 9), static_cast<LONG>(rng() % 9)};
        polygon shape;
        for (int k = 0; k < 6; ++k) {
            shape.push_back(
                POINTFIX{static_cast<FIX>(rng() % 700) - 60, static_cast<FIX>(rng() % 460) - 60});
        }
        const object_ptr<path_object> path = path_of({shape});
        // The order matters: the bitmap is randomized first, then its raw bytes and pixels are
        // saved, and only then is the path filled. The ROP2 results depend on the old pixels.
        randomize(dev.band(), rng);
        const bitmap_view view = *dev.band().view();
        const std::vector<BYTE> raw = raw_rows(view);
        std::vector<ULONG> expected = pixels_of(dev.band());
        const std::vector<int> inside = reference_fill({shape}, i % 2 == 0, mix_size);
        for (LONG y = 0; y < mix_size.cy; ++y) {
            for (LONG x = 0; x < mix_size.cx; ++x) {
                const auto k = static_cast<std::size_t>(y * mix_size.cx + x);
                if (inside[k] == 0 || !area.contains(x, y)) {
                    continue;
                }
                // The remainder of a negative number is negative in C++, hence the second step.
                // For a width of 8, x = 2 and origin 7 give -5, then 3, which is the column the
                // pattern has there when repeated to the left.
                const LONG bx = ((x - origin.x) % brush.width() + brush.width()) % brush.width();
                const LONG by = ((y - origin.y) % brush.height() + brush.height()) % brush.height();
                const auto cell = static_cast<std::size_t>(by * brush.width() + bx);
                // A brush with an empty mask is foreground everywhere. Otherwise a zero in the
                // mask marks a gap, where the background ROP2 applies.
                const bool foreground = brush.mask().empty() || brush.mask()[cell] != 0;
                // expected[k] still holds the old destination pixel here, because each pixel is
                // visited once.
                expected[k] = reference_rop2(foreground ? fg : bg, brush.cells()[cell], expected[k],
                                             bits_of(o.format));
            }
        }
        POINTL org = origin;
        // The foreground ROP2 goes in the low byte of the mix and the background one in the next:
        // 7 and 4 make 0x0407. The fill rule must be chosen by the same parity of i as in the
        // reference above.
        ASSERT_TRUE(EngFillPath(dev.band_so(), &path->po, pco ? &pco->co : nullptr,
                                const_cast<BRUSHOBJ*>(&brush.bo), &org, (bg << 8) | fg,
                                i % 2 == 0 ? FP_WINDINGMODE : FP_ALTERNATEMODE));
        const std::vector<ULONG> got = pixels_of(dev.band());
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k], expected[k]) << "shape " << i << " ROP2 " << fg << " at ("
                                           << k % mix_size.cx << ", " << k / mix_size.cx << ")";
        }
        // Compares the bytes past the last pixel of each row with the copy taken before the fill,
        // since pixel comparison alone does not see them.
        expect_padding_kept(view, raw);
    }
}

INSTANTIATE_TEST_SUITE_P(AllDepthsAndClips, FillEveryMix,
                         ::testing::Combine(::testing::Values(1, 8, 24),
                                            ::testing::Values(clip_kind::none, clip_kind::trivial,
                                                              clip_kind::rect, clip_kind::complex)),
                         [](const ::testing::TestParamInfo<fill_param>& info) {
                             // Builds the test name from the depth and the clip, such as 8bpp
                             // followed by the clip's name. The names must be unique within the
                             // suite, so both parts are needed.
                             return std::to_string(std::get<0>(info.param)) + "bpp" +
                                    clip_name(std::get<1>(info.param));
                         });

TEST_F(FillPathTest, BottomUpBitmapsAreFilledTheSameWay) {
    const SIZEL size{23, 17};
    // The star's top corner is at y = -1, just above the surface, and its shape differs from top
    // to bottom, so rows written in the wrong order cannot match.
    const polygon shape = star(11, 8, 9);
    const object_ptr<path_object> path = path_of({shape});
    for (ULONG format : {BMF_1BPP, BMF_8BPP, BMF_24BPP}) {
        canvas c(size, format, 0);
        // At 24 bpp the colour has three different non-zero bytes. Only coverage is compared here,
        // as lit tells drawn pixels from background 0.
        ASSERT_TRUE(c.fill(*path, FP_WINDINGMODE, format == BMF_24BPP ? 0x123456 : 1));
        EXPECT_EQ(lit(c.surface, 0), reference_fill({shape}, true, size)) << format;
    }
}

TEST_F(FillPathTest, AGrayBrushCopyIsDrawnWithItsIndex) {
    canvas c(SIZEL{8, 8});
    path_builder builder;
    // 64 by 32 units are 4 by 2 pixels. Pixel (3, 1) is therefore the last one inside, and (3, 2)
    // lies in the first row below.
    builder.rectangle(fix_rect{0, 0, 64, 32});
    const object_ptr<path_object> path = builder.finish();
    BRUSHOBJ gray{200, nullptr, 0};
    ASSERT_TRUE(EngFillPath(&c.surface.so, &path->po, nullptr, &gray, nullptr, MIX_COPYPEN,
                            FP_ALTERNATEMODE));
    const bitmap_view view = *c.surface.view();
    EXPECT_EQ(view.pixel(0, 0), 200u);
    EXPECT_EQ(view.pixel(3, 1), 200u);
    EXPECT_EQ(view.pixel(3, 2), 0u);
}

TEST_F(FillPathTest, DegeneratePathsDrawNothing) {
    // Each entry builds a path without area. The fill must report success for all of them, the
    // empty path included, because drawing nothing is not an error.
    const std::vector<std::function<void(path_builder&)>> rows = {
        [](path_builder&) {},
        [](path_builder& b) {
            b.move_to(POINTFIX{40, 40});
        },
        [](path_builder& b) {
            // A single open line has no area even when joined back to its start. It begins exactly
            // on the centre of pixel (0, 0), so that pixel would be lit if both sides of the
            // zero-width shape took centres lying on them.
            b.move_to(POINTFIX{8, 8});
            b.line_to(POINTFIX{200, 100});
        },
        [](path_builder& b) {
            b.move_to(POINTFIX{8, 8});
            b.line_to(POINTFIX{200, 100});
            b.line_to(POINTFIX{8, 8});
            b.close_figure();
        },
        [](path_builder& b) {
            // All four points lie on y = x / 2, and the last one doubles back between the first
            // two.
            const POINTFIX collinear[] = {{0, 0}, {64, 32}, {128, 64}, {32, 16}};
            b.polygon(collinear);
        },
        [](path_builder& b) {
            b.rectangle(fix_rect{16, 16, 16, 160});
        },
        [](path_builder& b) {
            b.ellipse(fix_rect{16, 16, 160, 16});
        },
        [](path_builder& b) {
            b.move_to(POINTFIX{30, 30});
            b.bezier_to(POINTFIX{30, 30}, POINTFIX{30, 30}, POINTFIX{30, 30});
        },
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        canvas c(SIZEL{16, 16});
        path_builder builder;
        rows[i](builder);
        const object_ptr<path_object> path = builder.finish();
        ASSERT_NE(path, nullptr);
        for (FLONG options : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
            // The canvas is not cleared between the rules, so a pixel set by either one would
            // still be counted.
            EXPECT_TRUE(c.fill(*path, options)) << "row " << i;
            const std::vector<int> bits = lit(c.surface, 0);
            EXPECT_EQ(std::count(bits.begin(), bits.end(), 1), 0) << "row " << i;
        }
    }
}

TEST_F(FillPathTest, HugeCoordinatesNeitherOverflowNorStrayOutside) {
    constexpr FIX lo = std::numeric_limits<FIX>::min();
    constexpr FIX hi = std::numeric_limits<FIX>::max();
    const SIZEL size{24, 20};
    // The difference between hi and lo is 2^32 - 1, which does not fit in a FIX, and products of
    // two such differences do not fit in 64 signed bits. The shapes include the full square, thin
    // slivers across the surface and corners one unit away from the limits.
    const std::vector<std::vector<polygon>> rows = {
        {{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}},
        {{{lo, 40}, {hi, 200}, {hi, 260}}},
        {{{100, lo}, {200, hi}, {140, hi}}},
        {{{lo, lo}, {hi, hi}, {lo, hi}}, {{hi, lo}, {lo, hi}, {lo, lo + 1}}},
        {{{hi, 0}, {hi - 1, hi}, {lo, hi}, {lo + 7, 13}}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const object_ptr<path_object> path = path_of(rows[i]);
        for (const bool winding : {false, true}) {
            canvas c(size);
            // Saved before the fill, so that a write into the row padding caused by a wrong span
            // end is found.
            const std::vector<BYTE> raw = raw_rows(*c.surface.view());
            ASSERT_TRUE(c.fill(*path, winding ? FP_WINDINGMODE : FP_ALTERNATEMODE));
            EXPECT_EQ(picture(lit(c.surface, 0), size.cx),
                      picture(reference_fill(rows[i], winding, size), size.cx))
                << "row " << i;
            expect_padding_kept(*c.surface.view(), raw);
        }
    }
    // A huge ellipse: its curves far outside are chords, the part across the surface is exact.
    canvas c(size);
    path_builder builder;
    builder.ellipse(fix_rect{lo, lo, hi, hi});
    // This ellipse lies inside the first. Under the winding rule the two add up and the surface
    // stays full; the alternate rule would cut rows 6 to 11 out again, since their centres, 104 to
    // 184, lie between 100 and 200.
    builder.ellipse(fix_rect{-(1 << 30), 100, 1 << 30, 200});
    const object_ptr<path_object> path = builder.finish();
    EXPECT_TRUE(c.fill(*path, FP_WINDINGMODE));
    const std::vector<int> bits = lit(c.surface, 0);
    EXPECT_EQ(std::count(bits.begin(), bits.end(), 1), size.cx * size.cy);
}

// The star gives different pixels under the two rules, so it shows which one was taken. Options of
// 0 mean alternate, and an extra bit beside the winding flag must not change the rule or make the
// call fail.
TEST_F(FillPathTest, FillRuleComesFromTheWindingFlagAlone) {
    const SIZEL size{41, 41};
    const polygon shape = star(20.5, 20.5, 19);
    const object_ptr<path_object> path = path_of({shape});
    canvas none(size);
    canvas extra(size);
    ASSERT_TRUE(none.fill(*path, 0));
    ASSERT_TRUE(extra.fill(*path, FP_WINDINGMODE | 0x100));
    EXPECT_EQ(lit(none.surface, 0), reference_fill({shape}, false, size));
    EXPECT_EQ(lit(extra.surface, 0), reference_fill({shape}, true, size));
}

TEST_F(FillPathTest, BadArgumentsAreRefused) {
    canvas c(SIZEL{8, 8});
    path_builder builder;
    builder.rectangle(fix_rect{0, 0, 64, 64});
    const object_ptr<path_object> path = builder.finish();
    BRUSHOBJ pen{1, nullptr, 0};
    // A copy of the record outside its path_object. Its contents are the same, but it is not the
    // record that the builder made, so the call must refuse it.
    PATHOBJ foreign = path->po;
    const surface_handle device(EngCreateDeviceSurface(nullptr, SIZEL{8, 8}, BMF_8BPP));
    // The lock is released after the calls and before the surface handle goes out of scope.
    SURFOBJ* device_so = EngLockSurface(device.get());
    // Each row spoils one argument and keeps the rest valid, so a refusal can only come from that
    // argument. The final 1 is FP_ALTERNATEMODE. In 0x1111 each byte is 17, one past the last ROP2
    // code, 16.
    const refused_call rows[] = {
        {"no surface",
         [&] { return EngFillPath(nullptr, &path->po, nullptr, &pen, nullptr, MIX_COPYPEN, 1); }},
        {"a device surface",
         [&] { return EngFillPath(device_so, &path->po, nullptr, &pen, nullptr, MIX_COPYPEN, 1); }},
        {"no path",
         [&] {
             return EngFillPath(&c.surface.so, nullptr, nullptr, &pen, nullptr, MIX_COPYPEN, 1);
         }},
        {"a foreign path",
         [&] {
             return EngFillPath(&c.surface.so, &foreign, nullptr, &pen, nullptr, MIX_COPYPEN, 1);
         }},
        {"a mix that is no ROP2",
         [&] { return EngFillPath(&c.surface.so, &path->po, nullptr, &pen, nullptr, 0x1111, 1); }},
        {"no brush for a mix that needs one",
         [&] {
             return EngFillPath(&c.surface.so, &path->po, nullptr, nullptr, nullptr, MIX_COPYPEN,
                                1);
         }},
        {"a brush without a colour",
         [&] {
             // The index 0xFFFFFFFF says that the brush is not solid, and the null pointer beside
             // it leaves no pattern to draw with either.
             BRUSHOBJ none{0xFFFFFFFF, nullptr, 0};
             return EngFillPath(&c.surface.so, &path->po, nullptr, &none, nullptr, MIX_COPYPEN, 1);
         }},
    };
    expect_refused(rows);
    EngUnlockSurface(device_so);
    // None of the refused calls may have touched the surface, so this check has to come before the
    // successful R2_NOT fill below.
    const std::vector<int> bits = lit(c.surface, 0);
    EXPECT_EQ(std::count(bits.begin(), bits.end(), 1), 0);
    // A mix that reads no brush needs none: R2_NOT inverts the square.
    EXPECT_TRUE(EngFillPath(&c.surface.so, &path->po, nullptr, nullptr, nullptr, 0x0606, 1));
    // The surface was 0 at 8 bpp, so inverting gives 0xFF.
    EXPECT_EQ(c.surface.view()->pixel(2, 2), 0xFFu);
}

TEST_F(FillPathTest, EveryAllocationFailureIsReportedAndDrawsNothing) {
    fake_device dev(device_options(8));
    const object_ptr<brush_object> hatch =
        make_hatch_brush(HS_CROSS, 0x00FFFFFF, 0x00000000, dev.target());
    path_builder builder;
    builder.ellipse(fix_rect{-40, -30, 500, 300});
    builder.rectangle(fix_rect{100, 100, 200, 200});
    const object_ptr<path_object> path = builder.finish();
    int failures = 0;
    // Fails the first allocation, then the second and so on, until a fill gets through. By then
    // each allocation on this way through the fill has failed once.
    for (std::uint64_t n = 1; n < 50; ++n) {
        const bitmap_view view = *dev.band().view();
        // Filled with 7 anew for each attempt, so that a pixel changed by a failed fill stands
        // out.
        view.fill(*view.clip(view.bounds()), 7);
        kernel::fail_nth_allocation(n);
        SetLastError(0);
        const BOOL ok =
            EngFillPath(dev.band_so(), &path->po, nullptr, const_cast<BRUSHOBJ*>(&hatch->bo),
                        nullptr, MIX_COPYPEN, FP_WINDINGMODE);
        // Faults are switched off before anything is checked, so that they can hit only the call
        // under test.
        kernel::clear_allocation_faults();
        if (ok) {
            const std::vector<ULONG> pixels = pixels_of(dev.band());
            // The successful fill must have changed something; a call that returned TRUE without
            // drawing would otherwise end the loop unnoticed.
            EXPECT_NE(std::count(pixels.begin(), pixels.end(), 7u),
                      static_cast<std::ptrdiff_t>(pixels.size()));
            break;
        }
        ++failures;
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "allocation " << n;
        const std::vector<ULONG> pixels = pixels_of(dev.band());
        // A failed fill leaves every pixel at 7. EngFillPath must therefore have all its memory
        // before it writes the first pixel.
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 7u),
                  static_cast<std::ptrdiff_t>(pixels.size()))
            << "allocation " << n;
    }
    // Makes sure that the loop really met failures. If the fill needed fewer than four
    // allocations, this test would cover less than it is meant to.
    EXPECT_GE(failures, 4);
}

} // namespace
} // namespace kt739::engine::test
