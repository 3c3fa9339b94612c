// The calibration card as the printer reads it: a scale at the middle of each edge with a line
// every quarter millimetre from the edge, rulers along the edges, and what a printer whose image
// sits off the card shows of them.
#include <gtest/gtest.h>

#include "commands/calibration_card.h"
#include "files/file_read.h"
#include "png_reading.h"
#include "program_runner.h"

namespace kt739::tools::test {
namespace {

enum class side { top, bottom, left, right };

// The dot `depth` in from the side at `along` dots along it (from the top or left corner).
std::uint8_t dot_at(const printer::dot_image& page, side s, std::int64_t along,
                    std::int64_t depth) {
    const auto width = std::int64_t(page.width);
    const auto height = std::int64_t(page.height);
    switch (s) {
    case side::top:
        return page.at(std::size_t(along), std::size_t(depth));
    case side::bottom:
        return page.at(std::size_t(along), std::size_t(height - 1 - depth));
    case side::left:
        return page.at(std::size_t(depth), std::size_t(along));
    case side::right:
        break;
    }
    return page.at(std::size_t(width - 1 - depth), std::size_t(along));
}

std::int64_t middle_of(const printer::dot_image& page, side s) {
    return std::int64_t(s == side::top || s == side::bottom ? page.width : page.height) / 2;
}

struct card_case {
    const char* name;
    std::vector<std::string> settings;
    std::size_t width; // of the card as designed
};

class CalibrationCard : public testing::TestWithParam<card_case> {
  protected:
    scratch_folder folder_;
};

TEST_P(CalibrationCard, HasItsScalesAtEveryEdgeAndRulersAlongThem) {
    std::vector<std::string> arguments = {"calibrate", "-o", "cal.prn", "--preview", "cal.png"};
    arguments.insert(arguments.end(), GetParam().settings.begin(), GetParam().settings.end());
    const run_result result = run(folder_, arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    // Nothing of it lies off the card or overflows.
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("The calibration card is printed: cal.prn"), std::string::npos);
    // The stream decoded, upright however the driver turned it.
    const printer::dot_image page = read_png_dots(folder_ / "cal.png");
    ASSERT_EQ(page.width, GetParam().width);
    for (const side s : {side::top, side::bottom, side::left, side::right}) {
        SCOPED_TRACE(int(s));
        const std::int64_t middle = middle_of(page, s);
        for (int k = 0; k < scale_lines; ++k) {
            const std::int64_t depth = scale_line_dots(k);
            EXPECT_EQ(dot_at(page, s, middle, depth), 1) << "line " << k;
            if (k + 1 < scale_lines) {
                for (std::int64_t between = depth + 1; between < scale_line_dots(k + 1);
                     ++between) {
                    EXPECT_EQ(dot_at(page, s, middle, between), 0) << "after line " << k;
                }
            }
        }
        // Ticks from the edge every millimetre, 2.5 mm long at 10 mm, 1 mm between.
        for (std::int64_t depth = 0; depth < card_dots(2.5); ++depth) {
            EXPECT_EQ(dot_at(page, s, card_dots(10), depth), 1) << depth;
        }
        for (std::int64_t depth = 0; depth < card_dots(1); ++depth) {
            EXPECT_EQ(dot_at(page, s, card_dots(11), depth), 1) << depth;
            EXPECT_EQ(dot_at(page, s, card_dots(11) + 1, depth), 0) << depth;
        }
        EXPECT_EQ(dot_at(page, s, card_dots(11), card_dots(1) + 1), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationCard,
    testing::Values(card_case{"Portrait", {}, 648}, card_case{"PortraitOneBit", {"--mono"}, 648},
                    card_case{"Landscape", {"--orientation", "landscape"}, 1027},
                    card_case{"LandscapeOneBit", {"--orientation", "landscape", "--mono"}, 1027},
                    card_case{
                        "LandscapeOtherTurn",
                        {"--orientation", "landscape", "--mono", "--set", "LandscapeRotation=1"},
                        1027}),
    [](const testing::TestParamInfo<card_case>& info) { return info.param.name; });

// A printer whose image sits half a millimetre left is set --offset-x 0.5mm: the card then
// shows the left scale half a millimetre in and the right one cut at 0.5.
TEST(CalibrationCardOffset, ShowsWhereTheEdgesCutTheScales) {
    scratch_folder folder;
    const run_result result =
        run(folder, {"calibrate", "-o", "cal.prn", "--offset-x", "0.5mm", "--preview", "cal.png"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto bytes = read_file_bytes(folder / "cal.prn");
    ASSERT_TRUE(printer::parse_stream(bytes).pages[0].header);
    EXPECT_EQ(printer::parse_stream(bytes).pages[0].header->offset_second, 6);
    const printer::dot_image shown = read_png_dots(folder / "cal.png");
    const std::int64_t middle = middle_of(shown, side::left);
    for (std::int64_t depth = 0; depth < 6; ++depth) {
        EXPECT_EQ(dot_at(shown, side::left, middle, depth), 0) << depth;
    }
    EXPECT_EQ(dot_at(shown, side::left, middle, 6), 1);
    // The right scale's lines at 0 and 0.25 mm are off the card; the one at 0.5 mm is its edge.
    EXPECT_EQ(dot_at(shown, side::right, middle, 0), 1);
    EXPECT_EQ(dot_at(shown, side::right, middle, 1), 0);
    EXPECT_EQ(dot_at(shown, side::right, middle, 3), 1);
}

} // namespace
} // namespace kt739::tools::test
