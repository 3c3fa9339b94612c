// What prints other than designed is said on standard error, and the card still prints: an
// element off the card, a page that cuts the card, a text wider than its box. Options that
// cannot be used are refused.
#include <gtest/gtest.h>

#include "program_runner.h"

namespace kt739::tools::test {
namespace {

// One run of the print command and what it must say. The layout is the whole text of card.json,
// and the options follow the arguments that every case shares. The warning is the text after
// "kt739: warning: " and without its line end, since the test adds both; the name becomes part of
// the test's name.
struct warning_case {
    const char* name;
    std::string layout;
    std::vector<std::string> options;
    const char* warning; // the whole warning line; empty for none
};

// GoogleTest builds a new fixture object for each case, so each has a scratch_folder object of its
// own and the check that out.prn exists does not share one with another case.
class Warning : public testing::TestWithParam<warning_case> {
  protected:
    scratch_folder folder_;
};

// Runs print on the case's layout and compares standard error with the one warning expected.
// Status 0 and an output file are required in every case, because a warning must not stop the
// card.
TEST_P(Warning, IsSaidAndTheCardPrints) {
    write_text(folder_ / "card.json", GetParam().layout);
    std::vector<std::string> arguments = {"print", "card.json", "-o", "out.prn"};
    // The case's options come last, after the subcommand, so they are read as options of print.
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const run_result result = run(folder_, arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(folder_ / "out.prn"));
    // Held as a string so that empty can mean that no warning may appear anywhere in the error
    // output.
    const std::string expected = GetParam().warning;
    if (expected.empty()) {
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    } else {
        // rfind with position 0 can match only at the start, so this asks that the output begin
        // with the whole line. The line end in the expected text also catches a message that goes
        // on past it.
        EXPECT_EQ(result.err.rfind("kt739: warning: " + expected + "\n", 0), 0u) << result.err;
        // Once, however often its element comes up.
        EXPECT_EQ(result.err.find("warning", 10), std::string::npos) << result.err;
    }
}

// The box is the rectangle's remaining JSON members without braces, which lets a case give its
// lengths in dots or in millimetres.
std::string rect(const std::string& box) {
    return "{\"type\": \"rect\", " + box + "}";
}

const std::string element_1 = "card.json: card 1, element 1 ";

// The distances follow from a card of 648 x 1027 dots, about 12 to the millimetre. In PartlyOff
// the right edge is at 600 + 72 = 672, 24 dots or 2.0 mm over, and the bottom at 1000 + 40 = 1040,
// 13 dots or 1.1 mm over. WhollyOff starts at 700, past 648. Bare numbers are millimetres, so -3
// is 3.0 mm beyond the left edge. With custom paper the page lies across the card, and the part
// common to both is 54 x 54 mm. Case names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Warning,
    testing::Values(
        warning_case{"OnTheCard", one_card(rect(dot_rect(0, 0, 648, 1027))), {}, ""},
        // 54 x 85.6 mm rounds to the dot past the card's 648 x 1027.
        warning_case{"TheWholeCardInMillimetres",
                     one_card(rect("\"x\": 0, \"y\": 0, \"width\": 54, \"height\": 85.6") + ", " +
                              "{\"type\": \"ellipse\", \"x\": 0, \"y\": 0, \"width\": 54, "
                              "\"height\": 85.6, \"stroke\": \"black\", \"stroke_width\": 1}"),
                     {},
                     ""},
        warning_case{"PartlyOff",
                     one_card(rect(dot_rect(600, 1000, 72, 40))),
                     {},
                     "card.json: card 1, element 1 (rect): lies partly off the card, which cuts "
                     "it: 2.0 mm beyond the right edge and 1.1 mm beyond the bottom edge"},
        warning_case{"LeftAndTop",
                     one_card("{\"type\": \"line\", \"x1\": -3, \"y1\": -1, \"x2\": 10, "
                              "\"y2\": 10}"),
                     {},
                     "card.json: card 1, element 1 (line): lies partly off the card, which cuts "
                     "it: 3.0 mm beyond the left edge and 1.0 mm beyond the top edge"},
        warning_case{"WhollyOff",
                     one_card(rect(dot_rect(700, 10, 20, 20))),
                     {},
                     "card.json: card 1, element 1 (rect): lies wholly off the card, so none of "
                     "it prints"},
        warning_case{"OffEveryCardOnce",
                     "{\"cards\": [{\"copies\": 2, \"elements\": [" +
                         rect(dot_rect(700, 10, 20, 20)) + "]}]}",
                     {},
                     "card.json: card 1, element 1 (rect): lies wholly off the card, so none of "
                     "it prints"},
        // Shrunk no further than its smallest size, it is still too wide.
        warning_case{"TextTooWide",
                     one_card("{\"type\": \"text\", \"text\": \"Alexandra Fetherston\", "
                              "\"x\": 2, \"y\": 10, \"width\": 20, \"fit\": \"shrink\", "
                              "\"min_size\": 8, \"size\": 10}"),
                     {},
                     "card.json: card 1, element 1 (text): the text overflows its box: it is 30.4 "
                     "mm wide, wider than its width of 20.0 mm"},
        // Wrapped to its width, its lines are taller than its height.
        warning_case{"TextTooTall",
                     one_card("{\"type\": \"text\", \"text\": \"A long title wrapped to "
                              "three lines\", \"x\": 2, \"y\": 30, \"width\": 25, "
                              "\"height\": 5, \"size\": 8}"),
                     {},
                     "card.json: card 1, element 1 (text): the text overflows its box: it is 10.2 "
                     "mm high, taller than its height of 5.0 mm"},
        warning_case{"TextThatFits",
                     one_card("{\"type\": \"text\", \"text\": \"Sam\", \"x\": 2, \"y\": 10, "
                              "\"width\": 20, \"align\": \"center\"}"),
                     {},
                     ""},
        warning_case{"CustomPaperCutsPortrait",
                     one_card(rect(dot_rect(10, 10, 20, 20))),
                     {"--paper", "custom"},
                     "the printer's page is 85.6 x 54 mm, so the portrait card (54 x 85.6 mm) is "
                     "cut to 54 x 54 mm from its top-left corner and the rest does not print "
                     "(the paper size: --paper card holds the whole card)"},
        warning_case{"CustomPaperCutsLandscape",
                     "{\"orientation\": \"landscape\", \"cards\": [{\"elements\": [" +
                         rect(dot_rect(10, 10, 20, 20)) + "]}]}",
                     {"--paper", "custom"},
                     "the printer's page is 54 x 85.6 mm, so the landscape card (85.6 x 54 mm) "
                     "is cut to 54 x 54 mm from its top-left corner and the rest does not "
                     "print (the paper size: --paper card holds the whole card)"}),
    [](const testing::TestParamInfo<warning_case>& info) { return info.param.name; });

// The arguments are the whole command line, subcommand included, because one case runs calibrate
// and the others print. The message is only a part of what standard error must hold.
struct option_case {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

class BadOffsetOption : public testing::TestWithParam<option_case> {};

// The layout is one that could print, so a refusal comes from the options and not from the card.
TEST_P(BadOffsetOption, IsAUsageError) {
    scratch_folder folder;
    write_text(folder / "card.json", one_card(rect(dot_rect(10, 10, 20, 20))));
    const run_result result = run(folder, GetParam().arguments);
    // Status 1 is exit_status::usage; a file or value that cannot be used would give 2 instead.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    // The refusal has to come before any output is made. Each case names out.prn as its output, so
    // looking for that one file is enough.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.prn"));
}

// The cases cover a length past the limit (11 mm against 10), a value that is no length, an offset
// set both by its option and by --set, --no-offsets without --preview, and one path given for both
// the preview and the printer's bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOffsetOption,
    testing::Values(option_case{"TooFar",
                                {"print", "card.json", "-o", "out.prn", "--offset-x", "11mm"},
                                "--offset-x 11mm: expected a length of at most 10 mm either way"},
                    option_case{"NotALength",
                                {"calibrate", "-o", "out.prn", "--offset-y", "left"},
                                "--offset-y left: expected a length"},
                    option_case{
                        "WithTheField",
                        {"print", "card.json", "-o", "out.prn", "--offset-y", "1mm", "--set",
                         "OffsetSecond=3"},
                        "--set OffsetSecond=3: --offset-x and --offset-y set the offsets already"},
                    option_case{"NoOffsetsWithoutPreview",
                                {"print", "card.json", "-o", "out.prn", "--no-offsets"},
                                "--no-offsets requires --preview"},
                    option_case{"PreviewOverTheStream",
                                {"print", "card.json", "-o", "out.prn", "--preview", "out.prn"},
                                "--preview out.prn: the printer's bytes go there"}),
    [](const testing::TestParamInfo<option_case>& info) { return info.param.name; });

} // namespace
} // namespace kt739::tools::test
