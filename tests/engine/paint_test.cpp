// EngPaint: every ROP2 at 1, 8 and 24 bits per pixel with solid, dithered, hatch and pattern
// brushes, against a plain per-pixel reference on seeded random bitmaps, under each kind of
// clip; the bits outside the region and past each row stay as they were; bad arguments.
#include <tuple>

#include "brush_test_support.h"

namespace kt739::engine::test {
namespace {

// Paints random bitmaps with EngPaint and compares each pixel with reference_paint, which computes
// the result from a copy made before the call. For a parameter set, device_for chooses the
// colours, brush_for makes a brush for that device, and the engine and the reference then work
// from the same brush, its cells and its mask. One generator feeds the device, brushes, origins
// and bitmaps in turn, so adding or moving a draw changes the cases after it. The tests that
// follow take one situation at a time, from bottom-up rows and empty regions to refused arguments
// and a failed allocation.
enum class brush_case { solid, dithered, hatch, pattern };

// The result becomes part of a gtest name, so it has to be alphanumeric and different for each
// kind.
std::string brush_name(brush_case b) {
    switch (b) {
    case brush_case::solid:
        return "Solid";
    case brush_case::dithered:
        return "Dithered";
    case brush_case::hatch:
        return "Hatch";
    case brush_case::pattern:
        return "Pattern";
    }
    return "";
}

constexpr SIZEL paint_size{37, 23};

// The generator comes in by reference because random colour tables advance it, and the caller goes
// on drawing from it.
fake_device::options device_for(int bpp, brush_case kind, std::mt19937& rng) {
    fake_device::options o;
    o.format = format_of(bpp);
    o.size = paint_size;
    if (bpp == 8 && kind == brush_case::dithered) {
        // Sixteen grays, so the engine's halftone of a middle gray mixes two of them.
        o.colours.resize(16);
        for (ULONG i = 0; i < 16; ++i) {
            // The steps of 17 run from 0 to 15 * 17 = 255. The gray 0x80 that brush_for asks for
            // is 128, which lies between 7 * 17 = 119 and 8 * 17 = 136, so no single entry matches
            // it.
            o.colours[i] = make_rgb(i * 17, i * 17, i * 17);
        }
    } else if (bpp == 8) {
        o.colours.resize(256);
        for (ULONG& c : o.colours) {
            c = rng() & 0x00FFFFFF;
        }
        o.caps = 0; // the engine picks nearest entries, so any colour works
    } else if (bpp == 24) {
        o.colours.clear();
        o.palette_mode = PAL_RGB;
    }
    return o;
}

// The pattern bitmap's handle goes out through the last parameter, so the bitmap outlives this
// function and the caller decides how long it lasts. The other kinds leave the handle alone.
object_ptr<brush_object> brush_for(brush_case kind, const fake_device& dev, std::mt19937& rng,
                                   surface_handle& pattern) {
    switch (kind) {
    case brush_case::solid:
        // The colour is read back from the target's own palette at a random index, so the target
        // holds it exactly and the brush stays uniform, as the test asserts.
        return make_solid_brush(
            dev.target().colours()->colour_of(rng() & index_mask(dev.band().view()->format())),
            dev.target());
    case brush_case::dithered:
        // The scripted answer and rows have to be in place before the brush is made below.
        script().dither_answer =
            dev.target().so.iBitmapFormat == BMF_1BPP ? DCR_DRIVER : DCR_HALFTONE;
        for (USHORT& r : script().rows) {
            r = static_cast<USHORT>(rng());
        }
        return make_solid_brush(0x00808080, dev.target());
    case brush_case::hatch:
        return make_hatch_brush(rng() % 6, rng() & 0xFFFFFF, rng() & 0xFFFFFF, dev.target());
    case brush_case::pattern: {
        const ULONG format = dev.target().so.iBitmapFormat;
        // A pattern of 5 by 3 divides neither side of the 37 by 23 surface nor a byte's 8 bits, so
        // its repeats start at varying bit positions.
        pattern = make_bitmap(5, 3, stride_for(format, 5), format);
        surface_object& source = *find_surface(pattern.get());
        source.set_palette(dev.palette.get());
        randomize(source, rng);
        return make_pattern_brush(source, dev.target());
    }
    }
    return nullptr;
}

// The plain reference: every pixel of the surface inside the region gets the ROP2 of its
// brush pixel, the foreground ROP2 where the brush is foreground, bit by bit.
std::vector<ULONG> reference_paint(const std::vector<ULONG>& before, SIZEL size, ULONG format,
                                   const region& area, const brush_object& brush, POINTL origin,
                                   ULONG fg, ULONG bg) {
    // Starting from a copy leaves pixels outside the region at their old values, so the comparison
    // also catches painting beyond the clip.
    std::vector<ULONG> out = before;
    const LONG w = brush.width();
    const LONG h = brush.height();
    for (LONG y = 0; y < size.cy; ++y) {
        for (LONG x = 0; x < size.cx; ++x) {
            if (!area.contains(x, y)) {
                continue;
            }
            // The remainder takes the dividend's sign in C++, so the width is added and a second
            // remainder taken. With w = 5, x = 0 and an origin of 7, -7 % 5 is -2, then -2 + 5 = 3
            // is the column.
            const auto cell = static_cast<std::size_t>((((y - origin.y) % h + h) % h) * w +
                                                       ((x - origin.x) % w + w) % w);
            // An empty mask means that the whole brush is foreground.
            const bool foreground = brush.mask().empty() || brush.mask()[cell] != 0;
            ULONG& pixel = out[static_cast<std::size_t>(y * size.cx + x)];
            pixel =
                reference_rop2(foreground ? fg : bg, brush.cells()[cell], pixel, bits_of(format));
        }
    }
    return out;
}

using paint_param = std::tuple<int, clip_kind, brush_case>;

class PaintEveryRop2 : public EngineTest, public ::testing::WithParamInterface<paint_param> {};

TEST_P(PaintEveryRop2, MatchesThePlainReference) {
    const auto [bpp, clip, brush_kind] = GetParam();
    // A seed made from the parameters alone makes a failing combination repeatable.
    std::mt19937 rng(static_cast<unsigned>(bpp * 131 + static_cast<int>(clip) * 17 +
                                           static_cast<int>(brush_kind)));
    fake_device dev(device_for(bpp, brush_kind, rng));
    const object_ptr<clip_object> pco = make_clip_of(clip, paint_size);
    // The rectangle repeats paint_size, and the two have to change together for the reference to
    // cover the whole surface.
    const region area = clip_region(clip, paint_size).intersected(RECTL{0, 0, 37, 23});
    for (ULONG fg = R2_BLACK; fg <= R2_WHITE; ++fg) {
        // Declared before the brush and so destroyed after it, which keeps a pattern's bitmap
        // alive as long as the brush made from it.
        surface_handle pattern;
        const object_ptr<brush_object> brush = brush_for(brush_kind, dev, rng, pattern);
        ASSERT_NE(brush, nullptr);
        // Guards the cases themselves: a dithered brush that came out uniform would merely repeat
        // the solid case.
        ASSERT_EQ(brush->uniform(), brush_kind == brush_case::solid);
        // The hatch brush gets a background ROP2 of its own, from 1 to 16; the other kinds use the
        // foreground one in both bytes of the mix.
        const ULONG bg = brush_kind == brush_case::hatch ? 1 + rng() % 16 : fg;
        // Origins from -20 to 19 put the brush's start on either side of the bitmap's corner,
        // which exercises negative offsets in both directions.
        POINTL origin{static_cast<LONG>(rng() % 40) - 20, static_cast<LONG>(rng() % 40) - 20};
        randomize(dev.band(), rng);
        const bitmap_view view = *dev.band().view();
        // Taken after the bitmap is randomized and before the call, as is the pixel copy below; a
        // later copy would hide stray writes.
        const std::vector<BYTE> raw = raw_rows(view);
        const std::vector<ULONG> before = pixels_of(dev.band());
        const MIX mix = (bg << 8) | fg;
        ASSERT_TRUE(EngPaint(dev.band_so(), pco ? &pco->co : nullptr, &brush->bo, &origin, mix));
        const std::vector<ULONG> expected =
            reference_paint(before, paint_size, format_of(bpp), area, *brush, origin, fg, bg);
        const std::vector<ULONG> got = pixels_of(dev.band());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i], expected[i]) << "ROP2 " << fg << "/" << bg << " at ("
                                           << i % paint_size.cx << ", " << i / paint_size.cx << ")";
        }
        expect_padding_kept(view, raw);
    }
}

