// Merging a layout with rows of data: every row's cards with their placeholders filled and
// named after the row, image paths taken relative to the data, and each refusal naming the
// row, the column and the element's property before any card is made.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "base/command_error.h"
#include "merge/data_merge.h"
#include "tools_test_support.h"

namespace kt739::tools {
namespace {

using test::scratch_folder;

const char* const people_csv = "name,colour,id,photo\n"
                               "Jo Smith,#ff0000,4006381333931,jo.png\n"
                               "Al Jones,#0000ff,5901234123457,al.png\n"
                               "Sam Lee,#00ff00,9780201379624,sam.png\n";

// Fixes the names that the expected messages and paths repeat: test.json for the layout,
// people.csv for the data and layouts as the layout's folder. The rows are data row numbers
// counted from 1, and their order is the order of the cards.
std::vector<card> merge(const std::string& layout, const std::string& csv,
                        const std::vector<std::size_t>& rows,
                        const std::filesystem::path& data_folder = "data") {
    return merge_rows(nlohmann::json::parse(layout), "test.json", "layouts",
                      parse_csv(csv, "people.csv"), data_folder, rows);
}

// Two rows with two cards each give four, a row's cards staying together: cards 0 and 1 are row
// 3's, cards 2 and 3 row 1's. The copies remain a number on the card; written out as cards of
// their own they would make six.
TEST(DataMerge, FillsEachPickedRowsCardsInOrder) {
    const std::vector<card> cards = merge(
        R"({"cards": [
             {"elements": [{"type": "text", "text": "Name: {{name}}", "color": "{{colour}}"}]},
             {"copies": 2, "elements": [
               {"type": "barcode", "symbology": "ean13", "data": "{{id}}", "module": "2dot"},
               {"type": "rect", "width": 5, "height": 5}]}]})",
        people_csv, {3, 1});
    ASSERT_EQ(cards.size(), 4u);
    // std::get throws if the element is of another kind, so this suits only cards 0 and 2, whose
    // first element is a text.
    const auto text_of = [&](std::size_t c) {
        return std::get<text_element>(cards[c].elements[0].kind);
    };
    EXPECT_EQ(text_of(0).text, "Name: Sam Lee");
    EXPECT_EQ(text_of(0).color, make_rgb(0, 255, 0));
    EXPECT_EQ(text_of(2).text, "Name: Jo Smith");
    EXPECT_EQ(text_of(2).color, make_rgb(255, 0, 0));
    EXPECT_EQ(std::get<barcode_element>(cards[1].elements[0].kind).data, "9780201379624");
    EXPECT_EQ(std::get<barcode_element>(cards[3].elements[0].kind).data, "4006381333931");
    EXPECT_EQ(cards[3].copies, 2);
    EXPECT_EQ(cards[0].where, "people.csv: row 3: test.json: card 1");
    EXPECT_EQ(cards[3].elements[1].where, "people.csv: row 1: test.json: card 2, element 2 (rect)");
}

TEST(DataMerge, ImagesNamedByTheDataAreFoundBesideIt) {
    const scratch_folder folder;
    // The files must be real images, since the merge reads those the data names and refuses a
    // missing or foreign one, as the cases further down show.
    test::write_png(folder / "jo.png", 1, 1, false, {1, 2, 3});
    test::write_png(folder / "logo.png", 1, 1, false, {1, 2, 3});
    // Row 1 gives a bare file name, which gets the data's folder in front; row 2 gives a path with
    // that folder already in it, which must come out without the folder being added again. The
    // second element checks that a position and size of its own change nothing about the path.
    const std::vector<card> cards = merge(
        R"({"cards": [{"elements": [{"type": "image", "src": "{{photo}}"},
                                    {"type": "image", "src": "{{photo}}", "x": 1, "width": 2, "height": 2},
                                    {"type": "image", "src": "logo.png"}]}]})",
        "photo\njo.png\n" + folder.path().string() + "/logo.png\n", {1, 2}, folder.path());
    ASSERT_EQ(cards.size(), 2u);
    const auto source = [&](std::size_t c, std::size_t e) {
        return std::get<image_element>(cards[c].elements[e].kind).source;
    };
    EXPECT_EQ(source(0, 0), folder / "jo.png");
    EXPECT_EQ(source(0, 1), folder / "jo.png");
    EXPECT_EQ(source(1, 0), folder / "logo.png");
    // Without a placeholder the path is the layout's, as it is without data.
    EXPECT_EQ(source(0, 2), std::filesystem::path("layouts") / "logo.png");
}

struct refusal_case {
    const char* name;
    std::string elements;
    std::string csv;
    std::string message; // how the message starts; <folder> is the data's folder
};

class DataMergeRefuses : public testing::TestWithParam<refusal_case> {};

TEST_P(DataMergeRefuses, NamingRowColumnElementAndProperty) {
    const scratch_folder folder;
    test::write_png(folder / "jo.png", 1, 1, false, {1, 2, 3});
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before the merge opens it.
    std::ofstream(folder / "notes.txt") << "not a picture";
    std::string expected = GetParam().message;
    // The scratch folder's path is known only at run time. The 8 is the length of the marker, and
    // only its first occurrence is replaced.
    if (const std::size_t at = expected.find("<folder>"); at != std::string::npos) {
        expected.replace(at, 8, folder.path().string());
    }
    try {
        // The rect in front makes the element under test number 2 of its card, as the messages
        // say. Both rows are merged, so a case can start with a good row, such as one naming
        // jo.png, and show that the second is the one blamed.
        merge(R"({"cards": [{"elements": [{"type": "rect", "width": 1, "height": 1}, )" +
                  GetParam().elements + "]}]}",
              GetParam().csv, {1, 2}, folder.path());
        FAIL() << "merged without an error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        // Only the start is compared, so a case may stop before the reason a length or colour is
        // refused. A message shorter than the expected text still fails, because substr then
        // returns all of it.
        EXPECT_EQ(error.message().substr(0, expected.size()), expected) << error.message();
    }
}

