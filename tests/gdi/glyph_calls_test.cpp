// Glyph output and the font questions asked before drawing: glyphs at the caller's steps,
// turned text, the face and measures described, and the family that has a character.
#include "engine/string_object.h"
#include "front_test_support.h"
#include "gdi/text_measure.h"

namespace kt739::gdi::test {
namespace {

using GlyphCallsTest = FrontTest;

// Colours carry red in the low byte, so 0x0000FF is pure red and not blue.
constexpr ULONG red = 0x0000FF;
constexpr ULONG white = 0xFFFFFF;

// Every drawing hook is on, so that text reaches the fixture's log as DrvTextOut, and one band
// keeps the page whole. The default 64 by 96 page would be too small: at 300 dots per inch, 8
// points is already 33 pixels.
fixture::options glyph_page() {
    fixture::options chosen = all_hooked(1);
    chosen.page_width = 400;
    chosen.page_height = 240;
    return chosen;
}

font_spec sans(double points) {
    font_spec font;
    font.family = "DejaVu Sans";
    font.points = points;
    return font;
}

// Prints the same string through text_out and through glyph_out on two contexts, then compares the
// two page images pixel by pixel.
TEST_F(GlyphCallsTest, GlyphsAtTheFontsOwnAdvancesPrintAsTextOutDoes) {
    const std::string_view text = "Hi AVAW";
    device_context by_text = open(glyph_page());
    by_text.start_doc(u"card");
    by_text.start_page();
    by_text.text_out(8, 60, text, sans(8), red);
    by_text.end_page();

    device_context by_glyphs = open(glyph_page());
    by_glyphs.start_doc(u"card");
    by_glyphs.start_page();
    const font_info face = by_glyphs.describe_font(sans(8));
    // The steps have to come from the same request at the same resolution the context draws with;
    // another value than 300 would give other advances and the pages would differ.
    const engine::object_ptr<engine::font_object> font =
        engine::make_font(font_request_for(sans(8), 300));
    ASSERT_NE(font, nullptr);
    std::vector<engine::glyph_step> steps;
    for (const char c : text) {
        const HGLYPH hg = font->glyph_index(char32_t(c));
        // fxD is a 28.4 fixed-point advance, so dividing by 16 gives whole pixels: 352 becomes 22.
        steps.push_back({hg, font->glyph(hg).data->fxD / 16, 0});
    }
    // Drops the lines by_text logged, so the count below covers glyph_out alone. The log is
    // cleared and not reset because both instances are still alive and keep their numbers.
    clear_log();
    const text_face drawn = by_glyphs.glyph_out(8, 60, steps, sans(8), red);
    const log_lines lines = log_of("DrvTextOut");
    ASSERT_EQ(lines.size(), 1u);
    by_glyphs.end_page();
    EXPECT_EQ(drawn.file, face.file);
    // Guards the comparison below, which two blank pages would also pass.
    EXPECT_GT(pixels_other_than(page(by_glyphs), white), 200);
    EXPECT_EQ(differing_pixels(page(by_text), page(by_glyphs)), 0);
}

TEST_F(GlyphCallsTest, GlyphsStandAtTheStepsGiven) {
    device_context dc = open(glyph_page());
    dc.start_doc(u"card");
    dc.start_page();
    const engine::object_ptr<engine::font_object> font =
        engine::make_font(font_request_for(sans(8), 300));
    const HGLYPH bar = font->glyph_index(U'l');
    // Three bars 40 pixels apart, the third one 30 pixels down.
    const engine::glyph_step steps[] = {{bar, 40, 0}, {bar, 40, 30}, {bar, 0, 0}};
    // A step moves the pen after its glyph, so the bars stand at x = 20, 20 + 40 = 60 and 60 + 40
    // = 100, and the second step's 30 takes the third baseline from 60 to 90.
    dc.glyph_out(20, 60, steps, sans(8), red);
    dc.end_page();
    // Looks for ink in a window 12 pixels wide, from row top up to but not including bottom.
    const auto column_has_ink = [&](LONG x, LONG top, LONG bottom) {
        for (LONG y = top; y < bottom; ++y) {
            for (LONG dx = 0; dx < 12; ++dx) {
                if (pixel_of(page(dc), x + dx, y) != white) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(column_has_ink(20, 20, 60));
    EXPECT_TRUE(column_has_ink(60, 20, 60));
    // Fails if the third bar stayed on the first baseline, where it would have ink in these rows
    // like the other two.
    EXPECT_FALSE(column_has_ink(100, 20, 60));
    EXPECT_TRUE(column_has_ink(100, 50, 90));
}

TEST_F(GlyphCallsTest, TurnedTextRunsDownThePageAndRefusesBars) {
    device_context dc = open(glyph_page());
    dc.start_doc(u"card");
    dc.start_page();
    font_spec down = sans(8);
    // Escapement counts tenths of a degree, counterclockwise when positive.
    down.escapement = -900;
    const text_face face = dc.text_out(200, 20, "HHHHHHH", down, red);
    dc.end_page();
    // A quarter turn clockwise: the string's box is tall and narrow, below the origin.
    EXPECT_GT(face.background.bottom - face.background.top,
              3 * (face.background.right - face.background.left));
    EXPECT_GE(face.background.top, 20);
    EXPECT_GT(pixels_other_than(page(dc), white), 200);
    dc.start_page();
    down.underline = true;
    EXPECT_THROW(dc.text_out(200, 20, "H", down, red), gdi_error);
    down.underline = false;
    // A full turn is refused, not reduced to 0. Underline is switched off first so that the angle
    // is the only cause left.
    down.escapement = 3600;
    EXPECT_THROW(dc.text_out(200, 20, "H", down, red), gdi_error);
}

TEST_F(GlyphCallsTest, DescribedFontIsTheOneTextIsDrawnWith) {
    font_spec bold = sans(9);
    bold.bold = true;
    font_spec missing = sans(6);
    missing.family = "No Such Family 739";
    device_context dc = open(glyph_page());
    dc.start_doc(u"card");
    dc.start_page();
    // The unknown family takes the fallback path, where the description must report the same
    // substitute face as the drawing.
    for (const font_spec& font : {sans(6), bold, missing}) {
        const font_info info = dc.describe_font(font);
        const text_extent extent = measure_text("x", font, 300);
        const text_face face = dc.text_out(10, 50, "x", font, red);
        EXPECT_EQ(info.file, face.file) << font.family;
        EXPECT_EQ(info.family, face.family);
        EXPECT_EQ(info.style, face.style);
        EXPECT_EQ(info.pixel_size, face.pixel_size);
        EXPECT_EQ(info.fell_back, face.fell_back);
        EXPECT_EQ(info.ascent, extent.ascent);
        EXPECT_EQ(info.descent, extent.descent);
        // The line height may add a gap between lines, so it is only bounded from below.
        EXPECT_GE(info.line_height, info.ascent + info.descent);
        EXPECT_EQ(info.synthetic_advance, 0);
    }
}

TEST_F(GlyphCallsTest, FamilyWithACharacterIsFoundByItsCharset) {
    device_context dc = open(glyph_page());
    dc.start_doc(u"card");
    dc.start_page();
    EXPECT_EQ(dc.family_with(sans(8), U'A'), "DejaVu Sans");
    // The APL symbols are in DejaVu Sans Mono alone of the DejaVu faces; Tibetan in none.
    EXPECT_EQ(dc.family_with(sans(8), 0x2342), "DejaVu Sans Mono");
    // With no family to offer the answer is empty, not the family asked about.
    EXPECT_EQ(dc.family_with(sans(8), 0x0F40), std::nullopt);
}

} // namespace
} // namespace kt739::gdi::test
