// EngTextOut: glyph ink against FreeType's own rendering at 1, 8 and 24 bits per pixel, both
// deliveries of a string drawing the same pixels, blank glyphs, opaque and extra rectangles,
// clipping to clip objects and surface edges, mixes, brushes, bad arguments and running out of
// memory.
#include <tuple>

#include "text_test_support.h"

namespace kt739::engine::test {
namespace {

using TextTest = EngineTest;

// The index with every colour bit set at the depth: 1, 0xFF or 0xFFFFFF. Depths other than 1 and 8
// take the 24-bit value. The tests use it as paper, so that ink of index 0 stands out.
ULONG white_of(int bpp) {
    return bpp == 1 ? 1 : bpp == 8 ? 0xFF : 0xFFFFFF;
}

// A bitmap filled with one index.
struct canvas {
    // Creates the bitmap with a stride computed for its depth and width, then fills it. Clipping
    // the view's bounds to the view itself yields the whole surface as the area to fill. The
    // optionals are dereferenced unchecked, so the size must be one the engine accepts. Passing 0
    // for fl gives a bottom-up bitmap.
    canvas(int bpp, SIZEL size, ULONG index, FLONG fl = BMF_TOPDOWN)
        : handle(make_bitmap(size.cx, size.cy, stride_for(format_of(bpp), size.cx), format_of(bpp),
                             fl)),
          surface(*find_surface(handle.get())) {
        const bitmap_view view = *surface.view();
        view.fill(*view.clip(view.bounds()), index);
    }
    // Returns a mutable record from a const canvas, which works because the surface is held by
    // reference. A const canvas therefore fixes which surface is meant, not its pixels.
    SURFOBJ* so() const { return &surface.so; }
    std::vector<ULONG> pixels() const { return pixels_of(surface); }

