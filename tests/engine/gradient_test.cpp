// EngGradientFill: rectangle ramps and triangles at every target depth against a per-pixel
// reference in exact integers, clipped and bounded by the extents; exact end colours and
// monotone ramps; triangles sharing edges; one-bit dither density and its origin; refused
// meshes.
#include <limits>
#include <random>
#include <vector>

#include "blit_test_support.h"
#include "engine/brush_dither.h"
#include "engine/draw/gradient.h"

namespace kt739::engine::test {
namespace {

using GradientTest = EngineTest;

// Alpha is fixed at 0; the tests compare only red, green and blue results.
TRIVERTEX vertex(LONG x, LONG y, COLOR16 r, COLOR16 g, COLOR16 b) {
    return TRIVERTEX{x, y, r, g, b, 0};
}

COLOR16 random_colour16(std::mt19937& rng) {
    // The full 16-bit range matters: values whose low byte is not zero show whether a result was
    // rounded before its high byte was taken.
    return static_cast<COLOR16>(rng() & 0xFFFF);
}

// Nearest integer to num / den for num >= 0, den > 0, halves up.
std::int64_t round_div(std::int64_t num, std::int64_t den) {
    // Comparing twice the remainder with den keeps the whole computation in integers. For 7 / 2, q
    // is 3 and the remainder 1, so 2 >= 2 rounds up to 4. A negative num would be truncated
    // towards zero and then compared wrongly, so callers must bring the sign out first.
    const std::int64_t q = num / den;
    return 2 * (num % den) >= den ? q + 1 : q;
}

// What the target's indices mean, computed without the engine: an indexed palette, or the
// colour itself.
struct target_model {
    std::vector<ULONG> entries; // empty: the index is the RGB colour
    // The depth selects the path in index(): 1 dithers, any other value looks up the nearest
    // colour.
    unsigned bits = 24;
    // The pixel at which cell (0, 0) of the 8 x 8 dither pattern falls. Only the 1-bit path reads
    // it.
    POINTL origin{0, 0};

    // Without a palette the packed RGB value itself is the answer, which is what a 24-bit pixel
    // holds.
    ULONG nearest(ULONG rgb) const {
        return entries.empty() ? rgb : reference_nearest(entries, rgb);
    }

    // The index pixel (x, y) takes for a colour of 16 bits a channel.
    ULONG index(LONG x, LONG y, ULONG r, ULONG g, ULONG b) const {
        // Deeper targets drop the low byte of a channel instead of rounding it, so 0x12FF becomes
        // 0x12. Red goes into the low byte of the packed colour, green into the next, blue above
        // it.
        if (bits != 1) {
            return nearest((r >> 8) | ((g >> 8) << 8) | ((b >> 8) << 16));
        }
        // Adds the three 8-bit channels of a palette colour and scales by 256, so the result
        // compares directly with a sum of 16-bit channels. White gives 256 * 765 = 195840, the
        // same as three channels of 0xFF00.
        auto sum = [](ULONG c) {
            return 256 * std::int64_t((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF));
        };
        // With no palette, index 0 counts as black and index 1 as white. The two entries must
        // differ in their channel sums, because the difference becomes the divisor below.
        const std::int64_t s0 = sum(entries.empty() ? 0x000000 : entries[0]);
        const std::int64_t s1 = sum(entries.empty() ? 0xFFFFFF : entries[1]);
        // The share of the second colour, in 64ths of the cell.
        std::int64_t num = 64 * (std::int64_t{r} + g + b - s0);
        std::int64_t den = s1 - s0;
        // A palette with the brighter colour first gives a negative den. Flipping both signs keeps
        // the quotient and meets the precondition of round_div. For white then black and a gray of
        // 0x8000, num = 64 * (98304 - 195840) and den = -195840, which become 6242304 / 195840 =
        // 31.87, level 32.
        if (den < 0) {
            num = -num;
            den = -den;
        }
        // Colours outside the range between the two entries are held at 0 or 64. This happens even
        // with black and white: three channels of 0xFFFF sum to 196605, above the 195840 of white,
        // so with white as entry 0 num turns out negative and must give 0 rather than reach
        // round_div.
        const std::int64_t level = num <= 0 ? 0 : std::min<std::int64_t>(round_div(num, den), 64);
        // The remainder of a negative number is negative or zero in C++, so 8 is added and the
        // remainder taken again to land in 0 to 7. With x = 0 and origin.x = 3, -3 becomes 5.
        const int cx = static_cast<int>(((x - origin.x) % 8 + 8) % 8);
        const int cy = static_cast<int>(((y - origin.y) % 8 + 8) % 8);
        // The comparison is strict so that, with thresholds from 0 to 63, level 0 sets no pixel of
        // the cell and level 64 sets all of them.
        return bayer_threshold(cx, cy) < level ? 1 : 0;
    }
};

// The 16-bit value of pixel i of n from a (first pixel) to b (last pixel).
ULONG reference_ramp(ULONG a, ULONG b, std::int64_t i, std::int64_t n) {
    // A ramp of one pixel has no steps, and n - 1 below would divide by zero.
    if (n == 1) {
        return a;
    }
    // The weights are the distances to the two ends and add up to n - 1, so both ends come out
    // exact. From 0 to 0xFF00 over 256 pixels, pixel 128 gets 65280 * 128 / 255 = 32768. The
    // products are 64 bits wide because 16-bit colours times a long ramp exceed 32.
    return static_cast<ULONG>(
        round_div(std::int64_t{a} * (n - 1 - i) + std::int64_t{b} * i, n - 1));
}

// The slow reference painter. It draws into a raster what the engine should draw into the surface,
// under the same extents and clip. The target model is borrowed, must be set before drawing and
// must outlive the scene; the default extents and visibility restrict nothing on the small test
// surfaces.
struct scene {
    const target_model* target = nullptr;
    RECTL extents{-100000, -100000, 100000, 100000};
    std::function<bool(LONG, LONG)> visible = [](LONG, LONG) { return true; };