// Every depth, clip and brush; a 24-bit target holds every colour, so nothing is dithered there.
std::vector<paint_param> paint_params() {
    std::vector<paint_param> params;
    for (int bpp : {1, 8, 24}) {
        for (clip_kind clip :
             {clip_kind::none, clip_kind::trivial, clip_kind::rect, clip_kind::complex}) {
            for (brush_case brush : {brush_case::solid, brush_case::dithered, brush_case::hatch,
                                     brush_case::pattern}) {
                // This leaves 16 combinations at each of 1 and 8 bits and 12 at 24 bits, 44 in
                // all.
                if (bpp != 24 || brush != brush_case::dithered) {
                    params.emplace_back(bpp, clip, brush);
                }
            }
        }
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(AllDepthsClipsAndBrushes, PaintEveryRop2,
                         ::testing::ValuesIn(paint_params()),
                         [](const ::testing::TestParamInfo<paint_param>& info) {
                             return std::to_string(std::get<0>(info.param)) + "bpp" +
                                    clip_name(std::get<1>(info.param)) +
                                    brush_name(std::get<2>(info.param));
                         });

using PaintTest = EngineTest;

TEST_F(PaintTest, BottomUpBitmapIsPaintedRowForRow) {
    const surface_handle bitmap = make_bitmap(13, 5, 16, BMF_8BPP, 0);
    surface_object& surface = *find_surface(bitmap.get());
    const object_ptr<brush_object> brush = make_solid_brush(0x00404040, surface);
    const object_ptr<clip_object> clip = make_rect_clip(RECTL{2, 1, 5, 3});
    ASSERT_TRUE(EngPaint(&surface.so, &clip->co, &brush->bo, nullptr, MIX_COPYPEN));
    const bitmap_view view = *surface.view();
    for (LONG y = 0; y < 5; ++y) {
        for (LONG x = 0; x < 13; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            ASSERT_EQ(view.pixel(x, y), inside ? 0x40u : 0u) << x << "," << y;
        }
    }
    // Row 0 of a bottom-up bitmap is the last in memory.
    const BYTE* memory = static_cast<const BYTE*>(surface.so.pvBits);
    // Five rows are stored upside down, so row y lies at memory row 4 - y. The painted rows 1 and
    // 2 are memory rows 3 and 2, while memory row 1 is row 3, below the clip.
    EXPECT_EQ(memory[3 * 16 + 2], 0x40);
    EXPECT_EQ(memory[1 * 16 + 2], 0x00);
}

TEST_F(PaintTest, MixWithoutBrushNeedsNoBrushAndNopChangesNothing) {
    const surface_handle bitmap = make_bitmap(16, 2, 4, BMF_1BPP);
    surface_object& surface = *find_surface(bitmap.get());
    // Kept from before the first call, because painting must change iUniq, the value by which
    // users of a surface notice new contents.
    const ULONG uniq = surface.so.iUniq;
    ASSERT_TRUE(EngPaint(&surface.so, nullptr, nullptr, nullptr, R2_NOT));
    std::vector<ULONG> pixels = pixels_of(surface);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](ULONG v) { return v == 1; }));
    EXPECT_NE(surface.so.iUniq, uniq);
    ASSERT_TRUE(EngPaint(&surface.so, nullptr, nullptr, nullptr, MIX_NOP));
    ASSERT_TRUE(EngPaint(&surface.so, nullptr, nullptr, nullptr, R2_BLACK));
    pixels = pixels_of(surface);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](ULONG v) { return v == 0; }));
}

