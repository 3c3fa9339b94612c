// EngLineTo: the pixels of lines in every octant (the last point excluded, ties to the smaller
// minor coordinate), against a closed-form reference on random bitmaps with every ROP2 and
// each kind of clip; lines far outside or huge; brush patterns along the line; bad arguments.
#include <limits>
#include <set>
#include <tuple>

#include "brush_test_support.h"

namespace kt739::engine::test {
namespace {

// Draws lines with EngLineTo and compares the surface with pixels known beforehand: from
// hand-written tables for small and huge lines, from reference_line for random ones. The reference
// solves the line equation afresh at each step, and ceil_div gives it the same rounding on both
// sides of zero, so ceil_div(-1, 8) is 0 and ceil_div(1, 8) is 1. The table tests read the surface
// back through lit_pixels as a set of coordinates. The ROP2 test predicts the value of each pixel
// from the bitmap's contents before the call, so it relies on the reference, which the small table
// checks as well.
std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// The pixels of the line from the first point to the last, the last excluded: one per step of
// the major axis, the minor coordinate the ideal one rounded half down.
std::vector<POINTL> reference_line(LONG x1, LONG y1, LONG x2, LONG y2) {
    // Widened before the subtraction, as the distance between two LONG values can need 33 bits.
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    // Points that coincide give n = 0, so the loop does not run and the division by 2 * n is not
    // reached.
    const std::int64_t n = x_major ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t major0 = x_major ? x1 : y1;
    const std::int64_t minor0 = x_major ? y1 : x1;
    const std::int64_t dminor = x_major ? dy : dx;
    const std::int64_t step = (x_major ? dx : dy) < 0 ? -1 : 1;
    std::vector<POINTL> out;
    for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t major = major0 + k * step;
        // This is ceil(ideal - 1/2) over the common denominator 2n, which sends ties to the
        // smaller coordinate. From (0, 0) to (4, 2), n is 4: k = 1 has the ideal 0.5 and gives
        // ceil(0 / 8) = 0, k = 2 gives ceil(4 / 8) = 1, and k = 3, the ideal 1.5, gives ceil(8 /
        // 8) = 1.
        const std::int64_t minor = ceil_div(2 * minor0 * n + 2 * k * dminor - n, 2 * n);
        out.push_back(x_major ? POINTL{static_cast<LONG>(major), static_cast<LONG>(minor)}
                              : POINTL{static_cast<LONG>(minor), static_cast<LONG>(major)});
    }
    return out;
}

using LineTest = EngineTest;

// A pixel painted in the background value itself goes unnoticed, so callers draw with a value that
// differs from it.
std::set<std::pair<LONG, LONG>> lit_pixels(const surface_object& surface, ULONG background) {
    std::set<std::pair<LONG, LONG>> lit;
    const bitmap_view view = *surface.view();
    for (LONG y = 0; y < view.height(); ++y) {
        for (LONG x = 0; x < view.width(); ++x) {
            if (view.pixel(x, y) != background) {
                lit.insert({x, y});
            }
        }
    }
    return lit;
}

TEST_F(LineTest, PixelsOfSmallLinesInEveryDirection) {
    struct row {
        POINTL from;
        POINTL to;
        std::vector<std::pair<LONG, LONG>> pixels;
    };
    // Opposite directions have their own rows because the excluded end point changes sides while
    // the ties must not: (0, 0) to (2, 1) and its reverse both pass through (1, 0), where the
    // ideal y is 0.5. The last row has no length; the call must still succeed and draw nothing.
    const std::vector<row> rows = {
        {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {{2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
        {{2, 3}, {2, 0}, {{2, 3}, {2, 2}, {2, 1}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{0, 3}, {3, 0}, {{0, 3}, {1, 2}, {2, 1}}},
        {{0, 0}, {1, 4}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
        {{1, 4}, {0, 0}, {{1, 4}, {1, 3}, {0, 2}, {0, 1}}},
        {{0, 0}, {2, 1}, {{0, 0}, {1, 0}}},
        {{2, 1}, {0, 0}, {{2, 1}, {1, 0}}},
        {{6, 0}, {0, 3}, {{6, 0}, {5, 0}, {4, 1}, {3, 1}, {2, 2}, {1, 2}}},
        {{3, 3}, {3, 3}, {}},
    };
    for (const row& r : rows) {
        // A new bitmap for each row keeps the pixels of one line out of the next comparison.
        const surface_handle bitmap = make_bitmap(8, 6, 8, BMF_8BPP);
        surface_object& surface = *find_surface(bitmap.get());
        BRUSHOBJ pen{7, nullptr, 0};
        ASSERT_TRUE(EngLineTo(&surface.so, nullptr, &pen, r.from.x, r.from.y, r.to.x, r.to.y,
                              nullptr, MIX_COPYPEN));
        const std::set<std::pair<LONG, LONG>> expected(r.pixels.begin(), r.pixels.end());
        EXPECT_EQ(lit_pixels(surface, 0), expected)
            << "(" << r.from.x << ", " << r.from.y << ") to (" << r.to.x << ", " << r.to.y << ")";
        std::set<std::pair<LONG, LONG>> from_reference;
        for (const POINTL& p : reference_line(r.from.x, r.from.y, r.to.x, r.to.y)) {
            from_reference.insert({p.x, p.y});
        }
        EXPECT_EQ(from_reference, expected) << "the reference agrees with the table";
    }
}

TEST_F(LineTest, ALineAndItsReverseShareAllButTheirEndPoints) {
    std::mt19937 rng(7);
    for (int i = 0; i < 500; ++i) {
        const LONG x1 = static_cast<LONG>(rng() % 60) - 30;
        const LONG y1 = static_cast<LONG>(rng() % 60) - 30;
        const LONG x2 = static_cast<LONG>(rng() % 60) - 30;
        const LONG y2 = static_cast<LONG>(rng() % 60) - 30;
        // Both lists have the same length, the longer of the two distances, so one index serves
        // them both below.
        std::vector<POINTL> forward = reference_line(x1, y1, x2, y2);
        std::vector<POINTL> backward = reference_line(x2, y2, x1, y1);
        if (forward.empty()) {
            continue;
        }
        std::set<std::pair<LONG, LONG>> a;
        std::set<std::pair<LONG, LONG>> b;
        // Index 0 is the start point, which the opposite direction excludes as its end, so the
        // comparison begins at 1. What remains agrees because ties go to the smaller coordinate
        // whichever way the line runs; rounding towards the start would break this.
        for (std::size_t k = 1; k < forward.size(); ++k) {
            a.insert({forward[k].x, forward[k].y});
            b.insert({backward[k].x, backward[k].y});
        }
        EXPECT_EQ(a, b) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

using line_param = std::tuple<int, clip_kind>;

// EngineTest already is a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class LineEveryRop2 : public EngineTest, public ::testing::WithParamInterface<line_param> {};

// At one bit per pixel 37 pixels end inside a byte, which leaves padding bits to check. The
// rectangle that bounds the clip region in the test below repeats these numbers and must change
// with them.
constexpr SIZEL line_size{37, 23};

// Random lines with every ROP2 and a patterned or solid brush, each compared pixel for pixel
// with the reference applied inside the clip region.
TEST_P(LineEveryRop2, MatchesThePlainReference) {
    const auto [bpp, clip] = GetParam();
    // The seed depends on the parameters alone, so a failing combination draws the same lines when
    // run again.
    std::mt19937 rng(static_cast<unsigned>(bpp * 31 + static_cast<int>(clip)));
    const fake_device::options o = device_options(bpp, line_size);
    fake_device dev(o);
    for (USHORT& r : script().rows) {
        r = static_cast<USHORT>(rng());
    }
    const object_ptr<clip_object> pco = make_clip_of(clip, line_size);
    // The lines reach beyond the bitmap; without this intersection the index into expected could
    // fall outside the vector.
    const region area = clip_region(clip, line_size).intersected(RECTL{0, 0, 37, 23});
    const object_ptr<brush_object> brushes[] = {
        make_solid_brush(0x00A0B0C0, dev.target()),
        make_hatch_brush(HS_DIAGCROSS, 0x00FFFFFF, 0x00102030, dev.target()),
    };
    // The count is 16 ROP2s times 2 brushes times 10 rounds, so each foreground ROP2 meets both
    // brushes ten times.
    for (int i = 0; i < 320; ++i) {
        const ULONG fg = R2_BLACK + static_cast<ULONG>(i % 16);
        const ULONG bg = R2_BLACK + rng() % 16;
        const brush_object& brush = *brushes[(i / 16) % 2];
        // Start points cover -10 to 46 across and -10 to 32 down, past the 37 by 23 surface on all
        // four sides.
        const LONG x1 = static_cast<LONG>(rng() % 57) - 10;
        const LONG y1 = static_cast<LONG>(rng() % 43) - 10;
        // Every eighth line is horizontal or vertical, for the straight runs.
        const LONG x2 = i % 8 == 1 ? x1 : static_cast<LONG>(rng() % 57) - 10;
        const LONG y2 = i % 8 == 2 ? y1 : static_cast<LONG>(rng() % 43) - 10;
        randomize(dev.band(), rng);
        const bitmap_view view = *dev.band().view();
        // The raw rows and the expected pixels are copied after the bitmap is randomized and
        // before the call that changes it.
        const std::vector<BYTE> raw = raw_rows(view);
        std::vector<ULONG> expected = pixels_of(dev.band());
        for (const POINTL& p : reference_line(x1, y1, x2, y2)) {
            if (!area.contains(p.x, p.y)) {
                continue;
            }
            // Points inside the area are not negative, so a plain remainder finds the brush cell:
            // with a brush of 8 by 8, (10, 9) falls in column 2 of row 1, cell 10.
            const auto cell = static_cast<std::size_t>((p.y % brush.height()) * brush.width() +
                                                       p.x % brush.width());
            const bool foreground = brush.mask().empty() || brush.mask()[cell] != 0;
            ULONG& pixel = expected[static_cast<std::size_t>(p.y * line_size.cx + p.x)];
            // The reference yields a pixel once, so a ROP2 that depends on the destination, such
            // as an inversion, is not applied twice.
            pixel =
                reference_rop2(foreground ? fg : bg, brush.cells()[cell], pixel, bits_of(o.format));
        }
        ASSERT_TRUE(EngLineTo(dev.band_so(), pco ? &pco->co : nullptr,
                              const_cast<BRUSHOBJ*>(&brush.bo), x1, y1, x2, y2, nullptr,
                              (bg << 8) | fg));
        const std::vector<ULONG> got = pixels_of(dev.band());
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k], expected[k]) << "line " << i << " (" << x1 << ", " << y1 << ") to ("
                                           << x2 << ", " << y2 << ") ROP2 " << fg << " at ("
                                           << k % line_size.cx << ", " << k / line_size.cx << ")";
        }
        expect_padding_kept(view, raw);
    }
}

INSTANTIATE_TEST_SUITE_P(AllDepthsAndClips, LineEveryRop2,
                         ::testing::Combine(::testing::Values(1, 8, 24),
                                            ::testing::Values(clip_kind::none, clip_kind::trivial,
                                                              clip_kind::rect, clip_kind::complex)),
                         [](const ::testing::TestParamInfo<line_param>& info) {
                             return std::to_string(std::get<0>(info.param)) + "bpp" +
                                    clip_name(std::get<1>(info.param));
                         });

TEST_F(LineTest, HugeAndFarAwayLinesDrawOnlyWhatCrossesTheSurface) {
    constexpr LONG lowest = std::numeric_limits<LONG>::min();
    constexpr LONG highest = std::numeric_limits<LONG>::max();
    struct row {
        std::string name;
        POINTL from;
        POINTL to;
        std::vector<std::pair<LONG, LONG>> pixels;
    };
    std::vector<std::pair<LONG, LONG>> row5;
    std::vector<std::pair<LONG, LONG>> diagonal;
    // The line from (-1000000000, 3) to (1000000000, 4) is at y = 3.5 exactly where x = 0, and
    // that tie goes to 3; from x = 1 on it is nearer to 4.
    std::vector<std::pair<LONG, LONG>> step{{0, 3}};
    for (LONG x = 0; x < 10; ++x) {
        row5.push_back({x, 5});
        if (x < 6) {
            diagonal.push_back({x, x});
        }
        if (x > 0) {
            step.push_back({x, 4});
        }
    }
    // These rows are written by hand because reference_line would walk 4294967295 steps for the
    // widest line. Since the last point is excluded, the line that ends at x = 0 lights nothing,
    // and neither does the one that starts at x = 10, the bitmap's width.
    const std::vector<row> rows = {
        {"the widest horizontal line", {lowest, 5}, {highest, 5}, row5},
        {"the widest diagonal", {lowest, lowest}, {highest, highest}, diagonal},
        {"a long line stepping once, at its middle", {-1000000000, 3}, {1000000000, 4}, step},
        {"far away", {1000000000, 1000000000}, {1000000005, 1000000000}, {}},
        {"ending just before the surface", {-50, 2}, {0, 2}, {}},
        {"starting just past the surface", {10, 2}, {60, 2}, {}},
    };
    for (const row& r : rows) {
        const surface_handle bitmap = make_bitmap(10, 6, 12, BMF_8BPP);
        surface_object& surface = *find_surface(bitmap.get());
        BRUSHOBJ pen{1, nullptr, 0};
        ASSERT_TRUE(EngLineTo(&surface.so, nullptr, &pen, r.from.x, r.from.y, r.to.x, r.to.y,
                              nullptr, MIX_COPYPEN))
            << r.name;
        const std::set<std::pair<LONG, LONG>> expected(r.pixels.begin(), r.pixels.end());
        EXPECT_EQ(lit_pixels(surface, 0), expected) << r.name;
    }
}

TEST_F(LineTest, ClipRectangleCutsTheLineAtItsEdges) {
    const surface_handle bitmap = make_bitmap(16, 4, 16, BMF_8BPP);
    surface_object& surface = *find_surface(bitmap.get());
    const object_ptr<clip_object> clip = make_rect_clip(RECTL{3, 0, 9, 4});
    BRUSHOBJ pen{5, nullptr, 0};
    // The bounds cover the whole drawn row, so the cut at 3 and 9 comes from the clip alone, whose
    // right edge is exclusive.
    RECTL bounds{0, 1, 16, 2};
    ASSERT_TRUE(EngLineTo(&surface.so, &clip->co, &pen, 0, 1, 16, 1, &bounds, MIX_COPYPEN));
    std::set<std::pair<LONG, LONG>> expected;
    for (LONG x = 3; x < 9; ++x) {
        expected.insert({x, 1});
    }
    EXPECT_EQ(lit_pixels(surface, 0), expected);
}

TEST_F(LineTest, BadArgumentsAreRefused) {
    fake_device dev(fake_device::options{});
    const object_ptr<brush_object> brush = make_solid_brush(0, dev.target());
    struct row {
        std::string name;
        SURFOBJ* pso;
        BRUSHOBJ* pbo;
        MIX mix;
    };
    const std::vector<row> rows = {
        {"null surface", nullptr, &brush->bo, MIX_COPYPEN},
        {"device surface", &dev.target().so, &brush->bo, MIX_COPYPEN},
        {"mix 0", dev.band_so(), &brush->bo, 0},
        {"null brush for a mix that reads it", dev.band_so(), nullptr, R2_XORPEN},
    };
    for (const row& r : rows) {
        // Cleared so that an error left by the row before cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(EngLineTo(r.pso, nullptr, r.pbo, 0, 0, 5, 5, nullptr, r.mix)) << r.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << r.name;
    }
    EXPECT_TRUE(EngLineTo(dev.band_so(), nullptr, nullptr, 0, 0, 5, 5, nullptr, R2_NOT));
    // The line lights (0, 0) to (4, 4). The count also shows that the refused calls before it left
    // no pixels on the shared band.
    EXPECT_EQ(lit_pixels(dev.band(), 0).size(), 5u);
}

} // namespace
} // namespace kt739::engine::test