    // A pixel is drawn only if it passes the surface bounds, the extents and the clip. The bounds
    // come first, so coordinates outside the raster never reach the later checks or put().
    bool drawable(const raster& r, LONG x, LONG y) const {
        return r.inside(x, y) && contains(extents, x, y) && visible(x, y);
    }

    void rect(raster& r, const TRIVERTEX& a, const TRIVERTEX& b, bool vertical) const {
        // The colours are ordered by position along the ramp's own axis only; the other axis has
        // no say. A tie picks a, but then the rectangle is empty along that axis and no pixel is
        // drawn.
        const TRIVERTEX& first = (vertical ? a.y <= b.y : a.x <= b.x) ? a : b;
        // Comparing addresses works because first is bound to a or b itself, not to a copy.
        const TRIVERTEX& last = &first == &a ? b : a;
        const LONG left = std::min(a.x, b.x);
        const LONG top = std::min(a.y, b.y);
        // The right column and the bottom row are excluded, so equal coordinates in either
        // direction give an empty loop.
        for (LONG y = top; y < std::max(a.y, b.y); ++y) {
            for (LONG x = left; x < std::max(a.x, b.x); ++x) {
                if (!drawable(r, x, y)) {
                    continue;
                }
                // The position is counted from the unclipped edge, so clipping hides pixels but
                // does not shift or stretch the ramp. With left = -8, the pixel at x = 0 is
                // already step 8.
                const std::int64_t i = vertical ? y - top : x - left;
                const std::int64_t n =
                    vertical ? std::max(a.y, b.y) - top : std::max(a.x, b.x) - left;
                r.put(x, y,
                      target->index(x, y, reference_ramp(first.Red, last.Red, i, n),
                                    reference_ramp(first.Green, last.Green, i, n),
                                    reference_ramp(first.Blue, last.Blue, i, n)));
            }
        }
    }

