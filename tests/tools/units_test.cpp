// Lengths and colours as layouts write them.
#include <gtest/gtest.h>

#include "layout/units.h"

namespace kt739::tools {
namespace {

// An empty expected value means that the text must be refused.
struct length_case {
    const char* text;
    std::optional<length> expected;
};

class LengthText : public testing::TestWithParam<length_case> {};

TEST_P(LengthText, ParsesOrRefuses) {
    EXPECT_EQ(parse_length(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LengthText,
    testing::Values(length_case{"3.5mm", length{3.5, length_unit::mm}},
                    length_case{"120dot", length{120, length_unit::dot}},
                    length_case{"10pt", length{10, length_unit::pt}},
                    length_case{"-2mm", length{-2, length_unit::mm}},
                    length_case{"0dot", length{0, length_unit::dot}},
                    length_case{"mm", std::nullopt}, length_case{"3.5", std::nullopt},
                    length_case{"3.5 mm", std::nullopt}, length_case{"3.5cm", std::nullopt},
                    length_case{"3.5mmm", std::nullopt}, length_case{"x3mm", std::nullopt},
                    length_case{"", std::nullopt}));

// An inch is 25.4 mm or 72 pt, so both give the resolution itself, 305. A length in dots ignores
// the resolution. For 54 mm the result is 54 / 25.4 * 305 = 648.43, which shows that it is not
// rounded to whole dots.
TEST(Length, ConvertsToDotsAtTheDeviceResolution) {
    EXPECT_DOUBLE_EQ((length{25.4, length_unit::mm}.dots(305)), 305);
    EXPECT_DOUBLE_EQ((length{72, length_unit::pt}.dots(305)), 305);
    EXPECT_DOUBLE_EQ((length{120, length_unit::dot}.dots(305)), 120);
    // The card's short side.
    EXPECT_NEAR((length{54, length_unit::mm}.dots(305)), 648.4, 0.05);
}

struct colour_case {
    const char* text;
    std::optional<rgb> expected;
};

class ColourText : public testing::TestWithParam<colour_case> {};

TEST_P(ColourText, ParsesOrRefuses) {
    EXPECT_EQ(parse_colour(GetParam().text), GetParam().expected);
}

// The value holds red in its lowest byte and blue in its highest, the reverse of the written
// order: "#1f3F8f" becomes 0x8F3F1F. Digits may be in either case, but there must be six of them
// after the #.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourText,
    testing::Values(colour_case{"#000000", 0x000000}, colour_case{"#ffffff", 0xFFFFFF},
                    colour_case{"#FF0000", 0x0000FF}, colour_case{"#00ff00", 0x00FF00},
                    colour_case{"#0000ff", 0xFF0000}, colour_case{"#1f3F8f", 0x8F3F1F},
                    colour_case{"000000", std::nullopt}, colour_case{"#fff", std::nullopt},
                    colour_case{"#ggggggg", std::nullopt}, colour_case{"#12345g", std::nullopt},
                    colour_case{"red", std::nullopt}));

TEST(Colour, TextRoundTrips) {
    EXPECT_EQ(colour_text(make_rgb(0x1f, 0x3f, 0x8f)), "#1f3f8f");
    // The text in between is "#563412"; a swap of red and blue in just one of the two functions
    // would not come back to the same number.
    EXPECT_EQ(parse_colour(colour_text(0x123456)), 0x123456u);
}

} // namespace
} // namespace kt739::tools
