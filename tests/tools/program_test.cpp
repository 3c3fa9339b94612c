// The kt739 program run as a person runs it: exit status and message for each bad input, and
// the commands' main paths.
#include <gtest/gtest.h>

#include <algorithm>

#include "files/file_read.h"
#include "program_runner.h"

namespace kt739::tools::test {
namespace {

// A 10 mm square with its corners at 5 mm and 15 mm, well inside the card. It gives no fill, yet
// the tests below count a solid 120 x 120 dots for it, so they also rest on a rect being printed
// filled by default.
const std::string rect_card =
    one_card("{\"type\": \"rect\", \"x\": 5, \"y\": 5, \"width\": 10, \"height\": 10}");

// One command line that has to fail. In the cases below, status 1 stands for a command line that
// is wrong in itself, 2 for an input that cannot be read or used, and 3 for an output, port or
// driver that cannot be used.
struct bad_case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* message; // a part of standard error
};

// Writes the whole set of good and bad inputs before a case runs, whichever of them the case
// names. GoogleTest builds the fixture anew for each case, so a case starts from these files and
// not from what an earlier one wrote.
class BadInput : public testing::TestWithParam<bad_case> {
  protected:
    void SetUp() override {
        write_text(folder_ / "card.json", rect_card);
        // The comma straight after `[` is the mistake, and its place matters: it is the 17th
        // character of the second line, which BadJson expects back as `2:17`. Respacing this text
        // moves that position.
        write_text(folder_ / "broken.json", "{\"cards\": [\n  {\"elements\": [,]}\n]}");
        write_text(folder_ / "circle.json", one_card("{\"type\": \"circle\"}"));
        write_text(folder_ / "colour.json",
                   one_card("{\"type\": \"text\", \"text\": \"a\", \"colour\": \"#000000\"}"));
        // The first card is fine and the second names an image that is not written here.
        // MissingImage passes card.json ahead of this file and still expects "card 2", so cards
        // are counted within their own layout, not across the job.
        write_text(folder_ / "noimage.json",
                   "{\"cards\": [{\"elements\": []}, {\"elements\": [{\"type\": \"image\", "
                   "\"src\": \"gone.png\"}]}]}");
        // The eight bytes of the PNG signature, then plain text. That is enough for
        // ImageGivenAsData and PreviewOfAnImage to have it called a PNG image, while the print
        // cases that need its pixels fail to decode it.
        write_text(folder_ / "corrupt.png", "\x89PNG\r\n\x1a\n but nothing else");
        write_text(folder_ / "corrupt.json",
                   "{\"cards\": [{\"elements\": [{\"type\": \"image\", \"src\": "
                   "\"corrupt.png\"}]}]}");
        // Twelve characters is the length of an EAN-13 number without its check digit, so it is
        // the letter at the end that the encoder objects to, not the length.
        write_text(folder_ / "ean.json",
                   one_card("{\"type\": \"barcode\", \"symbology\": \"ean13\", \"data\": "
                            "\"59012341234A\", \"module\": \"2dot\"}"));
        write_text(folder_ / "notes.txt", "hello");
        // Starts with 0x02, the byte `dump` lists as the start of a job, and stops after ten
        // bytes. As merge data it is refused for being a printer stream; `preview` and `dump`
        // accept the kind of file and fail at some byte inside it.
        write_text(folder_ / "truncated.prn", std::string("\x02\x02\x18\x1b!+0000", 10));
        write_text(folder_ / "printer.json", "{\"name\": \"X\", \"colour\": 1}");
        write_text(folder_ / "people.csv", "name,photo\nAda,ada.png\n");
        // An existing folder with a file in it, standing where OutputIsAFolder asks for its stream
        // to be written.
        std::filesystem::create_directories(folder_ / "cards");
        write_text(folder_ / "cards" / "old.prn", "");
    }
    scratch_folder folder_;
};

TEST_P(BadInput, ExitsWithItsStatusAndSaysWhy) {
    const run_result result = run(folder_, GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    // Matching a part of the text leaves the words around it open, such as the leading "kt739: "
    // or whatever a library adds after the file's name.
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    // Nothing is left under the output's name, nor a temporary file beside it.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.prn"));
    // Comparing with an empty list, rather than asking whether the list is empty, makes a failure
    // print the names of the files left over.
    EXPECT_EQ(temporary_files_in(folder_), std::vector<std::filesystem::path>{});
}

// Several cases put the good card.json before the bad input (BarcodeData, MissingImage,
// CorruptImageInput), so a fault met after a printable card must still leave no out.prn.
// LayoutGivenAsData and DataGivenAsTheLayout differ in status: a data file in the layout's place
// is a usage error, 1, while a wrong kind of file after `--data` is bad input, 2. DemoIntoAFile
// fails because card.json is already a file and `demo` wants a folder. The names become part of
// the test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    testing::Values(
        bad_case{"NoCommand", {}, 1, "A subcommand is required"},
        bad_case{"MisspeltCommand",
                 {"prnt", "card.json"},
                 1,
                 "\"prnt\" is not a command: print, preview, dump, settings, demo or calibrate"},
        bad_case{"UnknownOption", {"print", "card.json", "--bogus"}, 1, "--bogus"},
        bad_case{"NoInput", {"print", "-o", "out.prn"}, 1, "INPUT is required"},
        bad_case{"OutputAndPort",
                 {"print", "card.json", "-o", "out.prn", "--port", "/dev/null"},
                 1,
                 "excludes"},
        bad_case{"CopiesOutOfRange",
                 {"print", "card.json", "-o", "out.prn", "--copies", "0"},
                 1,
                 "--copies"},
        bad_case{"BadOrientation",
                 {"print", "card.json", "-o", "out.prn", "--orientation", "sideways"},
                 1,
                 "--orientation: \"sideways\" is not one of landscape, portrait"},
        bad_case{"BadDither",
                 {"print", "card.json", "-o", "out.prn", "--dither", "floyd"},
                 1,
                 "--dither: \"floyd\" is not one of diffusion, ordered, printer, threshold"},
        bad_case{"DataGivenAsTheLayout",
                 {"print", "people.csv", "-o", "out.prn"},
                 1,
                 "people.csv: merge data, not a layout; give it with --data"},
        bad_case{"LayoutGivenAsData",
                 {"print", "card.json", "--data", "colour.json", "-o", "out.prn"},
                 2,
                 "colour.json: a card layout (JSON), not merge data"},
        bad_case{"ImageGivenAsData",
                 {"print", "card.json", "--data", "corrupt.png", "-o", "out.prn"},
                 2,
                 "corrupt.png: a PNG image, not merge data"},
        bad_case{"StreamGivenAsData",
                 {"print", "card.json", "--data", "truncated.prn", "-o", "out.prn"},
                 2,
                 "truncated.prn: a printer stream, not merge data"},
        bad_case{"UnknownField",
                 {"print", "card.json", "-o", "out.prn", "--set", "Foo=1"},
                 1,
                 "--set Foo=1: \"Foo\" is not a private field of the settings record"},
        bad_case{"FieldNotANumber",
                 {"print", "card.json", "-o", "out.prn", "--set", "Threshold=abc"},
                 1,
                 "--set Threshold=abc: \"abc\" is not a number"},
        bad_case{"BarcodeData",
                 {"print", "card.json", "ean.json", "-o", "out.prn"},
                 2,
                 "ean.json: card 1, element 1 (barcode): \"data\" cannot be encoded as EAN-13: "
                 "Error 284: Invalid character in data"},
        bad_case{"MissingLayout",
                 {"print", "missing.json", "-o", "out.prn"},
                 2,
                 "missing.json: cannot read it: No such file or directory"},
        bad_case{"BadJson",
                 {"print", "broken.json", "-o", "out.prn"},
                 2,
                 "broken.json:2:17: syntax error while parsing value"},
        bad_case{"UnknownType",
                 {"print", "circle.json", "-o", "out.prn"},
                 2,
                 "circle.json: card 1, element 1: unknown element type \"circle\""},
        bad_case{"UnknownProperty",
                 {"print", "colour.json", "-o", "out.prn"},
                 2,
                 "colour.json: card 1, element 1 (text): unknown property \"colour\""},
        bad_case{"MissingImage",
                 {"print", "card.json", "noimage.json", "-o", "out.prn"},
                 2,
                 "noimage.json: card 2, element 1 (image): gone.png: cannot read it"},
        bad_case{"CorruptImageInput",
                 {"print", "card.json", "corrupt.png", "-o", "out.prn"},
                 2,
                 "corrupt.png: not a readable PNG image"},
        bad_case{"CorruptImageInLayout",
                 {"print", "card.json", "corrupt.json", "-o", "out.prn"},
                 2,
                 "corrupt.png: not a readable PNG image"},
        bad_case{"NeitherLayoutNorImage",
                 {"print", "notes.txt", "-o", "out.prn"},
                 2,
                 "notes.txt:1:1: syntax error"},
        bad_case{"BadPrinterFile",
                 {"print", "card.json", "-o", "out.prn", "--printer-file", "printer.json"},
                 2,
                 "printer.json: unknown property \"colour\""},
        bad_case{"MissingPrinterFile",
                 {"print", "card.json", "-o", "out.prn", "--printer-file", "none.json"},
                 2,
                 "none.json: cannot read it"},
        bad_case{"OutputFolderMissing",
                 {"print", "card.json", "-o", "no/such/out.prn"},
                 3,
                 "no/such/out.prn: cannot write it: No such file or directory"},
        bad_case{"OutputIsAFolder",
                 {"print", "card.json", "-o", "cards"},
                 3,
                 "cards: is a folder; give the name of a file to write"},
        bad_case{"PortMissing",
                 {"print", "card.json", "--port", "/no/such/port"},
                 3,
                 "/no/such/port: cannot open the port"},
        bad_case{"DriverMissing",
                 {"print", "card.json", "-o", "out.prn", "--driver", "/no.so"},
                 3,
                 "/no.so"},
        bad_case{"PreviewOfGarbage",
                 {"preview", "notes.txt", "-o", "out.png"},
                 2,
                 "notes.txt: not a printable stream: byte 0:"},
        bad_case{"PreviewOfTruncatedStream",
                 {"preview", "truncated.prn", "-o", "out.png"},
                 2,
                 "truncated.prn: not a printable stream: byte "},
        bad_case{"PreviewMissing", {"preview", "none.prn"}, 2, "none.prn: cannot read it"},
        bad_case{"PreviewOfAnImage",
                 {"preview", "corrupt.png", "-o", "out.png"},
                 2,
                 "corrupt.png: a PNG image, not a printer stream; kt739 print makes the stream"},
        bad_case{"DumpOfALayout",
                 {"dump", "card.json"},
                 2,
                 "card.json: a card layout (JSON), not a printer stream"},
        bad_case{"DumpOfTruncatedStream", {"dump", "truncated.prn"}, 2, "truncated.prn: byte "},
        bad_case{"SettingsUnknownField",
                 {"settings", "--set", "Colour=1"},
                 1,
                 "\"Colour\" is not a private field"},
        bad_case{"DemoIntoAFile", {"demo", "-o", "card.json"}, 3, "card.json"}),
    [](const testing::TestParamInfo<bad_case>& info) { return info.param.name; });

