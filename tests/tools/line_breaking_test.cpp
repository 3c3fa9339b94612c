// Line breaking at spaces from measured advances: lines as full as the width lets them be,
// spaces at a break dropped, trailing spaces never pushing a line over, and words wider than
// the width broken between clusters.
#include <gtest/gtest.h>

#include "text/line_breaking.h"

namespace kt739::tools {
namespace {

// Every letter advances 10, every space 5.
std::vector<text_cluster> clusters_of(std::string_view text) {
    std::vector<text_cluster> clusters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        clusters.push_back({i, text[i] == ' ' ? 5.0 : 10.0, text[i] == ' '});
    }
    return clusters;
}

struct breaking_case {
    const char* name;
    std::string_view text;
    std::optional<double> width;
    // The lines joined by "|", a word broken in a line marked by "~" after it.
    const char* lines;
    std::vector<double> widths;
};

class LineBreaking : public testing::TestWithParam<breaking_case> {};

TEST_P(LineBreaking, FillsEachLineAsFarAsTheWidthLets) {
    const breaking_case& c = GetParam();
    const std::vector<text_cluster> clusters = clusters_of(c.text);
    const std::vector<line_span> lines = break_lines(clusters, c.width);
    std::string joined;
    std::vector<double> widths;
    for (const line_span& line : lines) {
        joined += (joined.empty() ? "" : "|") +
                  std::string(c.text.substr(line.first, line.last - line.first)) +
                  (line.broken_word ? "~" : "");
        widths.push_back(line.width);
    }
    EXPECT_EQ(joined, c.lines);
    EXPECT_EQ(widths, c.widths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreaking,
    testing::Values(
        breaking_case{"NoWidthIsOneLine", "abc def ghi", std::nullopt, "abc def ghi", {100}},
        breaking_case{"BreaksAtTheLastSpaceThatFits", "abc def ghi", 70, "abc def|ghi", {65, 30}},
        breaking_case{"ExactlyFullStaysOnOneLine", "abc def", 65, "abc def", {65}},
        breaking_case{"OneShortOfFullBreaks", "abc def", 64, "abc|def", {30, 30}},
        breaking_case{"EveryWordItsOwnLine", "ab cd ef", 20, "ab|cd|ef", {20, 20, 20}},
        breaking_case{"SpacesAtABreakBelongToNeitherLine", "ab    cd", 25, "ab|cd", {20, 20}},
        breaking_case{"TrailingSpacesNeverOverflow", "ab     ", 20, "ab", {20}},
        breaking_case{"LeadingSpacesOfTheParagraphStay", "  ab", 100, "  ab", {30}},
        breaking_case{"LongWordBreaksBetweenClusters",
                      "abcdefghij",
                      35,
                      "abc~|def~|ghi~|j",
                      {30, 30, 30, 10}},
        breaking_case{"LongWordAfterAShortOne", "ab abcdefg", 40, "ab|abcd~|efg", {20, 40, 30}},
        breaking_case{"NarrowerThanOneLetterStillTakesOne", "abc", 3, "a~|b~|c", {10, 10, 10}},
        breaking_case{"EmptyParagraphIsOneEmptyLine", "", 50, "", {0}}),
    [](const testing::TestParamInfo<breaking_case>& info) { return info.param.name; });

} // namespace
} // namespace kt739::tools
