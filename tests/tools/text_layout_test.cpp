// Text laid out through the front's fonts and HarfBuzz: kerning, lines at "\n", wrapping at
// measured widths, characters from the face that has them, and shrinking to a box.
#include <gtest/gtest.h>

#include <stdexcept>

#include "elements/card_canvas.h"
#include "elements/text_element.h"
#include "text/text_layout.h"
#include "tools_test_support.h"

namespace kt739::tools::test {
namespace {

// A text element draws no images.
class no_images final : public image_source {
  public:
    // Throwing makes a text layout that reaches for an image fail its test with the path named,
    // where a null result could go unnoticed.
    std::shared_ptr<const decoded_image> load(const std::filesystem::path& path) override {
        throw std::logic_error("a text asked for the image " + path.string());
    }
};

class TextLayoutTest : public testing::Test {
  protected:
    // Without `wrap` the text breaks only at its line breaks. Passing `kerning` as false gives the
    // plain widths that shaped text is compared with.
    text_block lay_out(std::string_view text, double points, std::optional<double> wrap = {},
                       bool kerning = true) {
        text_setting setting;
        setting.font.points = points;
        setting.wrap_width = wrap;
        setting.kerning = kerning;
        return lay_out_text(dc_, fonts_, text, setting);
    }

    // The element of a one-card layout, laid out as it would be drawn.
    text_block element_block(const std::string& properties, text_element& element) {
        const layout l =
            parse_layout(one_card("{\"type\": \"text\", " + properties + "}"), "test.json", {});
        // The element is copied out because `l` ends with this call, while the caller still needs
        // the element's sizes and box to check the block.
        element = std::get<text_element>(l.cards.at(0).elements.at(0).kind);
        card_canvas canvas{dc_, card_space::of(dc_), images_, warnings_, fonts_, dithered_};
        return element.lay_out(canvas);
    }

