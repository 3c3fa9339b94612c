// Text elements printed through the program and read back from the printer's stream: lines,
// wrapping, shrinking and turning where the dots fall, kerning the shaped text narrower than
// the front's own placement, characters from another face, and warnings for characters no
// face has.
#include <gtest/gtest.h>

#include "gdi/device_context.h"
#include "tools_test_support.h"

namespace kt739::tools::test {
namespace {

printer::dot_image print_card(const std::string& elements) {
    return page_view(print_layout(one_card(elements), {}), printer::orientation::portrait);
}

// The printed dots' bounding box: left, top, right, bottom (exclusive).
std::array<long, 4> ink_box(const printer::dot_image& page) {
    std::array<long, 4> box{long(page.width), long(page.height), -1, -1};
    for (long y = 0; y < long(page.height); ++y) {
        for (long x = 0; x < long(page.width); ++x) {
            if (page.at(std::size_t(x), std::size_t(y))) {
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                       std::max(box[3], y + 1)};
            }
        }
    }
    return box;
}

std::string text_at(const std::string& text, long x, long y, const std::string& extra = {}) {
    return "{\"type\": \"text\", \"text\": \"" + text + "\", \"x\": \"" + std::to_string(x) +
           "dot\", \"y\": \"" + std::to_string(y) + "dot\", \"size\": 20" +
           (extra.empty() ? "" : ", " + extra) + "}";
}

TEST(TextCard, NewLinesStandLineSpacingApart) {
    // 20 points is an em of 85 dots, so lines 1.5 em apart have their baselines 127.5 apart
    // and a gap below the first line's descent before the second line's capitals.
    const auto page = print_card(text_at("HHHH\\nHHHH", 100, 100, "\"line_spacing\": 1.5"));
    const std::array<long, 4> box = ink_box(page);
    EXPECT_GE(box[1], 100);
    const long first_bottom = box[1] + 62; // the capitals are about 62 dots tall
    EXPECT_GT(dots_in(page, 0, box[1], 648, first_bottom), 1000u);
    EXPECT_EQ(dots_in(page, 0, first_bottom + 3, 648, box[1] + 125), 0u);
    EXPECT_GT(dots_in(page, 0, box[1] + 127, 648, box[1] + 127 + 60), 1000u);
    EXPECT_NEAR(double(box[3] - box[1]), 127.5 + 62, 3);
}

TEST(TextCard, WrappedTextStaysInsideItsWidth) {
    const auto page =
        print_card(text_at("Anna Maria Schmidt from Oberhausen", 50, 100, "\"width\": \"300dot\""));
    const std::array<long, 4> box = ink_box(page);
    EXPECT_GE(box[0], 50);
    EXPECT_LE(box[2], 350);
    // Several lines of 1.2 ems, 102 dots apart.
    EXPECT_GT(box[3] - box[1], 3 * 102);
}

TEST(TextCard, ShrunkNameFitsItsWidth) {
    const std::string name = "Maximiliane Oberhausen-Wittgenstein";
    const auto whole = print_card(text_at(name, 20, 100));
    const auto shrunk =
        print_card(text_at(name, 20, 100, "\"width\": \"400dot\", \"fit\": \"shrink\""));
    EXPECT_GT(ink_box(whole)[2], 420);
    const std::array<long, 4> box = ink_box(shrunk);
    EXPECT_GE(box[0], 20);
    EXPECT_LE(box[2], 420);
    EXPECT_GT(box[2], 20 + 400 * 0.93); // as large as fits, to a whole dot of type size
    EXPECT_LT(box[3] - box[1], ink_box(whole)[3] - ink_box(whole)[1]);
}

struct turn_case {
    const char* name;
    double degrees;
    // The ink's box relative to the anchor (300, 400) on a card 648 wide, 1027 tall.
    long left, top, right, bottom;
};

class TurnedTextCard : public testing::TestWithParam<turn_case> {};

TEST_P(TurnedTextCard, InkLiesWhereTheTurnTakesIt) {
    const turn_case& c = GetParam();
    const auto page =
        print_card(text_at("HHHHH", 300, 400, "\"rotate\": " + std::to_string(c.degrees)));
    const std::array<long, 4> box = ink_box(page);
    // Five capitals of 85-dot type are about 300 dots long and 62 tall, below the line's
    // top by the ascent less the capital height (about 17 dots).
    EXPECT_NEAR(double(box[0] - 300), double(c.left), 12) << box[0];
    EXPECT_NEAR(double(box[1] - 400), double(c.top), 12) << box[1];
    EXPECT_NEAR(double(box[2] - 300), double(c.right), 12) << box[2];
    EXPECT_NEAR(double(box[3] - 400), double(c.bottom), 12) << box[3];
}

INSTANTIATE_TEST_SUITE_P(
    Angles, TurnedTextCard,
    testing::Values(turn_case{"Upright", 0, 6, 17, 304, 79},
                    turn_case{"QuarterClockwise", 90, -79, 6, -17, 304},
                    turn_case{"HalfTurn", 180, -304, -79, -6, -17},
                    turn_case{"QuarterCounterClockwise", -90, 17, -304, 79, -6},
                    // Turned 30 degrees: the corners of the box above, turned.
                    turn_case{"ThirtyDegrees", 30, -34, 18, 263, 220}),
    [](const testing::TestParamInfo<turn_case>& info) { return info.param.name; });

TEST(TextCard, ShapedTextIsNarrowerThanTheFrontsOwnPlacement) {
    const std::string text = "AVAVAVAV";
    const auto shaped = ink_box(print_card(text_at(text, 20, 100)));
    // The same text drawn as an application without shaping would, one advance apart.
    const printer_setup printer(settings_options{});
    const auto sink = std::make_shared<spooler::memory_sink>();
    spooler::set_sink(printer.handle(), sink);
    {
        const gdi::driver_library driver(driver_path());
        gdi::device_context dc(driver, printer.handle(), printer.devmode());
        dc.start_doc(u"test");
        dc.start_page();
        const gdi::font_spec font{"DejaVu Sans", 20};
        dc.text_out(20, 100 + dc.describe_font(font).ascent, std::string_view(text), font, 0);
        dc.end_page();
        dc.end_doc();
    }
    const auto unshaped = ink_box(page_view(sink->bytes(), printer::orientation::portrait));
    EXPECT_EQ(shaped[0], unshaped[0]);
    EXPECT_LT(shaped[2] - shaped[0], unshaped[2] - unshaped[0] - 30);
}

TEST(TextCard, CharacterTheFontLacksPrintsFromTheFaceThatHasIt) {
    // U+2342 is in DejaVu Sans Mono alone: printed in DejaVu Sans it is that face's glyph,
    // on the same baseline.
    const printer_setup printer(settings_options{});
    const gdi::driver_library driver(driver_path());
    gdi::device_context dc(driver, printer.handle(), printer.devmode());
    const LONG sans = dc.describe_font({"DejaVu Sans", 20}).ascent;
    const LONG mono = dc.describe_font({"DejaVu Sans Mono", 20}).ascent;
    const auto fallen = print_card(text_at("\u2342", 100, 100));
    const auto direct =
        print_card(text_at("\u2342", 100, 100 + sans - mono, "\"font\": \"DejaVu Sans Mono\""));
    EXPECT_GT(all_dots(direct), 500u);
    EXPECT_EQ(fallen.dots, direct.dots);
}

TEST(TextCard, CharacterNoFaceHasIsAWarningNamingItAndTheElement) {
    const layout l = parse_layout("{\"cards\": [{\"elements\": [" + text_at("Ka \u0F40", 10, 10) +
                                      ", " + text_at("\u0F40 again", 10, 200) +
                                      "]}, {\"elements\": [" + text_at("\u0F40", 10, 10) + "]}]}",
                                  "tibetan.json", {});
    const printer_setup printer(settings_options{});
    const auto sink = std::make_shared<spooler::memory_sink>();
    spooler::set_sink(printer.handle(), sink);
    const gdi::driver_library driver(driver_path());
    std::vector<std::string> warnings;
    print_cards(driver, printer, l.cards, u"test", image_loader(), {},
                [&](const std::string& message) { warnings.push_back(message); });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "tibetan.json: card 1, element 1 (text): U+0F40 is in no installed "
                           "font; drawn as the font's missing glyph");
}

} // namespace
} // namespace kt739::tools::test
