// Lengths and colours as layouts write them.
#include <gtest/gtest.h>

#include "layout/css_colours.h"
#include "layout/units.h"

namespace kt739::tools {
namespace {

struct length_case {
    const char* text;
    std::optional<length> expected;
};

class LengthText : public testing::TestWithParam<length_case> {};

// Two empty optionals compare equal, so the same check covers the texts that must be refused.
TEST_P(LengthText, ParsesOrRefuses) {
    EXPECT_EQ(parse_length(GetParam().text), GetParam().expected);
}

// The unit must follow the number directly and end the text: "2inch" and "3.5mmm" begin with a
// valid unit but are refused, as is a trailing space. Zero and negative lengths parse.
INSTANTIATE_TEST_SUITE_P(
    Cases, LengthText,
    testing::Values(length_case{"3.5mm", length{3.5, length_unit::mm}},
                    length_case{"120dot", length{120, length_unit::dot}},
                    length_case{"10pt", length{10, length_unit::pt}},
                    length_case{"-2mm", length{-2, length_unit::mm}},
                    length_case{"0dot", length{0, length_unit::dot}},
                    length_case{"0.5in", length{0.5, length_unit::in}},
                    length_case{"-1in", length{-1, length_unit::in}},
                    length_case{"in", std::nullopt}, length_case{"2inch", std::nullopt},
                    length_case{"1in ", std::nullopt}, length_case{"mm", std::nullopt},
                    length_case{"3.5", std::nullopt}, length_case{"3.5 mm", std::nullopt},
                    length_case{"3.5cm", std::nullopt}, length_case{"3.5mmm", std::nullopt},
                    length_case{"x3mm", std::nullopt}, length_case{"", std::nullopt}));

// Dots come back unrounded, as 152.5 shows, so rounding is left to the caller. Millimetres go
// through 25.4 to the inch and points through 72, while dots ignore the resolution. For the card,
// 54 / 25.4 * 305 is 648.43.
TEST(Length, ConvertsToDotsAtTheDeviceResolution) {
    EXPECT_DOUBLE_EQ((length{25.4, length_unit::mm}.dots(305)), 305);
    EXPECT_DOUBLE_EQ((length{72, length_unit::pt}.dots(305)), 305);
    EXPECT_DOUBLE_EQ((length{120, length_unit::dot}.dots(305)), 120);
    EXPECT_DOUBLE_EQ((length{0.5, length_unit::in}.dots(305)), 152.5);
    EXPECT_DOUBLE_EQ(in_millimetres(length{2, length_unit::in}), 50.8);
    EXPECT_EQ(length_text(length{2, length_unit::in}), "2in");
    // The card's short side.
    EXPECT_NEAR((length{54, length_unit::mm}.dots(305)), 648.4, 0.05);
}

// Colours hold red in the lowest byte, the reverse of the written order: "#FF0000" is 0x0000FF.
struct colour_case {
    const char* text;
    std::optional<rgb> expected;
};

class ColourText : public testing::TestWithParam<colour_case> {};

TEST_P(ColourText, ParsesOrRefuses) {
    EXPECT_EQ(parse_colour(GetParam().text), GetParam().expected);
}

// Only three or six hex digits after "#" are accepted, in either case. Without the "#" the text is
// looked up as a name, so "000000" is refused. Spaces are not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourText,
    testing::Values(
        colour_case{"#000000", 0x000000}, colour_case{"#ffffff", 0xFFFFFF},
        colour_case{"#FF0000", 0x0000FF}, colour_case{"#00ff00", 0x00FF00},
        colour_case{"#0000ff", 0xFF0000}, colour_case{"#1f3F8f", 0x8F3F1F},
        // Three digits: each doubled.
        colour_case{"#fff", 0xFFFFFF}, colour_case{"#000", 0x000000},
        colour_case{"#f80", make_rgb(0xFF, 0x88, 0x00)},
        colour_case{"#1Ab", make_rgb(0x11, 0xAA, 0xBB)},
        // CSS names, ignoring case; the four that differ from X11's.
        colour_case{"red", make_rgb(0xFF, 0, 0)}, colour_case{"Navy", make_rgb(0, 0, 0x80)},
        colour_case{"gray", make_rgb(0x80, 0x80, 0x80)},
        colour_case{"grey", make_rgb(0x80, 0x80, 0x80)}, colour_case{"green", make_rgb(0, 0x80, 0)},
        colour_case{"maroon", make_rgb(0x80, 0, 0)}, colour_case{"purple", make_rgb(0x80, 0, 0x80)},
        colour_case{"rebeccapurple", make_rgb(0x66, 0x33, 0x99)},
        colour_case{"DarkSlateGray", make_rgb(0x2F, 0x4F, 0x4F)},
        colour_case{"aliceblue", make_rgb(0xF0, 0xF8, 0xFF)},
        colour_case{"yellowgreen", make_rgb(0x9A, 0xCD, 0x32)}, colour_case{"000000", std::nullopt},
        colour_case{"#ff", std::nullopt}, colour_case{"#ffff", std::nullopt},
        colour_case{"#fffffff", std::nullopt}, colour_case{"#ggg", std::nullopt},
        colour_case{"#ggggggg", std::nullopt}, colour_case{"#12345g", std::nullopt},
        colour_case{"#", std::nullopt}, colour_case{"", std::nullopt},
        colour_case{"transparent", std::nullopt}, colour_case{"red ", std::nullopt},
        colour_case{"bleu", std::nullopt}));

// The count includes both spellings of the grays, such as "gray" and "grey", and "rebeccapurple".
// It catches a dropped entry that no case above names.
TEST(Colour, TheCssTableHasEveryName) {
    EXPECT_EQ(css_colour_count(), 148u);
}

// The fixed text pins the byte order, which a round trip alone would miss if both functions
// swapped red and blue. 0x123456 has red 0x56, green 0x34 and blue 0x12, so it passes through
// "#563412".
TEST(Colour, TextRoundTrips) {
    EXPECT_EQ(colour_text(make_rgb(0x1f, 0x3f, 0x8f)), "#1f3f8f");
    EXPECT_EQ(parse_colour(colour_text(0x123456)), 0x123456u);
}

} // namespace
} // namespace kt739::tools