// A fault of the layout's own names no row: a size of -1 is refused without one although the same
// element takes its text from the data. A fault that depends on the data names the columns used:
// in the case of two columns, row 1 makes jo.png, which exists, and row 2 alx.png, which does not.
// The refused combination stops at row 1, where the colour itself is valid but stands beside an
// opacity. The empty field is in row 2 because the blank line above jo.png is skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataMergeRefuses,
    testing::Values(
        refusal_case{"PlaceholderNamingNoColumn", R"({"type": "text", "text": "{{nmae}}"})",
                     "name\nJo\nAl\n",
                     "test.json: card 1, element 2 (text): \"text\" \"{{nmae}}\" names no column "
                     "of people.csv; its columns are name"},
        refusal_case{"ColourThatIsNone",
                     R"({"type": "text", "text": "{{name}}", "color": "{{colour}}"})",
                     "name,colour\nJo,#000000\nAl,#12345\n",
                     "people.csv: row 2, column \"colour\": test.json: card 1, element 2 (text): "
                     "\"color\" \"#12345\" "},
        refusal_case{
            "BarcodeDataTheSymbologyRefuses",
            R"({"type": "barcode", "symbology": "ean13", "data": "{{id}}", "module": "2dot"})",
            "id\n4006381333931\n40063813339A1\n",
            "people.csv: row 2, column \"id\": test.json: card 1, element 2 (barcode): "
            "\"data\" "},
        refusal_case{"LengthThatIsNone",
                     R"({"type": "rect", "x": "{{left}}", "width": 1, "height": 1})",
                     "left\n2mm\nfar\n",
                     "people.csv: row 2, column \"left\": test.json: card 1, element 2 (rect): "
                     "\"x\" "},
        refusal_case{"ImageMissing", R"({"type": "image", "src": "{{photo}}"})",
                     "photo\njo.png\ngone.png\n",
                     "people.csv: row 2, column \"photo\": test.json: card 1, element 2 (image): "
                     "<folder>/gone.png: cannot read it: No such file or directory"},
        refusal_case{"ImageThatIsNoImage", R"({"type": "image", "src": "{{photo}}"})",
                     "photo\njo.png\nnotes.txt\n",
                     "people.csv: row 2, column \"photo\": test.json: card 1, element 2 (image): "
                     "<folder>/notes.txt: not a PNG or JPEG image"},
        refusal_case{"ImageOfTwoColumnsMissing",
                     R"({"type": "image", "src": "{{first}}{{last}}.png"})",
                     "first,last\njo,\nal,x\n",
                     "people.csv: row 2, columns \"first\" and \"last\": test.json: card 1, "
                     "element 2 (image): <folder>/alx.png: cannot read it"},
        refusal_case{"ImageNamedByAnEmptyField", R"({"type": "image", "src": "{{photo}}"})",
                     "photo\n\njo.png\n\"\"\n",
                     "people.csv: row 2, column \"photo\": test.json: card 1, element 2 (image): "
                     "\"src\" is required: the image file"},
        refusal_case{
            "ElementWhoseCombinationIsRefused",
            R"({"type": "image", "src": "jo.png", "opacity": 0.5, "transparent": "{{key}}"})",
            "key\n#ffffff\n#000000\n",
            "people.csv: row 1, column \"key\": test.json: card 1, element 2 (image): an "
            "image with an opacity below 1 cannot also have a transparent colour"},
        refusal_case{"LayoutFaultIsTheLayouts",
                     R"({"type": "text", "text": "{{name}}", "size": -1})", "name\nJo\nAl\n",
                     "test.json: card 1, element 2 (text): \"size\" "}),
    [](const auto& info) { return info.param.name; });

TEST(DataMerge, MoreCardsThanAJobHoldsAreRefused) {
    const std::size_t cards_a_row = 1001;
    // One more than the whole quotient passes the limit whatever its value. With 100000 it is 99 +
    // 1 = 100 rows, which make 100100 cards, where 99 rows would make 99099.
    const std::size_t rows = max_merged_cards / cards_a_row + 1;
    nlohmann::json layout = {{"cards", nlohmann::json::array()}};
    for (std::size_t c = 0; c < cards_a_row; ++c) {
        // The JSON library reads a braced list of string and value pairs as an object, so this
        // adds a card with one member. The cards can be empty, as only their number matters here.
        layout["cards"].push_back({{"elements", nlohmann::json::array()}});
    }
    std::string csv = "name\n";
    for (std::size_t r = 0; r < rows; ++r) {
        csv += "x\n";
    }
    std::vector<std::size_t> picked;
    for (std::size_t r = 1; r <= rows; ++r) {
        picked.push_back(r);
    }
    try {
        merge_rows(layout, "test.json", {}, parse_csv(csv, "people.csv"), {}, picked);
        FAIL() << "merged without an error";
    } catch (const command_error& error) {
        // The whole message is compared, and it names no row, since the limit concerns the merge
        // as a whole.
        EXPECT_EQ(error.message(), "people.csv: the merge makes more than 100000 cards; print "
                                   "them as several jobs with --rows");
    }
}

} // namespace
} // namespace kt739::tools