    // Centres (x + 1/2, y + 1/2) in doubled coordinates; an edge keeps the centres on it when
    // the triangle lies below a horizontal edge or to the right of any other.
    void triangle(raster& r, const TRIVERTEX& a, const TRIVERTEX& b, const TRIVERTEX& c) const {
        const TRIVERTEX* v[3] = {&a, &b, &c};
        // Cross product of the edge from vertex i to vertex j with the vector from i to the point,
        // all in doubled coordinates. It is zero on the edge's line and its sign tells the side.
        // Doubling turns pixel centres into the integers 2x + 1 and 2y + 1, so no fraction is ever
        // dropped.
        auto side = [&](int i, int j, std::int64_t px, std::int64_t py) {
            return (2 * std::int64_t{v[j]->x} - 2 * v[i]->x) * (py - 2 * v[i]->y) -
                   (2 * std::int64_t{v[j]->y} - 2 * v[i]->y) * (px - 2 * v[i]->x);
        };
        // The signed area times 8: (0, 0), (4, 0), (0, 4) has area 8 and gives 64. It is zero for
        // repeated vertices or three on a line, which draw nothing and could not serve as the
        // divisor for the colours.
        const std::int64_t area = side(0, 1, 2 * c.x, 2 * c.y);
        if (area == 0) {
            return;
        }
        // Multiplying by the sign makes the weights of inner points positive for either winding.
        const int sign = area > 0 ? 1 : -1;
        // Entry k is the edge opposite vertex k, taken in cyclic order so that the three side
        // values add up to the area.
        const int facing[3][2] = {{1, 2}, {2, 0}, {0, 1}};
        for (LONG y = 0; y < r.height; ++y) {
            for (LONG x = 0; x < r.width; ++x) {
                if (!drawable(r, x, y)) {
                    continue;
                }
                std::int64_t w[3];
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    const int i = facing[k][0];
                    const int j = facing[k][1];
                    // The weight of vertex k at this pixel's centre. For (0, 0), (4, 0), (0, 4)
                    // and pixel (0, 0), the centre is (1, 1) in doubled units and the weights are
                    // 48, 8 and 8, which add up to 64.
                    w[k] = sign * side(i, j, 2 * std::int64_t{x} + 1, 2 * std::int64_t{y} + 1);
                    const TRIVERTEX& opposite = *v[k];
                    const bool horizontal = v[i]->y == v[j]->y;
                    // Y grows downwards, so the triangle lies below the edge when its third vertex
                    // has the larger y.
                    const bool top = horizontal && opposite.y > v[i]->y;
                    // Left: the line's x at the opposite vertex's height lies left of it.
                    const bool left =
                        !horizontal && ((opposite.x - v[i]->x) * std::int64_t(v[j]->y - v[i]->y) -
                                        (opposite.y - v[i]->y) * std::int64_t(v[j]->x - v[i]->x)) *
                                               (v[j]->y - v[i]->y) >
                                           0;
                    // A centre exactly on an edge counts only for a top or left edge. Two
                    // triangles on opposite sides of a shared edge answer that question
                    // oppositely, so exactly one of them keeps the centre.
                    inside = inside && (w[k] > 0 || (w[k] == 0 && (top || left)));
                }
                if (!inside) {
                    continue;
                }
                // The three weights add up to this total, so a channel that is equal at all
                // vertices comes out unchanged, and with weights of zero or more round_div gets a
                // valid numerator.
                const std::int64_t total = sign * area;
                // Takes the channel as a pointer to member so that red, green and blue share one
                // rounding step.
                auto mix = [&](COLOR16 TRIVERTEX::*channel) {
                    return static_cast<ULONG>(round_div(
                        w[0] * (v[0]->*channel) + w[1] * (v[1]->*channel) + w[2] * (v[2]->*channel),
                        total));
                };
                r.put(x, y,
                      target->index(x, y, mix(&TRIVERTEX::Red), mix(&TRIVERTEX::Green),
                                    mix(&TRIVERTEX::Blue)));
            }
        }
    }
};

// One format for each way of choosing an index: dithering, the nearest palette entry, and the
// plain colour.
constexpr ULONG target_formats[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP};

// The same palette twice: the model for the reference and the handle for the engine. Both have to
// describe the same entries in the same order, since the tests compare indices.
struct palette_setup {
    target_model model;
    palette_handle handle;
};

// A palette on the target (random for 8 bits, black and white either way round for 1 bit), or
// none, in which case the engine assumes black and white at 1 bit and the colour at 24.
palette_setup setup_palette(test_bitmap& target, ULONG format, std::mt19937& rng) {
    palette_setup p;
    p.model.bits = bits_of(format);
    if (format == BMF_8BPP) {
        // Random entries can be equally far from a colour, so the comparison with the reference
        // also covers which entry wins a tie.
        p.model.entries.resize(256);
        for (ULONG& c : p.model.entries) {
            c = rng() & 0xFFFFFF;
        }
    } else if (format == BMF_1BPP && rng() % 2 == 0) {
        // Only the reversed order is set explicitly. The other half of the 1-bit targets get no
        // palette and exercise the default of black then white.
        p.model.entries = {0xFFFFFF, 0x000000};
    }
    // With no entries the handle stays empty and the target is left without a palette.
    if (!p.model.entries.empty()) {
        p.handle =
            palette_handle(EngCreatePalette(PAL_INDEXED, static_cast<ULONG>(p.model.entries.size()),
                                            p.model.entries.data(), 0, 0, 0));
        target.object().set_palette(p.handle.get());
    }
    return p;
}

TEST_F(GradientTest, RectanglesAndTrianglesMatchTheReferenceClippedAndBounded) {
    // The seed is fixed, so the sequence of generated numbers repeats from run to run.
    std::mt19937 rng(91);
    for (ULONG format : target_formats) {
        for (ULONG mode : {GRADIENT_FILL_RECT_H, GRADIENT_FILL_RECT_V, GRADIENT_FILL_TRIANGLE}) {
            for (int round = 0; round < 20; ++round) {
                // Four rounds in a row cover the combinations: 0 neither, 1 clipped, 2 bounded, 3
                // both. Twenty rounds give five of each.
                const bool clipped = round % 2 == 1;
                const bool bounded = round % 4 >= 2;
                test_bitmap target(format, random_in(rng, 1, 40), random_in(rng, 1, 24),
                                   rng() % 2 == 0);
                // The random background makes a stray write visible and checks that pixels outside
                // the mesh keep their value.
                target.randomize(rng);
                palette_setup palette = setup_palette(target, format, rng);
                // Negative origins are included so that the wrapping of the dither cell is tested
                // on both sides of zero.
                palette.model.origin = {random_in(rng, -20, 20), random_in(rng, -20, 20)};
                std::vector<TRIVERTEX> vertices;
                for (int k = random_in(rng, 3, 6); k > 0; --k) {
                    // Vertices may lie up to 8 pixels outside the target, so meshes cross its
                    // edges and ramps may start off the surface.
                    vertices.push_back(vertex(random_in(rng, -8, target.width() + 8),
                                              random_in(rng, -8, target.height() + 8),
                                              random_colour16(rng), random_colour16(rng),
                                              random_colour16(rng)));
                }
                // The same vertex can be picked twice, which brings empty rectangles and flat
                // triangles into the mix.
                const auto pick = [&] {
                    return static_cast<ULONG>(random_in(rng, 0, LONG(vertices.size()) - 1));
                };
                std::vector<GRADIENT_RECT> rects;
                std::vector<GRADIENT_TRIANGLE> triangles;
                for (int k = random_in(rng, 1, 3); k > 0; --k) {
                    rects.push_back({pick(), pick()});
                    triangles.push_back({pick(), pick(), pick()});
                }
                std::vector<RECTL> pieces;
                for (int k = random_in(rng, 1, 4); k > 0; --k) {
                    const LONG l = random_in(rng, -2, target.width());
                    const LONG t = random_in(rng, -2, target.height());
                    pieces.push_back({l, t, l + random_in(rng, 1, 20), t + random_in(rng, 1, 12)});
                }
                const region shape = region::from_rects(pieces);
                const object_ptr<clip_object> clip = make_clip(shape);
                scene expected;
                expected.target = &palette.model;
                // The lambda refers to shape, which is declared earlier in the same round and so
                // outlives the scene.
                if (clipped) {
                    expected.visible = [&shape](LONG x, LONG y) { return shape.contains(x, y); };
                }
                // The left edge is at most 10 and the right at least 10, and likewise 6 for top
                // and bottom, so the extents are ordered but can be empty.
                RECTL extents{random_in(rng, -3, 10), random_in(rng, -3, 6), random_in(rng, 10, 45),
                              random_in(rng, 6, 30)};
                if (bounded) {
                    expected.extents = extents;
                }

                // Taken before the engine draws, so the reference starts from the same background.
                raster reference = target.snapshot();
                const bool triangle_mode = mode == GRADIENT_FILL_TRIANGLE;
                if (triangle_mode) {
                    // Meshes are painted in array order: where they overlap, the later one must
                    // win in the engine too.
                    for (const GRADIENT_TRIANGLE& t : triangles) {
                        expected.triangle(reference, vertices[t.Vertex1], vertices[t.Vertex2],
                                          vertices[t.Vertex3]);
                    }
                } else {
                    for (const GRADIENT_RECT& r : rects) {
                        expected.rect(reference, vertices[r.UpperLeft], vertices[r.LowerRight],
                                      mode == GRADIENT_FILL_RECT_V);
                    }
                }
                // The engine receives the origin the model uses; otherwise the 1-bit patterns
                // would be out of phase.
                POINTL origin = palette.model.origin;
                ASSERT_TRUE(EngGradientFill(
                    target.so(), clipped ? &clip->co : nullptr, nullptr, vertices.data(),
                    static_cast<ULONG>(vertices.size()),
                    triangle_mode ? static_cast<void*>(triangles.data()) : rects.data(),
                    static_cast<ULONG>(triangle_mode ? triangles.size() : rects.size()),
                    bounded ? &extents : nullptr, &origin, mode));
                EXPECT_TRUE(same_bits(target.snapshot(), reference))
                    << "bpp " << bits_of(format) << ", mode " << mode << ", round " << round
                    << (clipped ? ", clipped" : "") << (bounded ? ", bounded" : "");
            }
        }
    }
}

// Rows of ramps on a 24-bit target: the first and last pixels hold the vertex colours' high
// bytes exactly, and every channel moves one way only.
TEST_F(GradientTest, RampsStartAndEndOnTheVertexColoursAndAreMonotone) {
    struct row {
        LONG length;
        COLOR16 first[3];
        COLOR16 last[3];
    };
    // The lengths cover a single pixel, a ramp with no inner pixels, steps of many levels, and
    // ramps with more pixels than levels, where neighbours repeat. The channel going from 0x8000
    // to 0x8000 must stay constant.
    const row rows[] = {
        {1, {0x1200, 0x3400, 0x5600}, {0xFF00, 0x0000, 0x8000}},
        {2, {0x0000, 0xFF00, 0x7F80}, {0xFF00, 0x0000, 0x8080}},
        {7, {0xABCD, 0x0101, 0xFFFF}, {0x0000, 0xFEFF, 0x0000}},
        {255, {0x0000, 0x0000, 0x0000}, {0xFF00, 0xFF00, 0xFF00}},
        {300, {0xFF00, 0x8000, 0x0000}, {0x0000, 0x8000, 0xFFFF}},
    };
    for (const row& r : rows) {
        for (bool vertical : {false, true}) {
            // The target is one pixel thick across the ramp, so a snapshot holds just the ramp.
            const LONG cx = vertical ? 1 : r.length;
            const LONG cy = vertical ? r.length : 1;
            test_bitmap target(BMF_24BPP, cx, cy);
            // The vertices given lower right first: the colours follow their corners.
            TRIVERTEX v[2] = {vertex(cx, cy, r.last[0], r.last[1], r.last[2]),
                              vertex(0, 0, r.first[0], r.first[1], r.first[2])};
            GRADIENT_RECT mesh{0, 1};
            ASSERT_TRUE(EngGradientFill(target.so(), nullptr, nullptr, v, 2, &mesh, 1, nullptr,
                                        nullptr,
                                        vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H));
            const raster after = target.snapshot();
            auto at = [&](LONG i) { return vertical ? after.get(0, i) : after.get(i, 0); };
            for (int ch = 0; ch < 3; ++ch) {
                const int shift = 8 * ch;
                EXPECT_EQ((at(0) >> shift) & 0xFF, ULONG(r.first[ch] >> 8))
                    << "first pixel, channel " << ch << ", length " << r.length;
                // A single pixel takes the first colour, so there is no last pixel to check at
                // length 1.
                if (r.length > 1) {
                    EXPECT_EQ((at(r.length - 1) >> shift) & 0xFF, ULONG(r.last[ch] >> 8))
                        << "last pixel, channel " << ch << ", length " << r.length;
                }
                const bool rising = r.last[ch] >= r.first[ch];
                // Neighbours may be equal, because several 16-bit steps can share one high byte;
                // only a step against the direction fails.
                for (LONG i = 1; i < r.length; ++i) {
                    const ULONG before = (at(i - 1) >> shift) & 0xFF;
                    const ULONG now = (at(i) >> shift) & 0xFF;
                    ASSERT_TRUE(rising ? now >= before : now <= before)
                        << "channel " << ch << " turns at " << i << ", length " << r.length;
                }
            }
        }
    }
}

// Which pixels each of a set of triangles draws, each alone on a cleared 8-bit target.
std::vector<int> coverage_count(LONG cx, LONG cy, const std::vector<TRIVERTEX>& vertices,
                                const std::vector<GRADIENT_TRIANGLE>& triangles) {
    std::vector<int> count(static_cast<std::size_t>(cx * cy), 0);
    for (const GRADIENT_TRIANGLE& t : triangles) {
        // A fresh target for each triangle keeps overlaps countable; on a shared one a second
        // white write would leave no trace.
        test_bitmap target(BMF_8BPP, cx, cy);
        std::vector<TRIVERTEX> white = vertices;
        for (TRIVERTEX& v : white) {
            // Equal colours at all three vertices interpolate to exactly 0xFF00, so a covered
            // pixel does not depend on its position.
            v.Red = v.Green = v.Blue = 0xFF00;
        }
        GRADIENT_TRIANGLE mesh = t;
        // EXPECT is used because the ASSERT macros return without a value and cannot be used in a
        // function returning a vector.
        EXPECT_TRUE(EngGradientFill(target.so(), nullptr, nullptr, white.data(),
                                    static_cast<ULONG>(white.size()), &mesh, 1, nullptr, nullptr,
                                    GRADIENT_FILL_TRIANGLE));
        const raster after = target.snapshot();
        for (LONG y = 0; y < cy; ++y) {
            for (LONG x = 0; x < cx; ++x) {
                // The sum over all triangles tells gaps from overlaps: 0 is a pixel nobody drew, 2
                // one drawn twice.
                count[static_cast<std::size_t>(y * cx + x)] += after.get(x, y) == 255 ? 1 : 0;
            }
        }
    }
    return count;
}

// A rectangle cut into a fan of triangles around a random inner point, through random points on
// its sides: every pixel inside is drawn exactly once, none outside.
TEST_F(GradientTest, TrianglesSharingEdgesDrawEachPixelOnce) {
    std::mt19937 rng(93);
    constexpr LONG cx = 40;
    constexpr LONG cy = 30;
    for (int round = 0; round < 30; ++round) {
        const RECTL box{random_in(rng, 0, 10), random_in(rng, 0, 8), random_in(rng, 20, cx),
                        random_in(rng, 16, cy)};
        std::vector<TRIVERTEX> vertices;
        // Vertex 0 is the hub of the fan. It lies strictly inside the box, so it is never in line
        // with one of the sides and no triangle of the fan is flat.
        vertices.push_back(vertex(random_in(rng, box.left + 1, box.right - 1),
                                  random_in(rng, box.top + 1, box.bottom - 1), 0, 0, 0));
        // The outline clockwise: corners and a point on each side.
        vertices.push_back(vertex(box.left, box.top, 0, 0, 0));
        vertices.push_back(vertex(random_in(rng, box.left + 1, box.right - 1), box.top, 0, 0, 0));
        vertices.push_back(vertex(box.right, box.top, 0, 0, 0));
        vertices.push_back(vertex(box.right, random_in(rng, box.top + 1, box.bottom - 1), 0, 0, 0));
        vertices.push_back(vertex(box.right, box.bottom, 0, 0, 0));
        vertices.push_back(
            vertex(random_in(rng, box.left + 1, box.right - 1), box.bottom, 0, 0, 0));
        vertices.push_back(vertex(box.left, box.bottom, 0, 0, 0));
        vertices.push_back(vertex(box.left, random_in(rng, box.top + 1, box.bottom - 1), 0, 0, 0));
        std::vector<GRADIENT_TRIANGLE> fan;
        // Outline vertices are numbered 1 to 8, and i % 8 + 1 closes the ring: 7 is followed by 8,
        // and 8 by 1.
        for (ULONG i = 1; i <= 8; ++i) {
            // Half the triangles wound the other way round.
            const ULONG next = i % 8 + 1;
            fan.push_back(rng() % 2 == 0 ? GRADIENT_TRIANGLE{0, i, next}
                                         : GRADIENT_TRIANGLE{next, i, 0});
        }
        const std::vector<int> count = coverage_count(cx, cy, vertices, fan);
        for (LONG y = 0; y < cy; ++y) {
            for (LONG x = 0; x < cx; ++x) {
                // The box has integer sides and centres lie at halves, so no centre falls on the
                // outline. The tie rule matters only on the inner edges, which run to the hub.
                const int expected = contains(box, x, y) ? 1 : 0;
                ASSERT_EQ(count[static_cast<std::size_t>(y * cx + x)], expected)
                    << "pixel (" << x << ", " << y << "), box " << box << ", round " << round;
            }
        }
    }
}

// A rectangle cut along a diagonal whose slope is an odd number over an odd number, so the
// diagonal runs through pixel centres: each of those goes to exactly one of the two triangles.
TEST_F(GradientTest, CentresOnASharedDiagonalGoToOneTriangle) {
    struct row {
        LONG cx, cy;
        bool rising;  // the diagonal from the lower left to the upper right
        bool rewound; // the second triangle's vertices given the other way round
    };
    // In lowest terms these slopes are 1, 1/3 or 3. On the falling 9 x 3 diagonal, for instance,
    // the centres (1.5, 0.5), (4.5, 1.5) and (7.5, 2.5) lie exactly on the line.
    const row rows[] = {
        {12, 12, false, false}, {12, 12, true, false}, {9, 3, false, true},
        {9, 3, true, false},    {15, 5, true, true},   {3, 9, false, false},
    };
    for (const row& r : rows) {
        const std::vector<TRIVERTEX> corners = {vertex(0, 0, 0, 0, 0), vertex(r.cx, 0, 0, 0, 0),
                                                vertex(r.cx, r.cy, 0, 0, 0),
                                                vertex(0, r.cy, 0, 0, 0)};
        // Corners run clockwise from the upper left. The rising halves share the edge between 1
        // and 3, the falling ones the edge between 0 and 2.
        std::vector<GRADIENT_TRIANGLE> halves =
            r.rising ? std::vector<GRADIENT_TRIANGLE>{{1, 2, 3}, {1, 3, 0}}
                     : std::vector<GRADIENT_TRIANGLE>{{0, 1, 2}, {0, 2, 3}};
        // Swapping two vertices reverses the winding but covers the same area, so the owner of the
        // shared centres must not depend on vertex order.
        if (r.rewound) {
            std::swap(halves[1].Vertex1, halves[1].Vertex3);
        }
        const std::vector<int> count = coverage_count(r.cx, r.cy, corners, halves);
        // The halves fill the target completely, so the expected count is 1 everywhere.
        for (std::size_t i = 0; i < count.size(); ++i) {
            ASSERT_EQ(count[i], 1)
                << r.cx << " x " << r.cy << (r.rising ? " rising" : " falling") << ", pixel ("
                << LONG(i) % r.cx << ", " << LONG(i) / r.cx << ")";
        }
    }
}

TEST_F(GradientTest, OneBitDitherLightsItsShareOfEveryEightByEightBlock) {
    for (int level = 0; level <= 255; level += 5) {
        for (bool reversed : {false, true}) {
            test_bitmap target(BMF_1BPP, 32, 24);
            const palette_handle palette = reversed ? make_indexed_palette({0xFFFFFF, 0x000000})
                                                    : make_indexed_palette({0x000000, 0xFFFFFF});
            target.object().set_palette(palette.get());
            const auto c = static_cast<COLOR16>(level << 8);
            // Both vertices have the same colour, so the horizontal ramp is flat and the dither
            // pattern is all that varies.
            TRIVERTEX v[2] = {vertex(0, 0, c, c, c), vertex(32, 24, c, c, c)};
            GRADIENT_RECT mesh{0, 1};
            // Neither coordinate is a multiple of 8 and one is negative; the origin may shift the
            // pattern but not its density.
            POINTL origin{3, -5};
            ASSERT_TRUE(EngGradientFill(target.so(), nullptr, nullptr, v, 2, &mesh, 1, nullptr,
                                        &origin, GRADIENT_FILL_RECT_H));
            // White takes round(64 * level / 255) of the 64 cells.
            const long white = (64 * level * 2 + 255) / (2 * 255);
            // With the palette reversed, a set bit is black. Level 100 gives 25.1, so 25 white
            // cells and 39 set bits. The two roundings always complement each other: a tie would
            // need 128 * level, an even number, to equal an odd multiple of 255.
            const long expected = reversed ? 64 - white : white;
            const raster after = target.snapshot();
            // Any 8 x 8 window of the repeating pattern holds each cell once.
            for (LONG y0 : {0, 5, 16}) {
                // The windows start at offsets both on and off multiples of 8, and the last one,
                // at (24, 16), ends exactly at the target's corner.
                for (LONG x0 : {0, 3, 11, 24}) {
                    long ones = 0;
                    for (LONG y = y0; y < y0 + 8; ++y) {
                        for (LONG x = x0; x < x0 + 8; ++x) {
                            // An index at 1 bit is 0 or 1, so the sum counts the set pixels.
                            ones += after.get(x, y);
                        }
                    }
                    ASSERT_EQ(ones, expected) << "level " << level << ", window (" << x0 << ", "
                                              << y0 << ")" << (reversed ? ", reversed" : "");
                }
            }
        }
    }
}

// The driver draws each band with the dither origin moved by minus the band's origin: the band
// must match the same rows of the whole page drawn at once.
TEST_F(GradientTest, DitherOriginKeepsBandsInPhaseWithThePage) {
    constexpr LONG cx = 50;
    constexpr LONG cy = 40;
    const std::vector<TRIVERTEX> page_vertices = {
        vertex(-3, -2, 0x0000, 0x2000, 0x4000), vertex(53, 7, 0xFF00, 0x9000, 0x1000),
        vertex(20, 44, 0x8000, 0xFFFF, 0xC000), vertex(50, 40, 0x4000, 0x4000, 0x4000)};
    // The two triangles share the edge between vertices 1 and 2, so the bands also cut through a
    // seam.
    GRADIENT_TRIANGLE triangles[] = {{0, 1, 2}, {1, 3, 2}};
    test_bitmap page(BMF_1BPP, cx, cy);
    std::vector<TRIVERTEX> v = page_vertices;
    POINTL page_origin{5, 2};
    ASSERT_TRUE(EngGradientFill(page.so(), nullptr, nullptr, v.data(), 4, triangles, 2, nullptr,
                                &page_origin, GRADIENT_FILL_TRIANGLE));
    const raster whole = page.snapshot();
    // A top of 16 keeps the pattern's phase, while 13 and 27 shift it by 5 and 3 rows. The last
    // band, 27 + 13, ends on the page's final row.
    for (LONG band_top : {0, 13, 16, 27}) {
        for (LONG band_left : {0, 7}) {
            test_bitmap band(BMF_1BPP, cx - band_left, 13);
            std::vector<TRIVERTEX> moved = page_vertices;
            // Moving all vertices equally leaves their weights at a given page pixel unchanged, so
            // the colours match and only the dither phase is left to get right.
            for (TRIVERTEX& t : moved) {
                t.x -= band_left;
                t.y -= band_top;
            }
            // The origin moves with the vertices, which keeps the distance from pixel to origin.
            // For the band at 13, origin.y is 2 - 13 = -11, so its row 0 is 11 rows from the
            // origin, just like row 13 of the page.
            POINTL origin{page_origin.x - band_left, page_origin.y - band_top};
            ASSERT_TRUE(EngGradientFill(band.so(), nullptr, nullptr, moved.data(), 4, triangles, 2,
                                        nullptr, &origin, GRADIENT_FILL_TRIANGLE));
            const raster part = band.snapshot();
            // The second condition keeps the lookup inside the page should a band reach past its
            // last row.
            for (LONG y = 0; y < part.height && band_top + y < cy; ++y) {
                for (LONG x = 0; x < part.width; ++x) {
                    ASSERT_EQ(part.get(x, y), whole.get(band_left + x, band_top + y))
                        << "band at (" << band_left << ", " << band_top << "), pixel (" << x << ", "
                        << y << ")";
                }
            }
        }
    }
}

TEST_F(GradientTest, RefusedMeshesFailWithInvalidParameterAndDrawNothing) {
    test_bitmap target(BMF_24BPP, 16, 8);
    std::mt19937 rng(95);
    target.randomize(rng);
    TRIVERTEX v[3] = {vertex(0, 0, 0xFF00, 0, 0), vertex(16, 8, 0, 0xFF00, 0),
                      vertex(0, 8, 0, 0, 0xFF00)};
    // The first rectangle is valid and would paint the whole target, so this passes only if the
    // entire mesh is checked before anything is drawn.
    GRADIENT_RECT good_then_bad[] = {{0, 1}, {1, 3}};
    // The same arrangement for triangles. The row that passes one mesh and two vertices uses only
    // the first triangle, whose vertex 2 is then out of range.
    GRADIENT_TRIANGLE bad_triangle[] = {{0, 1, 2}, {0, 1, 0xFFFFFFFF}};
    SURFOBJ foreign{};
    struct row {
        const char* name;
        SURFOBJ* target;
        TRIVERTEX* vertices;
        ULONG count;
        void* mesh;
        ULONG meshes;
        ULONG mode;
    };
    // Each row breaks one argument and keeps the rest valid. Mode 3 is the first value after
    // GRADIENT_FILL_TRIANGLE.
    const row rows[] = {
        {"rectangle naming vertex 3 of 3", target.so(), v, 3, good_then_bad, 2,
         GRADIENT_FILL_RECT_H},
        {"triangle naming vertex 2^32 - 1", target.so(), v, 3, bad_triangle, 2,
         GRADIENT_FILL_TRIANGLE},
        {"triangle naming vertex 2 of 2", target.so(), v, 2, bad_triangle, 1,
         GRADIENT_FILL_TRIANGLE},
        {"no vertices", target.so(), nullptr, 0, good_then_bad, 1, GRADIENT_FILL_RECT_V},
        {"null vertex array", target.so(), nullptr, 3, good_then_bad, 1, GRADIENT_FILL_RECT_V},
        {"null mesh", target.so(), v, 3, nullptr, 1, GRADIENT_FILL_RECT_H},
        {"unknown mode", target.so(), v, 3, good_then_bad, 1, 3},
        {"foreign target", &foreign, v, 3, good_then_bad, 1, GRADIENT_FILL_RECT_H},
        {"null target", nullptr, v, 3, good_then_bad, 1, GRADIENT_FILL_RECT_H},
    };
    const raster before = target.snapshot();
    for (const row& r : rows) {
        // Clearing the error first ensures that the code read afterwards was set by this call and
        // not by the previous row.
        SetLastError(0);
        EXPECT_FALSE(EngGradientFill(r.target, nullptr, nullptr, r.vertices, r.count, r.mesh,
                                     r.meshes, nullptr, nullptr, r.mode))
            << r.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << r.name;
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << r.name;
    }
}

TEST_F(GradientTest, MeshesThatCoverNothingSucceedAndDrawNothing) {
    test_bitmap target(BMF_8BPP, 16, 8);
    std::mt19937 rng(97);
    target.randomize(rng);
    // Vertices 0, 1 and 4 all have x = 3, which gives both the rectangle without width and the
    // three points on one line.
    TRIVERTEX v[5] = {vertex(3, 0, 0xFF00, 0, 0), vertex(3, 8, 0, 0xFF00, 0),
                      vertex(9, 8, 0, 0, 0xFF00), vertex(40, 30, 0, 0, 0),
                      vertex(3, 4, 0x8000, 0, 0)};
    GRADIENT_RECT zero_width{0, 1};
    // Starts at vertex 2, (9, 8), whose y is the first row past a target 8 pixels high.
    GRADIENT_RECT outside{2, 3};
    GRADIENT_TRIANGLE flat{0, 1, 1};
    GRADIENT_TRIANGLE colinear{0, 1, 4};
    RECTL empty_extents{4, 2, 4, 6};
    // This rectangle spans (3, 0) to (9, 8) and would draw on its own, so only the empty extents
    // can keep the target unchanged.
    GRADIENT_RECT whole{0, 2};
    struct row {
        const char* name;
        void* mesh;
        ULONG meshes;
        ULONG mode;
        RECTL* extents;
    };
    // A null mesh array is accepted here because the count is 0; with a count of 1 it is refused.
    const row rows[] = {
        {"zero-width rectangle", &zero_width, 1, GRADIENT_FILL_RECT_H, nullptr},
        {"rectangle below and right of the target", &outside, 1, GRADIENT_FILL_RECT_V, nullptr},
        {"triangle with two equal vertices", &flat, 1, GRADIENT_FILL_TRIANGLE, nullptr},
        {"triangle on one line", &colinear, 1, GRADIENT_FILL_TRIANGLE, nullptr},
        {"empty extents", &whole, 1, GRADIENT_FILL_RECT_H, &empty_extents},
        {"no meshes", nullptr, 0, GRADIENT_FILL_RECT_H, nullptr},
    };
    const raster before = target.snapshot();
    for (const row& r : rows) {
        EXPECT_TRUE(EngGradientFill(target.so(), nullptr, nullptr, v, 5, r.mesh, r.meshes,
                                    r.extents, nullptr, r.mode))
            << r.name;
        EXPECT_TRUE(same_bits(target.snapshot(), before)) << r.name;
    }
}

TEST_F(GradientTest, EightBitTargetsTakeTheNearestPaletteEntry) {
    // A palette of four grays: the ramp from black to white steps through them at the midpoints.
    test_bitmap target(BMF_8BPP, 256, 1);
    const palette_handle grays = make_indexed_palette({0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF});
    target.object().set_palette(grays.get());
    // The right edge is exclusive, so the ramp has 256 pixels and 255 steps of exactly 256. Pixel
    // x gets 256 * x, whose high byte is x.
    TRIVERTEX v[2] = {vertex(0, 0, 0, 0, 0), vertex(256, 1, 0xFF00, 0xFF00, 0xFF00)};
    GRADIENT_RECT mesh{0, 1};
    ASSERT_TRUE(EngGradientFill(target.so(), nullptr, nullptr, v, 2, &mesh, 1, nullptr, nullptr,
                                GRADIENT_FILL_RECT_H));
    const raster after = target.snapshot();
    for (LONG x = 0; x < 256; ++x) {
        // Pixel x is gray level x; the nearest of 0, 85, 170, 255.
        const ULONG expected = static_cast<ULONG>((x * 3 + 127) / 255);
        // The first midpoint is 42.5: x = 42 gives 253 / 255 = 0 and x = 43 gives 256 / 255 = 1.
        // No gray level falls on a midpoint, so ties do not arise.
        ASSERT_EQ(after.get(x, 0), expected) << "pixel " << x;
    }
}

TEST_F(GradientTest, RampValuesRoundToTheNearestLevel) {
    struct row {
        ULONG a, b;
        std::int64_t i, n;
        ULONG expected;
    };
    const row rows[] = {
        {0, 1, 1, 3, 1},                // 0.5 rounds up
        {1, 0, 1, 3, 1},                // the same point of the reversed ramp
        {0, 2, 1, 4, 1},                // 0.667
        {0, 0xFFFF, 1, 4, 0x5555},      // a third
        {0xFFFF, 0, 2, 5, 0x8000},      // 32767.5 rounds up
        {0x1234, 0xFEDC, 0, 9, 0x1234}, // the first pixel is the first colour
        {0x1234, 0xFEDC, 8, 9, 0xFEDC}, // the last pixel the last
        {0x4000, 0x8000, 0, 1, 0x4000}, // one pixel takes the first colour
    };
    for (const row& r : rows) {
        // Calls the engine's ramp function directly, since a surface would show only the high byte
        // and hide a rounding error in the low one.
        EXPECT_EQ(ramp_value(r.a, r.b, r.i, r.n), r.expected)
            << r.a << " to " << r.b << ", pixel " << r.i << " of " << r.n;
    }
}

// Vertices near the ends of the coordinate range: coverage and colours stay exact. The
// triangle (-m, -m), (3m, -m), (-m, 3m) gives its second vertex the weight (x + 1/2 + m) / 4m
// and its third (y + 1/2 + m) / 4m at the centre of pixel (x, y).
TEST_F(GradientTest, HugeCoordinatesStayExact) {
    // With m = 2^29, 3m still fits a LONG but doubling it does not. In the reference painter's
    // doubled coordinates the area would be 2^32 * 2^32 = 2^64, too large for 64 bits, so the
    // expected colours come from the closed formula instead.
    constexpr std::int64_t m = std::int64_t{1} << 29;
    test_bitmap target(BMF_24BPP, 16, 8);
    TRIVERTEX triangle[3] = {vertex(LONG(-m), LONG(-m), 0, 0, 0),
                             vertex(LONG(3 * m), LONG(-m), 0xFF00, 0, 0),
                             vertex(LONG(-m), LONG(3 * m), 0, 0xFF00, 0)};
    GRADIENT_TRIANGLE mesh{0, 1, 2};
    ASSERT_TRUE(EngGradientFill(target.so(), nullptr, nullptr, triangle, 3, &mesh, 1, nullptr,
                                nullptr, GRADIENT_FILL_TRIANGLE));
    const raster after = target.snapshot();
    for (LONG y = 0; y < 8; ++y) {
        for (LONG x = 0; x < 16; ++x) {
            // The weight (x + 1/2 + m) / 4m with both parts doubled. At these sizes it is just
            // above 1/4, so red is 0xFF00 / 4 = 0x3FC0 after rounding and the pixel's byte is
            // 0x3F.
            const auto red = static_cast<ULONG>(round_div(0xFF00 * (2 * x + 1 + 2 * m), 8 * m));
            const auto green = static_cast<ULONG>(round_div(0xFF00 * (2 * y + 1 + 2 * m), 8 * m));
            // Red moves down into the low byte, while the high byte of green already sits in the
            // second one. Blue is zero at all vertices.
            ASSERT_EQ(after.get(x, y), (red >> 8) | (green & 0xFF00)) << x << ", " << y;
        }
    }

    // A ramp across the whole range of x: pixel x is (x + 2^31) / (2^32 - 2) of the way.
    TRIVERTEX ends[2] = {vertex(std::numeric_limits<LONG>::min(), 0, 0, 0, 0),
                         vertex(std::numeric_limits<LONG>::max(), 8, 0xFFFF, 0, 0)};
    // This rectangle covers the whole target, so nothing of the triangle remains in the rows read
    // below.
    GRADIENT_RECT rect{0, 1};
    ASSERT_TRUE(EngGradientFill(target.so(), nullptr, nullptr, ends, 2, &rect, 1, nullptr, nullptr,
                                GRADIENT_FILL_RECT_H));
    const raster ramp = target.snapshot();
    for (LONG x = 0; x < 16; ++x) {
        // The rectangle is 2^32 - 1 pixels wide, one step fewer between its ends, and the width
        // alone does not fit a LONG. At x = 0 the value is barely above 32767.5 and rounds to
        // 32768, so the byte is 0x80; slightly too low a result would show as 0x7F.
        const std::int64_t span = (std::int64_t{1} << 32) - 2;
        const auto red =
            static_cast<ULONG>(round_div(0xFFFF * (x + (std::int64_t{1} << 31)), span));
        ASSERT_EQ(ramp.get(x, 3), red >> 8) << x;
    }
}

TEST_F(GradientTest, FillsAllocateNothing) {
    test_bitmap target(BMF_1BPP, 64, 32);
    TRIVERTEX v[3] = {vertex(0, 0, 0, 0, 0), vertex(64, 0, 0xFF00, 0xFF00, 0xFF00),
                      vertex(0, 32, 0x8000, 0x8000, 0x8000)};
    GRADIENT_TRIANGLE mesh{0, 1, 2};
    // Read after the target exists, so that its own setup does not count.
    const std::uint64_t attempts = kernel::allocation_attempts();
    ASSERT_TRUE(EngGradientFill(target.so(), nullptr, nullptr, v, 3, &mesh, 1, nullptr, nullptr,
                                GRADIENT_FILL_TRIANGLE));
    // Covers the fill of a sloped triangle with dithering; an unchanged counter means the call did
    // not ask the kernel layer for memory.
    EXPECT_EQ(kernel::allocation_attempts(), attempts);
}

} // namespace
} // namespace kt739::engine::test