// Gives the tests of the main paths a folder that holds just card.json; a test that needs another
// layout or a printer file writes it itself. As with any GoogleTest fixture, the tests share no
// object, so they can run alone or in any order.
class Program : public testing::Test {
  protected:
    void SetUp() override { write_text(folder_ / "card.json", rect_card); }
    scratch_folder folder_;
};

TEST_F(Program, VersionAndHelp) {
    // The neighbouring literals are joined when compiling, so `KT739_VERSION` has to be a string
    // literal, not a number or a variable. Comparing the whole output also rules out extra lines.
    EXPECT_EQ(run(folder_, {"--version"}).out, "kt739 " KT739_VERSION "\n");
    // The same six commands that the MisspeltCommand case expects in its message. The list is kept
    // by hand, so a new command has to be added in both places.
    for (const char* command : {"print", "preview", "dump", "settings", "demo", "calibrate"}) {
        const run_result help = run(folder_, {command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("Usage:"), std::string::npos) << command;
    }
}

TEST_F(Program, PrintsAndSaysWhatItDid) {
    const run_result result = run(folder_, {"print", "card.json", "-o", "out.prn"});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto bytes = read_file_bytes(folder_ / "out.prn");
    // The byte count is taken from the file itself, so the message is checked against what was
    // really written. The search ends at "in " because the time that follows differs from run to
    // run.
    EXPECT_NE(result.err.find("kt739: printed 1 card, " + std::to_string(bytes.size()) +
                              " bytes to out.prn in "),
              std::string::npos)
        << result.err;
    const printer::dot_image page = page_view(bytes, printer::orientation::portrait);
    // 5 mm and 15 mm are dots 60 and 180.
    EXPECT_EQ(dots_in(page, 60, 60, 180, 180), 120u * 120u);
    // The whole page holds as many dots as the square alone, which means that nothing was printed
    // outside it. The check above could not show that by itself.
    EXPECT_EQ(all_dots(page), 120u * 120u);
}

TEST_F(Program, WithoutAnOutputTheStreamIsNamedAfterTheInput) {
    EXPECT_EQ(run(folder_, {"print", "card.json"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "card.prn"));
}

// Prints the same card twice, once to a file and once to standard output. This can compare the two
// only because one layout gives the same bytes in each run; a time or a job number in the stream
// would break it.
TEST_F(Program, StandardOutputGetsTheSameBytes) {
    ASSERT_EQ(run(folder_, {"print", "card.json", "-o", "out.prn"}).status, 0);
    const run_result piped = run(folder_, {"print", "card.json", "-o", "-"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    const auto bytes = read_file_bytes(folder_ / "out.prn");
    // Built from the byte range, with its length, since a printer stream is binary and a zero byte
    // would end a C string early.
    EXPECT_EQ(piped.out, std::string(bytes.begin(), bytes.end()));
}

TEST_F(Program, PortGetsTheSameBytes) {
    ASSERT_EQ(run(folder_, {"print", "card.json", "-o", "out.prn"}).status, 0);
    // An ordinary empty file takes the place of the device, so that the bytes sent to the port can
    // be read back and compared with those of `-o`.
    write_text(folder_ / "port", "");
    EXPECT_EQ(run(folder_, {"print", "card.json", "--port", "port"}).status, 0);
    EXPECT_EQ(read_file_bytes(folder_ / "port"), read_file_bytes(folder_ / "out.prn"));
}

// A missing font is no failure: the status stays 0 and the card is printed in another face. The
// message names the file, card and element, as the errors do, so that the user can find the text
// that looks different.
TEST_F(Program, UnknownFontFamilySaysWhichFaceWasUsed) {
    write_text(folder_ / "font.json",
               one_card("{\"type\": \"text\", \"text\": \"Hello\", \"font\": \"No Such Family\"}"));
    const run_result result = run(folder_, {"print", "font.json", "-o", "out.prn"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("font.json: card 1, element 1 (text): font family \"No Such "
                              "Family\" is not installed; drawn with DejaVu Sans"),
              std::string::npos)
        << result.err;
}

TEST_F(Program, PreviewWritesAPngPerPage) {
    // The first card is empty and the second is covered by a rect of 54 x 85.6 mm, the full card.
    // One pixel near the middle is then enough to tell the pages apart: white on the first, black
    // on the second.
    write_text(folder_ / "two.json",
               "{\"cards\": [{\"elements\": []}, {\"elements\": [{\"type\": \"rect\", \"x\": 0, "
               "\"y\": 0, \"width\": 54, \"height\": 85.6}]}]}");
    ASSERT_EQ(run(folder_, {"print", "two.json", "-o", "two.prn"}).status, 0);
    const run_result result = run(folder_, {"preview", "two.prn", "-o", "card.png"});
    EXPECT_EQ(result.status, 0) << result.err;
    const decoded_image first = read_image(folder_ / "card.png");
    const decoded_image second = read_image(folder_ / "card-2.png");
    // At 305 dpi there are about 12.008 dots to the millimetre, so 54 mm gives 648 dots and 85.6
    // mm gives 1027, with the fraction dropped.
    EXPECT_EQ(first.size().cx, 648);
    EXPECT_EQ(first.size().cy, 1027);
    EXPECT_EQ(first.pixels().view().pixel(300, 500), 0xFFFFFFu);
    EXPECT_EQ(second.pixels().view().pixel(300, 500), 0x000000u);
    // With `--page` the chosen page goes to the very name given. The number in a name such as
    // card-2.png is added when several pages are written, so only-2.png must not appear here.
    EXPECT_EQ(run(folder_, {"preview", "two.prn", "-o", "only.png", "--page", "2"}).status, 0);
    EXPECT_EQ(read_image(folder_ / "only.png").pixels().view().pixel(300, 500), 0x000000u);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "only-2.png"));
    const run_result frame = run(folder_, {"preview", "two.prn", "-o", "frame.png", "--frame"});
    EXPECT_EQ(frame.status, 0) << frame.err;
    // With `--frame` the long side of this portrait card becomes the width, 1027 instead of 648,
    // so the page is shown lying on its side.
    EXPECT_EQ(read_image(folder_ / "frame-2.png").size().cx, 1027);
    // A page that the stream does not have counts as bad input, 2, and not as a usage error, 1:
    // the option is well formed, but two.prn holds two pages.
    EXPECT_EQ(run(folder_, {"preview", "two.prn", "--page", "3"}).status, 2);
}

// The files in the folder whose names start with `prefix`.
std::vector<std::string> files_starting(const scratch_folder& folder, const std::string& prefix) {
    std::vector<std::string> names;
    // Looks at the folder's own entries without going into subfolders, and takes folders as well
    // as files. PreviewThatCannotWriteALaterPageLeavesNone needs that, since the entry it expects
    // to find is a folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match at the very start or nowhere, so this asks
        // whether the name starts with `prefix`. An empty prefix would match each name.
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    // A directory iterator gives entries in no fixed order, so the names are sorted before they
    // are compared. A "-" sorts before a ".", which is why page-2.png comes ahead of page.png in
    // the expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Program, PreviewPagesWritesTheFirstOnes) {
    write_text(folder_ / "three.json", "{\"cards\": [{\"elements\": []}, {\"elements\": []}, "
                                       "{\"elements\": []}]}");
    ASSERT_EQ(run(folder_, {"print", "three.json", "-o", "three.prn"}).status, 0);
    const run_result result =
        run(folder_, {"preview", "three.prn", "-o", "page.png", "--pages", "2"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The whole of standard error is compared, so a line about the third page, or any warning,
    // fails the test. The count "of 3" is that of the stream, not of the pages asked for.
    EXPECT_EQ(result.err, "kt739: page 1 of 3 to page.png (648 x 1027 dots)\n"
                          "kt739: page 2 of 3 to page-2.png (648 x 1027 dots)\n");
    EXPECT_EQ(files_starting(folder_, "page"),
              (std::vector<std::string>{"page-2.png", "page.png"}));
    // The two numbers lie just outside the range 1 to 1000, one at each end. The last entry has a
    // valid count but joins two options that cannot be used together.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } refused[] = {
        {{"--pages", "0"}, "--pages: Value 0 not in range 1 to 1000"},
        {{"--pages", "1001"}, "--pages: Value 1001 not in range 1 to 1000"},
        {{"--pages", "2", "--page", "1"}, "--page excludes --pages"},
    };
    for (const auto& r : refused) {
        std::vector<std::string> arguments = {"preview", "three.prn", "-o", "other.png"};
        arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
        const run_result refusal = run(folder_, arguments);
        EXPECT_EQ(refusal.status, 1) << r.message;
        EXPECT_NE(refusal.err.find(r.message), std::string::npos) << refusal.err;
    }
    // The refused runs all name other.png, apart from the page.png of the run above, so a page
    // written before the options were checked would show up here.
    EXPECT_EQ(files_starting(folder_, "other"), std::vector<std::string>());
}

// A page that cannot be put in place takes the pages written before it away too.
TEST_F(Program, PreviewThatCannotWriteALaterPageLeavesNone) {
    write_text(folder_ / "two.json", "{\"cards\": [{\"elements\": []}, {\"elements\": []}]}");
    ASSERT_EQ(run(folder_, {"print", "two.json", "-o", "two.prn"}).status, 0);
    // A folder under the second page's name blocks that page but not the first. The run therefore
    // fails after page.png has been dealt with, which is the moment at which pages must be taken
    // back.
    std::filesystem::create_directory(folder_ / "page-2.png");
    const run_result result = run(folder_, {"preview", "two.prn", "-o", "page.png"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "kt739: page-2.png: is a folder; give the name of a file to write\n");
    EXPECT_EQ(files_starting(folder_, "page"), std::vector<std::string>{"page-2.png"});
    // The clean-up removes what the run wrote and nothing else: the folder that was in the way
    // stays, with nothing put into it.
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "page-2.png"));
}

// One-bit and eight-bit landscape cards reach the printer turned a quarter by the driver; the
// preview turns them back the way the printer's LandscapeRotation chose.
TEST_F(Program, PreviewTurnsDriverTurnedLandscapePagesBack) {
    // A black box of 100 x 50 dots in the top left corner. Being off centre, it lands in a
    // different place after a half turn, which a centred box would not show.
    write_text(folder_ / "corner.json",
               "{\"orientation\": \"landscape\", \"cards\": [{\"elements\": [{\"type\": "
               "\"rect\", " +
                   test::dot_rect(0, 0, 100, 50) + ", \"fill\": \"#000000\"}]}]}");
    for (int mode : {0, 1}) {
        for (int rotation : {0, 1}) {
            const std::string where = "ColorMode " + std::to_string(mode) + ", LandscapeRotation " +
                                      std::to_string(rotation);
            // Written again for each pair of values, replacing the file of the turn before, so the
            // print that follows uses this pair. The two settings are stored ones, given by the
            // printer file rather than by `--set`.
            write_text(
                folder_ / "printer.json",
                "{\"stored_settings\": {\"private\": {\"ColorMode\": " + std::to_string(mode) +
                    ", \"LandscapeRotation\": " + std::to_string(rotation) + "}}}");
            ASSERT_EQ(run(folder_, {"print", "corner.json", "-o", "corner.prn", "--printer-file",
                                    "printer.json"})
                          .status,
                      0)
                << where;
            // Without `--landscape-rotation` the test asks just that the preview works. Which way
            // up the page comes out is checked below, where the rotation is given.
            const run_result plain = run(folder_, {"preview", "corner.prn", "-o", "plain.png"});
            EXPECT_EQ(plain.status, 0) << where << ": " << plain.err;
            for (int asked : {0, 1}) {
                const run_result result =
                    run(folder_, {"preview", "corner.prn", "-o", "corner.png",
                                  "--landscape-rotation", std::to_string(asked)});
                ASSERT_EQ(result.status, 0) << where << ": " << result.err;
                EXPECT_EQ(result.err.find("frame"), std::string::npos) << where << result.err;
                const decoded_image preview = read_image(folder_ / "corner.png");
                ASSERT_EQ(preview.size().cx, 1027) << where;
                ASSERT_EQ(preview.size().cy, 648) << where;
                // The right turn shows the box in its corner; the other one a half turn away.
                const bool right = asked == rotation;
                const engine::bitmap_view view = preview.pixels().view();
                // Point (10, 10) lies inside the box, and its place after a half turn is (1016,
                // 637).
                EXPECT_EQ(view.pixel(right ? 10 : 1016, right ? 10 : 637), 0x000000u) << where;
                // The opposite corner must be white, so a page that is black all over cannot pass.
                EXPECT_EQ(view.pixel(right ? 1016 : 10, right ? 637 : 10), 0xFFFFFFu) << where;
                // Point (120, 60) lies just beyond the 100 x 50 box, and (906, 587) is the same
                // point after a half turn. White here shows that the box has not grown.
                EXPECT_EQ(view.pixel(right ? 120 : 906, right ? 60 : 587), 0xFFFFFFu) << where;
            }
        }
    }
}

TEST_F(Program, DumpListsTheStream) {
    ASSERT_EQ(run(folder_, {"print", "card.json", "-o", "out.prn"}).status, 0);
    const run_result result = run(folder_, {"dump", "out.prn"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Asking for position 0 makes this the first line of the listing, and not merely a line
    // somewhere in it.
    EXPECT_EQ(result.out.rfind("000000  02               start of job\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("page 1 trailer: copies 0001"), std::string::npos);
}

TEST_F(Program, SettingsShowsTheResolvedRecord) {
    const run_result result =
        run(folder_, {"settings", "--orientation", "landscape", "--set", "HalftoneMode=3"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Landscape swaps the sides, so the width is 1027 dots and the height 648, the reverse of the
    // portrait previews above.
    EXPECT_NE(result.out.find("Device  1027 x 648 dots at 305 x 305 dpi, 24 bits per pixel"),
              std::string::npos)
        << result.out;
    // The spaces and the line end are part of the match, so the test holds the columns of the
    // listing in place too. The 3 is the value given with `--set`, which shows that it reached the
    // record.
    EXPECT_NE(result.out.find("  HalftoneMode          324  3\n"), std::string::npos);
    EXPECT_NE(result.out.find("  Rotation              352  0\n"), std::string::npos);
    EXPECT_NE(result.out.find("  Signature             384  0x28116119\n"), std::string::npos);
}

// One set of settings, given as options, as stored fields of a printer file or as both. The run is
// expected to succeed in each case; what varies is the warning and whether any dots reach the
// page.
struct warning_case {
    const char* name;
    std::vector<std::string> options;
    const char* stored;                 // the printer file's stored private fields, or none
    std::optional<std::string> warning; // the line after "kt739: warning: ", or none at all
    // False where the settings leave the page blank. The program still ends with 0 and reports one
    // printed card then, so the dots on the page have to be counted to see the difference.
    bool prints = true;
};

// Settings that do not do what they say still print, as the driver makes of them, and say so.
class SettingsWarning : public testing::TestWithParam<warning_case> {
  protected:
    void SetUp() override { write_text(folder_ / "card.json", rect_card); }
    scratch_folder folder_;
};

TEST_P(SettingsWarning, IsGivenAndTheCardStillPrints) {
    std::vector<std::string> arguments = {"print", "card.json", "-o", "out.prn"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    if (GetParam().stored != nullptr) {
        // Wraps the bare object of the case in the layers a printer file needs, so that a case
        // states just the private fields it is about.
        write_text(folder_ / "printer.json",
                   std::string("{\"stored_settings\": {\"private\": ") + GetParam().stored + "}}");
        arguments.insert(arguments.end(), {"--printer-file", "printer.json"});
    }
    const run_result result = run(folder_, arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    // With no warning expected, the word must not occur at all, which also catches a warning with
    // some other text.
    if (!GetParam().warning) {
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    } else {
        // The closing line end makes the expected text run to the end of its line, so words added
        // after it are noticed.
        EXPECT_NE(result.err.find("kt739: warning: " + *GetParam().warning + "\n"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_NE(result.err.find("kt739: printed 1 card, "), std::string::npos) << result.err;
    const printer::dot_image page =
        page_view(read_file_bytes(folder_ / "out.prn"), printer::orientation::portrait);
    // The 10 mm square is 120 x 120 dots, or 14400, when it prints whole. A blank page must have
    // exactly 0, so a partly printed square fails either way.
    EXPECT_EQ(all_dots(page), GetParam().prints ? 120u * 120u : 0u);
}

// Shared ending of the DrawOption warnings. It starts with a space because it follows the
// setting's value, and it is a `std::string` so that a plain literal can be joined to it with `+`.
const std::string untracked =
    " leaves the drawn-region tracking off, and the driver sends the raster of tracked regions "
    "only";

// DrawOption 2 prints in DocumentedValues and is blank with DrawOptionLevel 3, so the two are
// judged together. For ThresholdAtItsLargest, 255 - 2147483647 is negative and no gray is that
// dark. A refused Copies keeps the value before it: 1 by default, 4 where the printer file stores
// 4. The stored 4294967295 is all 32 bits set, which read as a signed number is -1, hence "-001"
// in a field of four. With `--copies 2` the stored count is replaced, so there is nothing to warn
// about.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWarning,
    testing::Values(
        warning_case{"DrawOptionZero",
                     {"--set", "DrawOption=0"},
                     nullptr,
                     "the settings print nothing: DrawOption 0" + untracked,
                     false},
        warning_case{"DrawOptionTwoAtLevelThree",
                     {"--set", "DrawOption=2", "--set", "DrawOptionLevel=3"},
                     nullptr,
                     "the settings print nothing: DrawOption 2 with DrawOptionLevel 3" + untracked,
                     false},
        warning_case{"StoredDrawOptionThree",
                     {},
                     "{\"DrawOption\": 3}",
                     "the settings print nothing: DrawOption 3" + untracked,
                     false},
        warning_case{"ThresholdAtItsLargest",
                     {"--set", "Threshold=2147483647"},
                     nullptr,
                     "the settings print nothing: Threshold 2147483647 with HalftoneMode 1 leaves "
                     "no gray dark enough for a dot: the threshold method prints grays of at most "
                     "255 - Threshold",
                     false},
        warning_case{"HalftoneModeSeven",
                     {"--set", "HalftoneMode=7"},
                     nullptr,
                     "--set HalftoneMode=7: HalftoneMode is 1 to 4; it prints as HalftoneMode 1, "
                     "the threshold method"},
        warning_case{"ColorModeNinetyNine",
                     {"--set", "ColorMode=99"},
                     nullptr,
                     "--set ColorMode=99: an application's ColorMode is taken only as 0, 1 or 3; "
                     "the driver keeps 3"},
        warning_case{"CopiesZero",
                     {"--set", "Copies=0"},
                     nullptr,
                     "--set Copies=0: an application's Copies is taken only as 1 to 9999; the "
                     "driver keeps 1"},
        warning_case{"CopiesTenThousand",
                     {"--set", "Copies=10000"},
                     "{\"Copies\": 4}",
                     "--set Copies=10000: an application's Copies is taken only as 1 to 9999; the "
                     "driver keeps 4"},
        warning_case{"StoredCopiesOfFourBillion",
                     {},
                     "{\"Copies\": 4294967295}",
                     "printer.json: the stored Copies 4294967295 is outside 1 to 9999 and reaches "
                     "the printer unchecked: the page trailer gives the printer the copy count "
                     "-001"},
        warning_case{"StoredCopiesReplacedByAnOption",
                     {"--copies", "2"},
                     "{\"Copies\": 4294967295}",
                     std::nullopt},
        warning_case{"DocumentedValues",
                     {"--set", "HalftoneMode=4", "--set", "Copies=9999", "--set", "DrawOption=2",
                      "--set", "Threshold=255", "--set", "ColorMode=1"},
                     nullptr,
                     std::nullopt}),
    [](const testing::TestParamInfo<warning_case>& info) { return info.param.name; });

// A card with a count of its own sends it with the copy-count escape, not the stored one.
TEST_F(Program, StoredCopiesAreWarnedAboutOnlyWhenACardPrintsThem) {
    write_text(folder_ / "printer.json",
               "{\"stored_settings\": {\"private\": {\"Copies\": 4294967295}}}");
    const std::string own = "{\"copies\": 2, \"elements\": []}";
    const std::string warning = "kt739: warning: printer.json: the stored Copies 4294967295";
    write_text(folder_ / "own.json", "{\"cards\": [" + own + "]}");
    // The second card has no count of its own, so it falls back on the stored one. That single
    // card is enough to bring the warning back.
    write_text(folder_ / "mixed.json", "{\"cards\": [" + own + ", {\"elements\": []}]}");
    const run_result owned = run(folder_, {"print", "own.json", "--printer-file", "printer.json"});
    EXPECT_EQ(owned.status, 0) << owned.err;
    EXPECT_EQ(owned.err.find(warning), std::string::npos) << owned.err;
    const run_result mixed =
        run(folder_, {"print", "mixed.json", "--printer-file", "printer.json"});
    EXPECT_EQ(mixed.status, 0) << mixed.err;
    EXPECT_NE(mixed.err.find(warning), std::string::npos) << mixed.err;
}

TEST_F(Program, SettingsCommandWarnsToo) {
    const run_result result = run(folder_, {"settings", "--set", "Copies=0"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The text is the same as in the CopiesZero case of `print`. Here it is all there is on
    // standard error, as the record itself goes to standard output.
    EXPECT_EQ(result.err, "kt739: warning: --set Copies=0: an application's Copies is taken only "
                          "as 1 to 9999; the driver keeps 1\n");
}

TEST_F(Program, DemoWritesTheSampleAndItsPreview) {
    // For `demo`, `-o` names a folder and not a file. It does not exist yet, so the command has to
    // make it before writing the two files.
    const run_result result = run(folder_, {"demo", "-o", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("out/sample-card.prn"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("out/sample-card.png"), std::string::npos) << result.out;
    const decoded_image preview = read_image(folder_ / "out" / "sample-card.png");
    EXPECT_EQ(preview.size().cx, 648);
    EXPECT_EQ(preview.size().cy, 1027);
}

} // namespace
} // namespace kt739::tools::test
