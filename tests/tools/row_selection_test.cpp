// --rows: the rows each form picks, counted from 1 below the header, and the forms refused.
#include <gtest/gtest.h>

#include "base/command_error.h"
#include "merge/row_selection.h"

namespace kt739::tools {
namespace {

struct pick_case {
    const char* name;
    // Nothing and an empty text are different: without the option all rows are picked, while an
    // empty one is refused, as the Empty case below shows.
    std::optional<std::string> ranges; // nothing: no --rows
    std::vector<std::size_t> rows;     // of 7
};

class RowsPicked : public testing::TestWithParam<pick_case> {};

TEST_P(RowsPicked, InTheOrderGiven) {
    // The limit of 100 rows is far above the longest list here, so it plays no part in these
    // cases.
    EXPECT_EQ(pick_rows(GetParam().ranges, 7, "people.csv", 100), GetParam().rows);
}

// The rows come back as they were asked for, neither sorted nor made unique: `7,1,3-4` gives 7, 1,
// 3, 4 and `2,2` gives row 2 twice.
INSTANTIATE_TEST_SUITE_P(Cases, RowsPicked,
                         testing::Values(pick_case{"All", std::nullopt, {1, 2, 3, 4, 5, 6, 7}},
                                         pick_case{"Range", "2-4", {2, 3, 4}},
                                         pick_case{"One", "5", {5}},
                                         pick_case{"ToTheLast", "6-", {6, 7}},
                                         pick_case{"WholeRange", "1-7", {1, 2, 3, 4, 5, 6, 7}},
                                         pick_case{"List", "7,1,3-4", {7, 1, 3, 4}},
                                         pick_case{"TwiceIsTwice", "2,2", {2, 2}},
                                         pick_case{"RangeOfOne", "3-3", {3}}),
                         [](const auto& info) { return info.param.name; });

struct refusal_case {
    const char* name;
    const char* ranges;
    exit_status status;
    // The part after the `--rows "...": ` that the test puts in front.
    const char* message;
};

class RowsRefused : public testing::TestWithParam<refusal_case> {};

TEST_P(RowsRefused, SayingWhy) {
    try {
        // The limit is 10 rows, above the 7 there are, so it can be passed only by asking for rows
        // more than once.
        pick_rows(GetParam().ranges, 7, "people.csv", 10);
        // Reached when nothing was thrown; without it a wrongly accepted text would pass the test
        // unnoticed.
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), GetParam().status);
        EXPECT_EQ(error.message(),
                  std::string("--rows \"") + GetParam().ranges + "\": " + GetParam().message);
    }
}

constexpr const char* form =
    "expected rows as 2-10, 5, 3- (to the last row) or a list of them, 1,4-6";

// A text that is wrong whatever the data gives `usage`; one that fails on the 7 rows or on the
// limit gives `bad_input`. `2-0` both holds a zero and runs backwards, and the zero is what is
// reported. The 23-digit number fits no 64-bit integer, yet counts as a row beyond the data, not
// as a badly formed one. `1-7,1-7` asks for 14 rows, so repeats count towards the limit of 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowsRefused,
    testing::Values(
        refusal_case{"Empty", "", exit_status::usage, form},
        refusal_case{"Word", "all", exit_status::usage, form},
        refusal_case{"OpenStart", "-3", exit_status::usage, form},
        refusal_case{"TwoDashes", "1-2-3", exit_status::usage, form},
        refusal_case{"Spaces", "1 - 3", exit_status::usage, form},
        refusal_case{"EmptyItem", "1,,3", exit_status::usage, form},
        refusal_case{"TrailingComma", "1,", exit_status::usage, form},
        refusal_case{"Sign", "+2", exit_status::usage, form},
        refusal_case{"Zero", "0-3", exit_status::usage,
                     "rows count from 1, the first row below the header"},
        refusal_case{"ZeroEnd", "1,2-0", exit_status::usage,
                     "rows count from 1, the first row below the header"},
        refusal_case{"Backwards", "5-2", exit_status::usage, "the range 5-2 ends before it starts"},
        refusal_case{"BeyondTheData", "2-10", exit_status::bad_input, "people.csv has 7 data rows"},
        refusal_case{"StartBeyondTheData", "8-", exit_status::bad_input,
                     "people.csv has 7 data rows"},
        refusal_case{"HugeNumber", "99999999999999999999999", exit_status::bad_input,
                     "people.csv has 7 data rows"},
        refusal_case{"MoreThanAJob", "1-7,1-7", exit_status::bad_input,
                     "more than 10 rows to print in one job; print them as several with --rows"}),
    [](const auto& info) { return info.param.name; });

// Without `--rows` there is no option to quote, so the message starts with the name of the data.
// One row over the limit, 11 against 10, is enough for the refusal.
TEST(Rows, AllOfTooManyAreRefusedNamingTheData) {
    try {
        pick_rows(std::nullopt, 11, "people.csv", 10);
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.message(), "people.csv: more than 10 rows to print in one job; print "
                                   "them as several with --rows");
    }
}

} // namespace
} // namespace kt739::tools
