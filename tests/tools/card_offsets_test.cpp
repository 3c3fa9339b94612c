// The offsets on the card and the settings' two offset fields, which act in the printer's frame.
#include <gtest/gtest.h>

#include "options/card_offsets.h"

namespace kt739::tools {
namespace {

struct turn_case {
    DWORD orientation; // 1 portrait, 2 landscape
    DWORD color_mode;
    DWORD landscape_rotation;
    DWORD rotation;
    int turn;
};

class PageTurn : public testing::TestWithParam<turn_case> {};

TEST_P(PageTurn, IsTheRotationCodeOrTheDriversOwnTurn) {
    DRVDEVMODE record{};
    record.Private.Orientation = GetParam().orientation;
    record.Private.ColorMode = GetParam().color_mode;
    record.Private.LandscapeRotation = GetParam().landscape_rotation;
    record.Private.Rotation = GetParam().rotation;
    EXPECT_EQ(page_turn(record), GetParam().turn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageTurn,
    testing::Values(
        // Rotation 1 sends ESC R3, 3 sends R1; 0 and anything else R0.
        turn_case{1, 3, 0, 1, 3}, turn_case{1, 3, 0, 3, 1}, turn_case{2, 3, 0, 0, 0},
        turn_case{2, 3, 0, 2, 2}, turn_case{1, 2, 1, 1, 3}, turn_case{2, 3, 1, 7, 0},
        // Portrait pages of the one-bit and eight-bit modes turn as the Rotation says...
        turn_case{1, 0, 1, 1, 3}, turn_case{1, 1, 0, 3, 1},
        // ... landscape ones the driver turns itself, as LandscapeRotation says.
        turn_case{2, 0, 0, 0, 1}, turn_case{2, 1, 0, 2, 1}, turn_case{2, 0, 1, 0, 3},
        turn_case{2, 1, 1, 0, 3}));

struct mapping_case {
    card_shift shift; // right and down, 0.1 mm
    int turn;
    offset_fields fields;
};

class OffsetMapping : public testing::TestWithParam<mapping_case> {};

TEST_P(OffsetMapping, GivesTheFieldsAndBack) {
    const mapping_case& c = GetParam();
    EXPECT_EQ(fields_for(c.shift, c.turn), c.fields);
    EXPECT_EQ(shift_of(c.fields, c.turn), c.shift);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffsetMapping,
    testing::Values(
        // A landscape card in colour: the frame as the card.
        mapping_case{{4, -2}, 0, {4, -2}},
        // A portrait card (ESC R3): the first field moves the image up, the second right.
        mapping_case{{4, -2}, 3, {2, 4}}, mapping_case{{0, 10}, 3, {-10, 0}},
        // Half a turn: both the other way.
        mapping_case{{4, -2}, 2, {-4, 2}},
        // A quarter the other way (ESC R1, or a landscape card turned with LandscapeRotation 0).
        mapping_case{{4, -2}, 1, {-2, -4}}, mapping_case{{-7, 0}, 1, {0, 7}},
        mapping_case{{0, 0}, 3, {0, 0}}));

struct offset_text_case {
    const char* text;
    std::optional<std::int64_t> tenths;
};

class OffsetText : public testing::TestWithParam<offset_text_case> {};

TEST_P(OffsetText, IsALengthWithinTenMillimetres) {
    EXPECT_EQ(parse_card_offset(GetParam().text), GetParam().tenths) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffsetText,
    testing::Values(offset_text_case{"0.4mm", 4}, offset_text_case{"-0.2mm", -2},
                    offset_text_case{"0.3", 3}, offset_text_case{"-1.25", -13},
                    offset_text_case{"10mm", 100}, offset_text_case{"-10", -100},
                    // 12 dots at 305 dpi are 0.999 mm; an inch is 25.4 mm.
                    offset_text_case{"12dot", 10}, offset_text_case{"0.1in", 25},
                    offset_text_case{"0.04mm", 0}, offset_text_case{"10.1mm", std::nullopt},
                    offset_text_case{"1in", std::nullopt}, offset_text_case{"", std::nullopt},
                    offset_text_case{"mm", std::nullopt}, offset_text_case{"0.4 mm", std::nullopt},
                    offset_text_case{"1cm", std::nullopt}, offset_text_case{"nan", std::nullopt},
                    offset_text_case{"inf", std::nullopt}));

} // namespace
} // namespace kt739::tools