    // Members are built in this order and destroyed in reverse: `dc_` takes the driver and the
    // printer's handle and settings, so it has to stay below both.
    printer_setup printer_{settings_options{}};
    gdi::driver_library driver_{driver_path()};
    gdi::device_context dc_{driver_, printer_.handle(), printer_.devmode()};
    text_fonts fonts_;
    no_images images_;
    warnings_once warnings_{{}};
    dithered_cache dithered_;
};

TEST_F(TextLayoutTest, KerningBringsAVCloser) {
    for (const std::string_view text : {"AV", "AVAVAVAV", "To Yvonne"}) {
        const text_block shaped = lay_out(text, 30);
        const text_block unshaped = lay_out(text, 30, {}, false);
        EXPECT_LT(shaped.width, unshaped.width - 2) << text;
    }
}

// "\r\n" has to count as one break, since two would give four lines. Three lines have two advances
// between their baselines, plus the ascent above the first and the descent below the last. The
// block is as wide as its widest line, here "three".
TEST_F(TextLayoutTest, LineBreaksMakeLinesLineSpacingApart) {
    const text_block block = lay_out("one\ntwo\r\nthree", 12);
    ASSERT_EQ(block.lines.size(), 3u);
    EXPECT_EQ(block.lines[0].glyphs.size(), 3u);
    EXPECT_EQ(block.lines[2].glyphs.size(), 5u);
    EXPECT_DOUBLE_EQ(block.line_advance, 1.2 * block.font.pixel_size);
    EXPECT_DOUBLE_EQ(block.height, block.font.ascent + block.font.descent + 2 * block.line_advance);
    EXPECT_DOUBLE_EQ(block.width, lay_out("three", 12).width);
}

struct wrap_case {
    const char* name;
    std::string_view text;
    std::string_view fits; // the wrap width is this text's measured width
    std::vector<std::string_view> lines;
};

class Wrapping : public TextLayoutTest, public testing::WithParamInterface<wrap_case> {};

// All measuring is done at 14 points, so the widths compare directly. A space left at the end of a
// broken line would make it wider than the same words laid out alone.
TEST_P(Wrapping, BreaksAtTheMeasuredWidths) {
    const wrap_case& c = GetParam();
    const double width = lay_out(c.fits, 14).width;
    const text_block block = lay_out(c.text, 14, width);
    ASSERT_EQ(block.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        SCOPED_TRACE(c.lines[i]);
        EXPECT_NEAR(block.lines[i].width, lay_out(c.lines[i], 14).width, 1e-9);
        // In some cases a line is exactly as wide as the limit, so an exact fit must not wrap; the
        // small allowance covers rounding in the sums.
        EXPECT_LE(block.lines[i].width, width + 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrapping,
    testing::Values(
        wrap_case{"TwoWordsFit", "Anna Maria Schmidt", "Anna Maria", {"Anna Maria", "Schmidt"}},
        wrap_case{"OneWordALine", "Anna Maria Schmidt", "Schmidt", {"Anna", "Maria", "Schmidt"}},
        wrap_case{"AllFit", "Anna Maria", "Anna Maria", {"Anna Maria"}},
        wrap_case{"LongWordBreaks", "Oberhausen", "Oberh", {"Oberh", "ausen"}}),
    [](const testing::TestParamInfo<wrap_case>& info) { return info.param.name; });

// Each glyph's `face` is an index into `block.faces`, where 0 is the font asked for and fallback
// faces follow. Glyph 0 is a font's missing glyph, so a nonzero one shows that the second face
// really has the character.
TEST_F(TextLayoutTest, MissingCharacterComesFromAFaceThatHasIt) {
    const text_block block = lay_out("x\u2342y", 12);
    ASSERT_EQ(block.faces.size(), 2u);
    EXPECT_EQ(block.faces[1].family, "DejaVu Sans Mono");
    ASSERT_EQ(block.lines.at(0).glyphs.size(), 3u);
    EXPECT_EQ(block.lines[0].glyphs[0].face, 0u);
    EXPECT_EQ(block.lines[0].glyphs[1].face, 1u);
    EXPECT_EQ(block.lines[0].glyphs[2].face, 0u);
    EXPECT_NE(block.lines[0].glyphs[1].glyph, 0u);
    EXPECT_TRUE(block.missing.empty());
}

// Missing characters are listed in order of first appearance, and U+0F40 appears twice in the text
// but once in the list. No face is added for them.
TEST_F(TextLayoutTest, CharacterNoFaceHasIsListedOnce) {
    const text_block block = lay_out("\u0F40 and \u0F40 \u0F41", 12);
    EXPECT_EQ(block.missing, (std::vector<char32_t>{0x0F40, 0x0F41}));
    EXPECT_EQ(block.faces.size(), 1u);
}

// Both flags false means a size that is neither the full nor the smallest one.
struct shrink_case {
    const char* name;
    std::string extra; // properties besides the text, font and width
    bool at_full_size;
    bool at_smallest;
};

class Shrinking : public TextLayoutTest, public testing::WithParamInterface<shrink_case> {};

TEST_P(Shrinking, TakesTheLargestSizeThatFits) {
    const shrink_case& c = GetParam();
    text_element element;
    const text_block block =
        element_block("\"text\": \"Maximiliane Oberhausen-Wittgenstein\", \"size\": 20, "
                      "\"fit\": \"shrink\", " +
                          c.extra,
                      element);
    const card_space space = card_space::of(dc_);
    // Sizes are compared in whole pixels: 20 points at 305 dots per inch are 84.7 dots, so the
    // full size is 85.
    const LONG full = LONG(std::lround(element.size.dots(space.dpi_y)));
    const LONG smallest = LONG(std::lround(element.min_size.dots(space.dpi_y)));
    EXPECT_EQ(block.font.pixel_size == full, c.at_full_size) << block.font.pixel_size;
    EXPECT_EQ(block.font.pixel_size == smallest, c.at_smallest) << block.font.pixel_size;
    // Text overflows only when shrinking has stopped at the smallest size and it still does not
    // fit.
    EXPECT_EQ(element.overflows(block, space), c.at_smallest && !c.at_full_size);
    // At full size there is nothing larger to try, and at the smallest even that size may be too
    // large, so only sizes in between can be tested this way.
    if (!c.at_full_size && !c.at_smallest) {
        // One pixel larger no longer fits.
        text_setting setting;
        // Only the weight is carried over from the element; a case that sets another property
        // affecting the layout needs it copied here too.
        setting.font.bold = element.bold;
        // This undoes the conversion from points to dots: from 40 pixels, 41 * 72 / 305 gives 9.68
        // points, which is 41 pixels again.
        setting.font.points = (block.font.pixel_size + 1) * 72.0 / space.dpi_y;
        // Only a box with a height wraps its text; with a width alone the text is not wrapped and
        // the width is the limit. Every case must give a width, as it is read unchecked.
        if (element.height) {
            setting.wrap_width = space.fx(*element.width);
        }
        const text_block larger = lay_out_text(dc_, fonts_, element.text, setting);
        // Wrapped text fails to fit by being too tall or by having to break inside a word; its
        // width says little, since wrapping holds it to the limit.
        EXPECT_TRUE(element.height ? larger.height > space.fy(*element.height) || larger.broken_word
                                   : larger.width > space.fx(*element.width));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shrinking,
    testing::Values(shrink_case{"WideEnough", "\"width\": \"2500dot\"", true, false},
                    shrink_case{"ToTheWidth", "\"width\": \"400dot\"", false, false},
                    shrink_case{"BoldToTheWidth", "\"width\": \"500dot\", \"bold\": true", false,
                                false},
                    shrink_case{"WrappedToTheHeight",
                                "\"width\": \"400dot\", \"height\": \"150dot\"", false, false},
                    shrink_case{"NoSmallerThanTheLeast", "\"width\": \"30dot\"", false, true}),
    [](const testing::TestParamInfo<shrink_case>& info) { return info.param.name; });

} // namespace
} // namespace kt739::tools::test
