// Previews in one step and the printer's offsets: kt739 print --preview against kt739 preview of
// the bytes printed, the offsets shown as the printer moves the card, --offset-x and --offset-y
// in every turn a page can take.
#include <gtest/gtest.h>

#include "files/file_read.h"
#include "png_reading.h"
#include "program_runner.h"

namespace kt739::tools::test {
namespace {

// A portrait card and a landscape one, each a 10 x 10 dot square at (100, 200).
const std::string square = "{\"type\": \"rect\", " + dot_rect(100, 200, 10, 10) + "}";
const std::string two_cards = "{\"cards\": [{\"elements\": [" + square +
                              "]}, {\"orientation\": \"landscape\", \"elements\": [" + square +
                              "]}]}";

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

struct same_case {
    const char* name;
    std::vector<std::string> settings;
    std::vector<std::string> preview; // what kt739 preview needs to show the same
};

class PrintPreview : public testing::TestWithParam<same_case> {
  protected:
    void SetUp() override { write_text(folder_ / "cards.json", two_cards); }
    scratch_folder folder_;
};

TEST_P(PrintPreview, IsThePreviewOfTheBytesPrinted) {
    const run_result printed =
        run(folder_, with({"print", "cards.json", "-o", "job.prn", "--preview", "out/card.png"},
                          GetParam().settings));
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.err.find("kt739: page 2 of 2 to out/card-2.png"), std::string::npos)
        << printed.err;
    const run_result previewed =
        run(folder_, with({"preview", "job.prn", "-o", "plain.png"}, GetParam().preview));
    ASSERT_EQ(previewed.status, 0) << previewed.err;
    for (const auto& [mine, plain] :
         {std::pair{"out/card.png", "plain.png"}, std::pair{"out/card-2.png", "plain-2.png"}}) {
        EXPECT_EQ(read_file_bytes(folder_ / mine), read_file_bytes(folder_ / plain)) << mine;
    }
    // Both pages as designed, the landscape one too.
    EXPECT_EQ(read_png_dots(folder_ / "out/card.png").width, 648u);
    EXPECT_EQ(read_png_dots(folder_ / "out/card-2.png").width, 1027u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintPreview,
    testing::Values(
        same_case{"Colour", {}, {}},
        same_case{"Offsets", {"--set", "OffsetFirst=-7", "--set", "OffsetSecond=9"}, {}},
        // The driver turns landscape pages itself, and the program knows which way.
        same_case{"OneBit", {"--mono"}, {"--landscape-rotation", "0"}},
        same_case{"OneBitTurnedTheOtherWay",
                  {"--mono", "--set", "LandscapeRotation=1"},
                  {"--landscape-rotation", "1"}},
        same_case{"EightBit", {"--set", "ColorMode=1"}, {"--landscape-rotation", "0"}},
        same_case{"WithoutOffsets", {"--set", "OffsetFirst=20", "--no-offsets"}, {"--no-offsets"}}),
    [](const testing::TestParamInfo<same_case>& info) { return info.param.name; });

struct offset_case {
    const char* name;
    std::vector<std::string> arguments; // for print
    long dx;                            // where the square is shown, from (100, 200)
    long dy;
};

class ShownOffsets : public testing::TestWithParam<offset_case> {
  protected:
    void SetUp() override {
        write_text(folder_ / "portrait.json", one_card(square));
        write_text(folder_ / "landscape.json",
                   "{\"orientation\": \"landscape\", \"cards\": [{\"elements\": [" + square +
                       "]}]}");
    }
    scratch_folder folder_;
};

// 1 mm is 10 tenths, 12 dots by the printer's conversion; 0.5 mm 6 dots.
TEST_P(ShownOffsets, MoveTheCardAsThePrinterDoes) {
    const run_result result =
        run(folder_, with(GetParam().arguments, {"-o", "job.prn", "--preview", "card.png"}));
    ASSERT_EQ(result.status, 0) << result.err;
    const printer::dot_image shown = read_png_dots(folder_ / "card.png");
    EXPECT_EQ(dot_box(shown), (std::array<long, 4>{100 + GetParam().dx, 200 + GetParam().dy,
                                                   110 + GetParam().dx, 210 + GetParam().dy}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownOffsets,
    testing::Values(
        offset_case{"None", {"print", "portrait.json"}, 0, 0},
        // A portrait card's first offset moves it up, the second right.
        offset_case{
            "Fields",
            {"print", "portrait.json", "--set", "OffsetFirst=10", "--set", "OffsetSecond=-5"},
            -6,
            -12},
        offset_case{"FieldsLeftOut",
                    {"print", "portrait.json", "--set", "OffsetFirst=10", "--no-offsets"},
                    0,
                    0},
        offset_case{"Portrait",
                    {"print", "portrait.json", "--offset-x", "1mm", "--offset-y", "0.5mm"},
                    12,
                    6},
        offset_case{"PortraitOneBit",
                    {"print", "portrait.json", "--mono", "--offset-x", "-1mm", "--offset-y", "0.5"},
                    -12,
                    6},
        offset_case{"PortraitHalfTurned",
                    {"print", "portrait.json", "--set", "Rotation=3", "--offset-x", "1mm",
                     "--offset-y", "0.5mm"},
                    12,
                    6},
        offset_case{"Landscape",
                    {"print", "landscape.json", "--offset-x", "1mm", "--offset-y", "0.5mm"},
                    12,
                    6},
        offset_case{
            "LandscapeOneBit",
            {"print", "landscape.json", "--mono", "--offset-x", "1mm", "--offset-y", "-0.5mm"},
            12,
            -6},
        offset_case{"LandscapeOneBitOtherTurn",
                    {"print", "landscape.json", "--mono", "--set", "LandscapeRotation=1",
                     "--offset-x", "1mm", "--offset-y", "0.5mm"},
                    12,
                    6},
        offset_case{"LandscapeEightBit",
                    {"print", "landscape.json", "--set", "ColorMode=1", "--offset-y", "12dot"},
                    0,
                    12},
        // One axis given keeps the printer's offset along the other.
        offset_case{"OneAxis", {"print", "portrait.json", "--offset-x", "1mm"}, 12, 0}),
    [](const testing::TestParamInfo<offset_case>& info) { return info.param.name; });

TEST(ShownOffsetsOfAStream, AreLeftOutWithNoOffsetsAndMoveTheFrameAsTheyAre) {
    scratch_folder folder;
    write_text(folder / "card.json", one_card(square));
    ASSERT_EQ(
        run(folder, {"print", "card.json", "-o", "job.prn", "--set", "OffsetFirst=-10"}).status, 0);
    // The preview makes its folder.
    ASSERT_EQ(run(folder, {"preview", "job.prn", "-o", "pages/of/shown.png"}).status, 0);
    ASSERT_EQ(run(folder, {"preview", "job.prn", "-o", "plain.png", "--no-offsets"}).status, 0);
    ASSERT_EQ(run(folder, {"preview", "job.prn", "-o", "frame.png", "--frame"}).status, 0);
    ASSERT_EQ(
        run(folder, {"preview", "job.prn", "-o", "bare.png", "--frame", "--no-offsets"}).status, 0);
    EXPECT_EQ(dot_box(read_png_dots(folder / "pages/of/shown.png")),
              (std::array<long, 4>{100, 212, 110, 222}));
    EXPECT_EQ(dot_box(read_png_dots(folder / "plain.png")),
              (std::array<long, 4>{100, 200, 110, 210}));
    // The frame moves by the two values as they are: the first along the frame's rows.
    const std::array<long, 4> bare = dot_box(read_png_dots(folder / "bare.png"));
    EXPECT_EQ(dot_box(read_png_dots(folder / "frame.png")),
              (std::array<long, 4>{bare[0] - 12, bare[1], bare[2] - 12, bare[3]}));
}

} // namespace
} // namespace kt739::tools::test