TEST_F(PaintTest, RegionsOutsideTheSurfaceOrEmptyPaintNothing) {
    const surface_handle bitmap = make_bitmap(8, 8, 8, BMF_8BPP);
    surface_object& surface = *find_surface(bitmap.get());
    const object_ptr<brush_object> brush = make_solid_brush(0x00FFFFFF, surface);
    // The rectangles touch the right edge from outside, end at the left edge, have no width, are
    // inverted, and span 4000000000 across, a width that does not fit a 32-bit LONG.
    const std::vector<RECTL> rects = {{8, 0, 20, 8},
                                      {-10, -10, 0, 5},
                                      {3, 3, 3, 6},
                                      {6, 6, 2, 2},
                                      {LONG{-2000000000}, 9, 2000000000, 2000000000}};
    for (const RECTL& r : rects) {
        const object_ptr<clip_object> clip = make_rect_clip(r);
        // Having nothing to paint counts as success. The bitmap is shared by all the rectangles,
        // so a stray pixel would stay visible in the later rounds too.
        ASSERT_TRUE(EngPaint(&surface.so, &clip->co, &brush->bo, nullptr, MIX_COPYPEN)) << r;
        const std::vector<ULONG> pixels = pixels_of(surface);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](ULONG v) { return v == 0; })) << r;
    }
}