    // Must stay declared before the reference below: members are initialised in declaration order,
    // and the surface is looked up through this handle. It also keeps the surface alive for as
    // long as the reference is used.
    surface_handle handle;
    surface_object& surface;
};

// A brush with a solid colour index and no realised pattern. The index is used at the depth of the
// target, so callers pick one that fits; 0xFFFFFFFF would mean that the brush has no solid colour.
BRUSHOBJ solid(ULONG index) {
    return BRUSHOBJ{index, nullptr, 0};
}

// What FreeType draws for every glyph of the string at its position.
pixel_set expected_ink(const font_object& font, const string_object& string) {
    // Renders with the font passed in, whichever font the string was laid out with. Ink offsets
    // are relative to the glyph's origin, so an offset of (2, -5) for a glyph at (20, 60) gives
    // pixel (22, 55). Being a set, the result holds a pixel shared by two glyphs once. Nothing is
    // cut to a surface here; inside does that.
    const freetype_reference reference(font);
    pixel_set out;
    for (const GLYPHPOS& p : string.positions()) {
        for (const auto& [x, y] : reference.render(p.hg).ink) {
            out.insert({p.ptl.x + x, p.ptl.y + y});
        }
    }
    return out;
}

// Keeps the pixels a surface of this size can hold. Right and bottom are exclusive: at width 60, x
// = 59 stays and x = 60 goes.
pixel_set inside(const pixel_set& pixels, SIZEL size) {
    pixel_set out;
    for (const auto& [x, y] : pixels) {
        if (x >= 0 && y >= 0 && x < size.cx && y < size.cy) {
            out.insert({x, y});
        }
    }
    return out;
}

// Shortens EngTextOut for the common case: no clip, no rectangles, plain copy and a null brush
// origin. Note the order of the two rectangle arguments, which is easy to swap: extra comes first
// and is drawn with the fore brush, while opaque follows and is drawn with opaque_brush.
BOOL draw(const canvas& target, string_object& string, font_object& font, BRUSHOBJ* fore,
          MIX mix = MIX_COPYPEN, CLIPOBJ* pco = nullptr, RECTL* extra = nullptr,
          RECTL* opaque = nullptr, BRUSHOBJ* opaque_brush = nullptr) {
    return EngTextOut(target.so(), &string.so, &font.fo, pco, extra, opaque, fore, opaque_brush,
                      nullptr, mix);
}

// Runs its tests once per colour depth; the parameter is the number of bits per pixel.
class TextDepthTest : public TextTest, public testing::WithParamInterface<int> {};

// Draws one character at a time, so that a mismatch names its glyph. The canvas leaves room around
// the origin (20, 60), and the expected ink is deliberately not cut to the surface: ink falling
// outside would make the comparison fail.
TEST_P(TextDepthTest, GlyphInkMatchesFreeType) {
    const int bpp = GetParam();
    const object_ptr<font_object> font = dejavu(42);
    for (const char16_t c : std::u16string(u"gW@\u00c5")) {
        SCOPED_TRACE(static_cast<int>(c));
        const canvas target(bpp, SIZEL{90, 90}, white_of(bpp));
        const object_ptr<string_object> string =
            make_string(*font, std::u16string(1, c), POINTL{20, 60});
        BRUSHOBJ black = solid(0);
        ASSERT_TRUE(draw(target, *string, *font, &black));
        const pixel_set ink = pixels_not(target.surface, white_of(bpp));
        // Guards against a false pass in which neither the engine nor the reference drew anything.
        EXPECT_FALSE(ink.empty());
        EXPECT_EQ(ink, expected_ink(*font, *string));
        // Ink must be exactly index 0. A blended edge pixel would also count as not white, so the
        // set comparison alone would let it through.
        for (const auto& [x, y] : ink) {
            EXPECT_EQ(target.surface.view()->pixel(x, y), 0u);
        }
    }
}

// The string object can hand over its glyphs at once or in batches. The first form is checked
// against FreeType and becomes the reference for the batched ones, so agreement between deliveries
// also means agreement with the real shapes.
TEST_P(TextDepthTest, BothDeliveriesDrawTheSamePixels) {
    const int bpp = GetParam();
    const object_ptr<font_object> font = dejavu(30);
    const std::u16string text = u"The quick brown fox jumps over the lazy dog 0123456789 ÅÉÎ";
    const SIZEL size{900, 50};
    const object_ptr<string_object> whole = make_string(*font, text, POINTL{3, 36});
    const canvas reference(bpp, size, white_of(bpp));
    BRUSHOBJ black = solid(0);
    ASSERT_TRUE(draw(reference, *whole, *font, &black));
    EXPECT_EQ(pixels_not(reference.surface, white_of(bpp)),
              inside(expected_ink(*font, *whole), size));
    // Covers single glyphs and batches that do not divide the text evenly. With one glyph per
    // character, the 58 characters leave a last batch of 2 at size 7 and of 10 at size 16.
    for (const ULONG batch : {1u, 7u, 16u}) {
        SCOPED_TRACE(batch);
        const object_ptr<string_object> batched = make_string(
            *font, text, POINTL{3, 36}, string_options{glyph_delivery::in_batches, batch});
        const canvas target(bpp, size, white_of(bpp));
        ASSERT_TRUE(draw(target, *batched, *font, &black));
        EXPECT_EQ(target.pixels(), reference.pixels());
    }
}

// Draws the same spaces twice. Without an opaque rectangle the canvas must stay white; with one,
// the changed pixels must be that rectangle and nothing else.
TEST_P(TextDepthTest, SpacesDrawOnlyTheirOpaqueRectangle) {
    const int bpp = GetParam();
    const object_ptr<font_object> font = dejavu(42);
    const object_ptr<string_object> spaces = make_string(*font, u"    ", POINTL{5, 45});
    const canvas target(bpp, SIZEL{120, 70}, white_of(bpp));
    BRUSHOBJ black = solid(0);
    ASSERT_TRUE(draw(target, *spaces, *font, &black));
    EXPECT_TRUE(pixels_not(target.surface, white_of(bpp)).empty());
    // The string's own background rectangle is copied, so the string is not tied to what the call
    // does with its argument. It must lie inside the 120 by 70 canvas, because the expected set
    // below is not cut to the surface.
    RECTL background = spaces->so.rclBkGround;
    ASSERT_TRUE(
        draw(target, *spaces, *font, &black, MIX_COPYPEN, nullptr, nullptr, &background, &black));
    pixel_set box;
    for (LONG y = background.top; y < background.bottom; ++y) {
        for (LONG x = background.left; x < background.right; ++x) {
            box.insert({x, y});
        }
    }
    EXPECT_EQ(pixels_not(target.surface, white_of(bpp)), box);
}

// Sets glyph ink, box and paper against each other pixel by pixel. The box starts at x = 12 and
// the text at x = 10, so the boundary runs through the string and the result must hold on both
// sides of it.
TEST_P(TextDepthTest, InkLiesOverTheOpaqueRectangle) {
    const int bpp = GetParam();
    const ULONG paper = white_of(bpp);
    // With two indices at 1bpp, ink has to share its value with either paper or box. It shares the
    // paper's, so ink shows up at that depth only where it crosses the box.
    const ULONG ink_index = bpp == 1 ? 1 : bpp == 8 ? 40 : 0x0000FF;
    const ULONG box_index = bpp == 1 ? 0 : bpp == 8 ? 200 : 0x00FF00;
    const SIZEL size{200, 80};
    const object_ptr<font_object> font = dejavu(42);
    const object_ptr<string_object> string = make_string(*font, u"Opaque", POINTL{10, 50});
    const canvas target(bpp, size, paper);
    BRUSHOBJ fore = solid(ink_index);
    BRUSHOBJ back = solid(box_index);
    RECTL box{12, 20, 90, 60};
    ASSERT_TRUE(draw(target, *string, *font, &fore, MIX_COPYPEN, nullptr, nullptr, &box, &back));
    const pixel_set ink = inside(expected_ink(*font, *string), size);
    const bitmap_view view = *target.surface.view();
    for (LONG y = 0; y < size.cy; ++y) {
        for (LONG x = 0; x < size.cx; ++x) {
            // Ink is tested before the box, which encodes the drawing order: the rectangle goes
            // down first and the glyphs on top.
            const ULONG expected = ink.contains({x, y})  ? ink_index
                                   : contains(box, x, y) ? box_index
                                                         : paper;
            ASSERT_EQ(view.pixel(x, y), expected) << x << ", " << y;
        }
    }
}

// The extra rectangles come as a bare array without a length, so an all-zero rectangle marks its
// end. The fourth entry covers the whole surface and sits behind that mark: reading one entry too
// far would turn the entire canvas black.
TEST_P(TextDepthTest, ExtraRectanglesEndAtTheAllZeroRectangle) {
    const int bpp = GetParam();
    const SIZEL size{200, 80};
    const object_ptr<font_object> font = dejavu(42);
    const object_ptr<string_object> string = make_string(*font, u"", POINTL{10, 50});
    const canvas target(bpp, size, white_of(bpp));
    BRUSHOBJ black = solid(0);
    RECTL extra[] = {{10, 52, 120, 55}, {10, 30, 120, 33}, {0, 0, 0, 0}, {0, 0, 200, 80}};
    ASSERT_TRUE(draw(target, *string, *font, &black, MIX_COPYPEN, nullptr, extra));
    pixel_set bars;
    for (std::size_t i = 0; i < 2; ++i) {
        for (LONG y = extra[i].top; y < extra[i].bottom; ++y) {
            for (LONG x = extra[i].left; x < extra[i].right; ++x) {
                bars.insert({x, y});
            }
        }
    }
    EXPECT_EQ(pixels_not(target.surface, white_of(bpp)), bars);
}

// Glyphs and underline are drawn in one call with the same brush, so the expected result is the
// union of both. Where a descender crosses the bar, the set holds the pixel once.
TEST_P(TextDepthTest, UnderlinedTextIsItsGlyphsAndTheBar) {
    const int bpp = GetParam();
    const SIZEL size{220, 80};
    const object_ptr<font_object> font = dejavu(42);
    const object_ptr<string_object> string = make_string(*font, u"Under", POINTL{10, 50});
    text_decorations bars = decorations_for(*font, *string, true, false);
    const canvas target(bpp, size, white_of(bpp));
    BRUSHOBJ black = solid(0);
    ASSERT_TRUE(draw(target, *string, *font, &black, MIX_COPYPEN, nullptr, bars.extra()));
    pixel_set expected = expected_ink(*font, *string);
    const RECTL& bar = bars.rects[0];
    for (LONG y = bar.top; y < bar.bottom; ++y) {
        for (LONG x = bar.left; x < bar.right; ++x) {
            expected.insert({x, y});
        }
    }
    EXPECT_EQ(pixels_not(target.surface, white_of(bpp)), expected);
}

// Compares text cut by a small surface with the same text drawn on a larger one and shifted by
// (40, 40). The 60 by 30 window then corresponds to the middle of a 140 by 110 surface. This
// checks the edge handling without relying on the reference renderer.
TEST_P(TextDepthTest, SurfaceEdgesCutTextLikeAWindowOnALargerSurface) {
    const int bpp = GetParam();
    const object_ptr<font_object> font = dejavu(30);
    const LONG dx = 40;
    const LONG dy = 40;
    // The first origin puts text across the left and top edges. The second has its baseline at y =
    // 40, below the 30 rows, so only parts rising above it can show. The third starts 200 pixels
    // left of the surface, where a glyph's position is far out of range.
    for (const POINTL origin : {POINTL{-9, 8}, POINTL{20, 40}, POINTL{-200, 30}}) {
        SCOPED_TRACE(testing::Message() << origin.x << ", " << origin.y);
        const object_ptr<string_object> small = make_string(*font, u"Edge cut", origin);
        const object_ptr<string_object> large =
            make_string(*font, u"Edge cut", POINTL{origin.x + dx, origin.y + dy});
        const canvas window(bpp, SIZEL{60, 30}, white_of(bpp));
        const canvas whole(bpp, SIZEL{60 + 2 * dx, 30 + 2 * dy}, white_of(bpp));
        BRUSHOBJ black = solid(0);
        ASSERT_TRUE(draw(window, *small, *font, &black));
        ASSERT_TRUE(draw(whole, *large, *font, &black));
        const bitmap_view w = *window.surface.view();
        const bitmap_view l = *whole.surface.view();
        for (LONG y = 0; y < 30; ++y) {
            for (LONG x = 0; x < 60; ++x) {
                ASSERT_EQ(w.pixel(x, y), l.pixel(x + dx, y + dy)) << x << ", " << y;
            }
        }
    }
}

// The copy must write the brush's index as it is, without dithering or matching it to another
// value. At 1bpp there is no gray, so index 0 takes its place.
TEST_P(TextDepthTest, GrayBrushCopyDrawsItsIndex) {
    const int bpp = GetParam();
    const ULONG index = bpp == 1 ? 0 : bpp == 8 ? 128 : 0x808080;
    const object_ptr<font_object> font = dejavu(30);
    const object_ptr<string_object> string = make_string(*font, u"gray", POINTL{4, 30});
    const canvas target(bpp, SIZEL{100, 40}, white_of(bpp));
    BRUSHOBJ gray = solid(index);
    ASSERT_TRUE(draw(target, *string, *font, &gray));
    const pixel_set ink = pixels_not(target.surface, white_of(bpp));
    EXPECT_EQ(ink, expected_ink(*font, *string));
    for (const auto& [x, y] : ink) {
        EXPECT_EQ(target.surface.view()->pixel(x, y), index);
    }
}

// Both canvases differ only in the direction of their rows. They are compared through pixels(),
// not through raw memory, where the same picture is stored in the opposite row order.
TEST_P(TextDepthTest, BottomUpSurfacesDrawLikeTopDownOnes) {
    const int bpp = GetParam();
    const object_ptr<font_object> font = dejavu(30);
    const object_ptr<string_object> string = make_string(*font, u"Flip", POINTL{4, 30});
    const canvas down(bpp, SIZEL{80, 40}, white_of(bpp));
    const canvas up(bpp, SIZEL{80, 40}, white_of(bpp), 0);
    BRUSHOBJ black = solid(0);
    ASSERT_TRUE(draw(down, *string, *font, &black));
    ASSERT_TRUE(draw(up, *string, *font, &black));
    // Confirms that the second canvas really is bottom-up; otherwise the comparison would set two
    // identical layouts side by side.
    EXPECT_LT(up.surface.so.lDelta, 0);
    EXPECT_EQ(up.pixels(), down.pixels());
}

// Instantiates the depth tests for the three depths under readable names.
INSTANTIATE_TEST_SUITE_P(Depths, TextDepthTest, testing::Values(1, 8, 24),
                         [](const testing::TestParamInfo<int>& info) {
                             // Gives names such as Bpp24. GoogleTest accepts only letters, digits
                             // and underscores in such names and requires them to be unique.
                             return "Bpp" + std::to_string(info.param);
                         });

using clip_param = std::tuple<int, clip_kind>;

// Pairs a colour depth with a kind of clip object.
class TextClipTest : public TextTest, public testing::WithParamInterface<clip_param> {};

// Draws the same text, box and bar twice from the same starting pixels, once without a clip and
// once with. Inside the region the clipped surface must match the free one; outside it must keep
// its earlier pixels. The text starts at x = -2, so the surface edge cuts it as well.
TEST_P(TextClipTest, DrawsOnlyInsideTheClipRegion) {
    const auto [bpp, kind] = GetParam();
    const SIZEL size{70, 36};
    const object_ptr<font_object> font = dejavu(30);
    const object_ptr<string_object> string = make_string(*font, u"Clip me", POINTL{-2, 28});
    const object_ptr<clip_object> clip = make_clip_of(kind, size);
    const region shape = clip_region(kind, size);
    // A fixed seed keeps the random background the same from run to run, so a failure can be
    // repeated.
    std::mt19937 rng(36);
    const canvas free(bpp, size, white_of(bpp));
    const canvas clipped(bpp, size, white_of(bpp));
    // Only one surface is randomised and its bytes are copied to the other. Both canvases share
    // depth, size and row direction, so a flat copy of cjBits bytes gives them equal pixels.
    randomize(free.surface, rng);
    std::copy_n(static_cast<BYTE*>(free.so()->pvBits), free.so()->cjBits,
                static_cast<BYTE*>(clipped.so()->pvBits));
    const std::vector<ULONG> before = clipped.pixels();
    // Raw rows are kept in addition to the pixels because they include bits that no pixel covers.
    // At 1bpp, 70 pixels take 9 bytes, or 72 bits, so at least two spare bits follow each row.
    const std::vector<BYTE> rows_before = raw_rows(*clipped.surface.view());
    BRUSHOBJ fore = solid(bpp == 1 ? 1 : bpp == 8 ? 77 : 0x123456);
    BRUSHOBJ back = solid(bpp == 1 ? 0 : bpp == 8 ? 9 : 0x654321);
    RECTL box{5, 3, 60, 30};
    // One bar across the full width below the box, then the all-zero rectangle that ends the list.
    RECTL extra[] = {{0, 31, 70, 34}, {0, 0, 0, 0}};
    ASSERT_TRUE(EngTextOut(free.so(), &string->so, &font->fo, nullptr, extra, &box, &fore, &back,
                           nullptr, MIX_COPYPEN));
    // make_clip_of may return null, in which case the call gets a null clip object.
    ASSERT_TRUE(EngTextOut(clipped.so(), &string->so, &font->fo, clip ? &clip->co : nullptr, extra,
                           &box, &fore, &back, nullptr, MIX_COPYPEN));
    const std::vector<ULONG> drawn = free.pixels();
    const std::vector<ULONG> result = clipped.pixels();
    for (LONG y = 0; y < size.cy; ++y) {
        for (LONG x = 0; x < size.cx; ++x) {
            // Pixels are listed row by row, so (3, 2) is entry 2 * 70 + 3 = 143.
            const auto i = static_cast<std::size_t>(y * size.cx + x);
            ASSERT_EQ(result[i], shape.contains(x, y) ? drawn[i] : before[i]) << x << ", " << y;
        }
    }
    expect_padding_kept(*clipped.surface.view(), rows_before);
}

// Three depths times four clip kinds give twelve runs per test.
INSTANTIATE_TEST_SUITE_P(Clips, TextClipTest,
                         testing::Combine(testing::Values(1, 8, 24),
                                          testing::Values(clip_kind::none, clip_kind::trivial,
                                                          clip_kind::rect, clip_kind::complex)),
                         [](const testing::TestParamInfo<clip_param>& info) {
                             // Joins both parameters, because the depth alone would repeat across
                             // clip kinds and the names must be unique.
                             return "Bpp" + std::to_string(std::get<0>(info.param)) +
                                    clip_name(std::get<1>(info.param));
                         });

// Runs several mixes over random pixels and checks that only ink pixels take part. The steps build
// on one another: the inverted picture is the base for the xor and no-op checks.
TEST_F(TextTest, MixesApplyToInkPixelsOnly) {
    const SIZEL size{120, 40};
    const object_ptr<font_object> font = dejavu(30);
    const object_ptr<string_object> string = make_string(*font, u"Mixed", POINTL{3, 30});
    const pixel_set ink = inside(expected_ink(*font, *string), size);
    for (const int bpp : {1, 8, 24}) {
        SCOPED_TRACE(bpp);
        std::mt19937 rng(static_cast<unsigned>(bpp));
        const canvas target(bpp, size, 0);
        randomize(target.surface, rng);
        const std::vector<ULONG> before = target.pixels();
        // Limits values to the bits a pixel has at this depth. Without it, the complement of an
        // 8-bit index would carry set upper bits and never equal what is read back.
        const ULONG mask = index_mask(*pixel_format_of(format_of(bpp)));
        BRUSHOBJ pen = solid(0x5A5A5A & mask);
        ASSERT_TRUE(draw(target, *string, *font, &pen, 0x0606)); // R2_NOT
        const std::vector<ULONG> inverted = target.pixels();
        for (LONG y = 0; y < size.cy; ++y) {
            for (LONG x = 0; x < size.cx; ++x) {
                const auto i = static_cast<std::size_t>(y * size.cx + x);
                // At 8bpp an ink pixel of 0x0F must become 0xF0. The ink is a set, so a pixel
                // covered by two glyphs is expected to be inverted once, not twice and back again.
                ASSERT_EQ(inverted[i], ink.contains({x, y}) ? ~before[i] & mask : before[i]);
            }
        }
        // Xor with the same pen undoes itself: 0xF0 with 0x5A gives 0xAA, and again gives 0xF0.
        // The second call must therefore restore the inverted picture exactly.
        ASSERT_TRUE(draw(target, *string, *font, &pen, 0x0707)); // R2_XORPEN
        ASSERT_TRUE(draw(target, *string, *font, &pen, 0x0707));
        EXPECT_EQ(target.pixels(), inverted);
        // A mix that leaves the destination alone needs no pen, so a null brush has to be accepted
        // here, although a copy refuses it.
        ASSERT_TRUE(draw(target, *string, *font, nullptr, MIX_NOP));
        EXPECT_EQ(target.pixels(), inverted);
        // A mix of 0 is the plain copy.
        const canvas copied(bpp, size, 0);
        const canvas zero(bpp, size, 0);
        ASSERT_TRUE(draw(copied, *string, *font, &pen, MIX_COPYPEN));
        ASSERT_TRUE(draw(zero, *string, *font, &pen, 0));
        EXPECT_EQ(zero.pixels(), copied.pixels());
    }
}

// The low byte of a mix governs the hatch lines and the high byte the gaps between them. 0x0D0D
// copies both; 0x0B0D copies the lines and leaves the destination in the gaps.
TEST_F(TextTest, HatchBackgroundFollowsTheMixHighByte) {
    const SIZEL size{120, 40};
    const object_ptr<font_object> font = dejavu(30);
    const object_ptr<string_object> string = make_string(*font, u"Hatch", POINTL{3, 30});
    const pixel_set ink = inside(expected_ink(*font, *string), size);
    const canvas opaque(8, size, 0xFF);
    const canvas transparent(8, size, 0xFF);
    // Made for one canvas and used on both, which fits because they have the same format.
    const object_ptr<brush_object> hatch =
        make_hatch_brush(HS_CROSS, 0x000000, 0x808080, opaque.surface);
    ASSERT_NE(hatch, nullptr);
    ASSERT_TRUE(draw(opaque, *string, *font, &hatch->bo, 0x0D0D));
    ASSERT_TRUE(draw(transparent, *string, *font, &hatch->bo, 0x0B0D));
    const bitmap_view o = *opaque.surface.view();
    const bitmap_view t = *transparent.surface.view();
    std::set<ULONG> opaque_values;
    std::set<ULONG> transparent_values;
    for (LONG y = 0; y < size.cy; ++y) {
        for (LONG x = 0; x < size.cx; ++x) {
            // Outside the glyphs the paper must survive in both cases: the background mix applies
            // to gaps in the hatch, not to the space around the letters.
            if (!ink.contains({x, y})) {
                ASSERT_EQ(o.pixel(x, y), 0xFFu);
                ASSERT_EQ(t.pixel(x, y), 0xFFu);
                continue;
            }
            opaque_values.insert(o.pixel(x, y));
            transparent_values.insert(t.pixel(x, y));
        }
    }
    // Under the ink, lines give index 0 in both pictures. Gaps give the gray 0x80 when copied and
    // the paper 0xFF when left alone.
    EXPECT_EQ(opaque_values, (std::set<ULONG>{0x00, 0x80}));
    EXPECT_EQ(transparent_values, (std::set<ULONG>{0x00, 0xFF}));
}

// Each row spoils one argument of an otherwise valid call and expects a refusal with
// ERROR_INVALID_PARAMETER and an unchanged canvas.
TEST_F(TextTest, BadArgumentsLeaveTheSurfaceAlone) {
    const object_ptr<font_object> font = dejavu(30);
    const object_ptr<string_object> string = make_string(*font, u"bad", POINTL{3, 30});
    const canvas target(8, SIZEL{60, 40}, 0xFF);
    const surface_handle device(EngCreateDeviceSurface(nullptr, SIZEL{60, 40}, BMF_8BPP));
    SURFOBJ* device_so = EngLockSurface(device.get());
    // These copies have the same field values as the engine's own records but a different address.
    // They must be refused, so the engine has to identify a record by which object it belongs to
    // and not by its contents.
    SURFOBJ foreign_so = *target.so();
    STROBJ foreign_string = string->so;
    FONTOBJ foreign_font = font->fo;
    BRUSHOBJ black = solid(0);
    // 0xFFFFFFFF marks a brush without a solid colour, and its realisation pointer is null too, so
    // it offers nothing to draw with.
    BRUSHOBJ no_colour = solid(0xFFFFFFFF);
    RECTL box{0, 0, 10, 10};
    struct row {
        std::string name;
        SURFOBJ* pso;
        STROBJ* pstro;
        FONTOBJ* pfo;
        RECTL* opaque;
        BRUSHOBJ* fore;
        BRUSHOBJ* back;
        MIX mix;
    };
    // In NotARop2 the high byte 0x0D is a valid operation, but the low byte 0x20 lies beyond the
    // sixteen binary raster operations. OpaqueWithoutBrush has a rectangle but no brush to fill it
    // with.
    const std::vector<row> rows = {
        {"NullSurface", nullptr, &string->so, &font->fo, nullptr, &black, nullptr, MIX_COPYPEN},
        {"ForeignSurface", &foreign_so, &string->so, &font->fo, nullptr, &black, nullptr,
         MIX_COPYPEN},
        {"DeviceSurface", device_so, &string->so, &font->fo, nullptr, &black, nullptr, MIX_COPYPEN},
        {"NullString", target.so(), nullptr, &font->fo, nullptr, &black, nullptr, MIX_COPYPEN},
        {"ForeignString", target.so(), &foreign_string, &font->fo, nullptr, &black, nullptr,
         MIX_COPYPEN},
        {"NullFont", target.so(), &string->so, nullptr, nullptr, &black, nullptr, MIX_COPYPEN},
        {"ForeignFont", target.so(), &string->so, &foreign_font, nullptr, &black, nullptr,
         MIX_COPYPEN},
        {"NotARop2", target.so(), &string->so, &font->fo, nullptr, &black, nullptr, 0x0D20},
        {"NoForeground", target.so(), &string->so, &font->fo, nullptr, nullptr, nullptr,
         MIX_COPYPEN},
        {"ForegroundWithoutColour", target.so(), &string->so, &font->fo, nullptr, &no_colour,
         nullptr, MIX_COPYPEN},
        {"OpaqueWithoutBrush", target.so(), &string->so, &font->fo, &box, &black, nullptr,
         MIX_COPYPEN},
    };
    const std::vector<ULONG> before = target.pixels();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(EngTextOut(r.pso, r.pstro, r.pfo, nullptr, nullptr, r.opaque, r.fore, r.back,
                                nullptr, r.mix));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(target.pixels(), before);
    }
    // Released by hand, since the surface's own handle deletes the surface but knows nothing of
    // this lock.
    EngUnlockSurface(device_so);
}

TEST_F(TextTest, GlyphHandleOutsideTheFontFailsBeforeDrawing) {
    const object_ptr<font_object> font = dejavu(30);
    const object_ptr<string_object> string = make_string(*font, u"bad", POINTL{3, 30});
    const canvas target(24, SIZEL{60, 40}, 0xFFFFFF);
    const std::vector<ULONG> before = target.pixels();
    // Glyph handles run below the font's glyph count, so the count itself is the first invalid
    // one. It is placed on the second glyph: the opaque box and the first glyph are fine, and an
    // engine that checked glyphs while drawing would already have changed the surface.
    string->so.pgp[1].hg = font->glyph_count();
    BRUSHOBJ black = solid(0);
    RECTL box{0, 0, 60, 40};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(draw(target, *string, *font, &black, MIX_COPYPEN, nullptr, nullptr, &box, &black));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(target.pixels(), before);
}

// Lays the string out with one font and draws it with another twice the size. Positions and glyph
// handles come from the string, shapes from the font argument. The larger glyphs may pass the
// surface's edges, hence the cut of the expected ink.
TEST_F(TextTest, GlyphsComeFromTheFontPassed) {
    const object_ptr<font_object> sans = dejavu(30);
    const object_ptr<font_object> large = dejavu(60);
    const object_ptr<string_object> string = make_string(*sans, u"Wx", POINTL{3, 60});
    const canvas target(8, SIZEL{140, 80}, 0xFF);
    BRUSHOBJ black = solid(0);
    ASSERT_TRUE(draw(target, *string, *large, &black));
    EXPECT_EQ(pixels_not(target.surface, 0xFF), inside(expected_ink(*large, *string), {140, 80}));
}

// The box covers the whole canvas in black, so filling it before the memory is secured would be
// visible at once.
TEST_F(TextTest, RunningOutOfMemoryLeavesTheSurfaceAlone) {
    const object_ptr<font_object> font = dejavu(30);
    const object_ptr<string_object> string = make_string(*font, u"memory", POINTL{3, 30});
    const canvas target(1, SIZEL{120, 40}, 1);
    const std::vector<ULONG> before = target.pixels();
    BRUSHOBJ black = solid(0);
    RECTL box{0, 0, 120, 40};
    // Armed only after the font, string and canvas exist, so that the first allocation to fail
    // belongs to the drawing call.
    kernel::fail_nth_allocation(1);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(draw(target, *string, *font, &black, MIX_COPYPEN, nullptr, nullptr, &box, &black));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // Disarmed before the test ends, so that no pending fault reaches later code.
    kernel::clear_allocation_faults();
    EXPECT_EQ(target.pixels(), before);
}

} // namespace
} // namespace kt739::engine::test