TEST_F(PaintTest, ForeignRectangleClipPaintsItsBoundsAndForeignComplexNothing) {
    const surface_handle bitmap = make_bitmap(8, 4, 8, BMF_8BPP);
    surface_object& surface = *find_surface(bitmap.get());
    BRUSHOBJ gray{9, nullptr, 0};
    // Both clip records are plain structures on the stack, not clip objects of the engine. The
    // rectangular one is described fully by its bounds, here the two pixels (1, 1) and (2, 1).
    CLIPOBJ rect{0, RECTL{1, 1, 3, 2}, DC_RECT, FC_RECT, TC_RECTANGLES, 0};
    ASSERT_TRUE(EngPaint(&surface.so, &rect, &gray, nullptr, MIX_COPYPEN));
    CLIPOBJ complex{0, RECTL{0, 0, 8, 4}, DC_COMPLEX, FC_COMPLEX, TC_RECTANGLES, 0};
    // R2_WHITE would turn the whole bitmap to ones if the bounds were painted, so the two pixels
    // left at 9 and the zeros around them show that nothing was, although the call succeeds.
    ASSERT_TRUE(EngPaint(&surface.so, &complex, &gray, nullptr, R2_WHITE));
    const bitmap_view view = *surface.view();
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 8; ++x) {
            EXPECT_EQ(view.pixel(x, y), (y == 1 && x >= 1 && x < 3) ? 9u : 0u) << x << "," << y;
        }
    }
}

TEST_F(PaintTest, BadArgumentsAreRefused) {
    fake_device dev(fake_device::options{});
    const object_ptr<brush_object> brush = make_solid_brush(0, dev.target());
    // A copy of the band's record has the same fields at another address, and that must be enough
    // for it to be refused.
    SURFOBJ foreign = dev.band().so;
    struct row {
        std::string name;
        SURFOBJ* pso;
        BRUSHOBJ* pbo;
        MIX mix;
    };
    // The two bad mixes sit just outside the ROP2 range of 1 to 16: the low byte is 0 in one and
    // 0x11, or 17, in the other.
    const std::vector<row> rows = {
        {"null surface", nullptr, &brush->bo, MIX_COPYPEN},
        {"device surface", &dev.target().so, &brush->bo, MIX_COPYPEN},
        {"foreign surface record", &foreign, &brush->bo, MIX_COPYPEN},
        {"mix 0", dev.band_so(), &brush->bo, 0},
        {"mix 17", dev.band_so(), &brush->bo, 0x1111},
        {"null brush for a mix that reads it", dev.band_so(), nullptr, MIX_COPYPEN},
    };
    for (const row& r : rows) {
        // Resetting the error makes the check below depend on this call and not on the row before.
        SetLastError(0);
        EXPECT_FALSE(EngPaint(r.pso, nullptr, r.pbo, nullptr, r.mix)) << r.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << r.name;
    }
    // A background byte that is no ROP2 means the foreground one.
    EXPECT_TRUE(EngPaint(dev.band_so(), nullptr, &brush->bo, nullptr, 0x000D));
}

TEST_F(PaintTest, ScratchRowAllocationFailureIsReported) {
    fake_device dev(fake_device::options{});
    const object_ptr<brush_object> brush = make_hatch_brush(HS_CROSS, 0, 0xFFFFFF, dev.target());
    // Armed after the device and the brush exist, so that the first allocation counted from here
    // falls inside EngPaint and not in the setup.
    kernel::fail_nth_allocation(1);
    EXPECT_FALSE(EngPaint(dev.band_so(), nullptr, &brush->bo, nullptr, MIX_COPYPEN));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

} // namespace
} // namespace kt739::engine::test
