// The program's data merge as a person runs it: a layout and a CSV file with a photo per row
// print the cards that the same layout written out per row prints, --rows picks among them, and
// every refusal comes before any output is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "files/file_read.h"
#include "program_runner.h"

namespace kt739::tools::test {
namespace {

// Runs the built program in a scratch folder and judges it by its exit status, its standard error
// and the pages in the file it writes. For the merge tests a fixture first prints a layout with
// the values already in place, and that output is the reference a merged run is compared with, as
// dots or as bytes. Progress is checked through a pseudo-terminal, other runs through captured
// files. Refusals have a smaller fixture and a table of cases, which check that nothing was left
// behind as well as what was said.
const std::string merge_layout = R"({"cards": [{"elements": [
    {"type": "image", "src": "{{photo}}", "x": 3, "y": 3, "width": 20, "height": 25},
    {"type": "text", "text": "{{name}}", "x": 26, "y": 5, "size": 9, "color": "{{colour}}"},
    {"type": "barcode", "symbology": "code128", "data": "{{id}}", "x": 26, "y": 14,
     "width": 26, "height": 12}]}]})";

// The same cards written out, one per row.
std::string written_out(const std::vector<std::vector<std::string>>& rows) {
    // Joins one card object per row into a layout without placeholders. Values go into the JSON as
    // they are, so a quote or backslash in a row must already be escaped for JSON.
    std::string cards;
    for (const auto& row : rows) {
        // The photo gets "data/photos/" here but "photos/" in the CSV file: a plain layout's path
        // starts from the layout's folder, a merged one from the folder of the CSV file. Both lead
        // to the same picture.
        cards += std::string(cards.empty() ? "" : ", ") + R"({"elements": [
            {"type": "image", "src": "data/photos/)" +
                 row[0] + R"(", "x": 3, "y": 3,
             "width": 20, "height": 25},
            {"type": "text", "text": ")" +
                 row[1] + R"(", "x": 26, "y": 5, "size": 9,
             "color": ")" +
                 row[2] + R"("},
            {"type": "barcode", "symbology": "code128", "data": ")" +
                 row[3] + R"(",
             "x": 26, "y": 14, "width": 26, "height": 12}]})";
    }
    return "{\"cards\": [" + cards + "]}";
}

// Photo, name, colour and id, in the order written_out() indexes them. The second name reaches the
// JSON as Al \"Big\" Jones and is read as Al "Big" Jones, the same text the CSV file writes with
// doubled quotes. A change here needs the same change in the CSV text in SetUp().
const std::vector<std::vector<std::string>> people = {
    {"jo.png", "Smith, Jo", "#000000", "0739-0001"},
    {"al.png", "Al \\\"Big\\\" Jones", "#ff0000", "0739-0002"},
    {"sam.png", "Sam Lee", "#0000ff", "0739-0003"},
};

// Holds the inputs and the reference print for the merge tests. They are made anew for each test,
// so a test can add or overwrite files without touching another's.
class ProgramMerge : public testing::Test {
  protected:
    // The photos must be written before the reference is printed, since that run reads them. A
    // failed ASSERT in here keeps the test body from running, so no test compares against a
    // reference that was not made.
    void SetUp() override {
        std::filesystem::create_directories(folder_ / "data/photos");
        // Photos of their own: a dark block in a different corner of each.
        const std::vector<std::pair<int, int>> corners = {{0, 0}, {20, 0}, {0, 25}};
        // Indexes corners by person, so a fourth person needs a fourth corner.
        for (std::size_t i = 0; i < people.size(); ++i) {
            const int width = 40, height = 50;
            std::vector<std::uint8_t> rgb(std::size_t(width * height * 3), 230);
            // A block is 20 wide and 25 high in a picture of 40 x 50, so the corner {20, 0} covers
            // x 20 to 39 and y 0 to 24, and {0, 25} covers x 0 to 19 and y 25 to 49. A corner
            // further right or down would write past its row or past the buffer.
            for (int y = corners[i].second; y < corners[i].second + 25; ++y) {
                for (int x = corners[i].first; x < corners[i].first + 20; ++x) {
                    // Three bytes a pixel, row after row: the pixel (20, 0) starts at byte 60, and
                    // (0, 25) at 25 * 40 * 3 = 3000.
                    std::fill_n(&rgb[std::size_t((y * width + x) * 3)], 3, std::uint8_t(40));
                }
            }
            write_png(folder_ / "data/photos" / people[i][0], width, height, false, rgb);
        }
        write_text(folder_ / "card.json", merge_layout);
        // A byte order mark, CRLF, a quoted comma and quotes written twice.
        write_text(folder_ / "data/people.csv",
                   "\xEF\xBB\xBFphoto,name,colour,id\r\n"
                   "photos/jo.png,\"Smith, Jo\",#000000,0739-0001\r\n"
                   "photos/al.png,\"Al \"\"Big\"\" Jones\",#ff0000,0739-0002\r\n"
                   "photos/sam.png,Sam Lee,#0000ff,0739-0003\r\n");
        // The reference comes from the same program rather than from stored bytes, so a change in
        // how cards are drawn moves both sides alike and these tests keep to what the merge does.
        write_text(folder_ / "expected.json", written_out(people));
        const run_result expected = run(folder_, {"print", "expected.json", "-o", "expected.prn"});
        ASSERT_EQ(expected.status, 0) << expected.err;
        expected_ = printer::parse_stream(read_file_bytes(folder_ / "expected.prn"));
    }

    // Parses a printed file and renders its pages in printing order, so an index is a place in the
    // output, not a row number. Portrait geometry is used for whatever page it gets, which suits
    // the layouts here, as they ask for no other orientation.
    std::vector<printer::dot_image> pages_of(const std::string& file) const {
        std::vector<printer::dot_image> pages;
        const printer::document document = printer::parse_stream(read_file_bytes(folder_ / file));
        for (const printer::page& page : document.pages) {
            pages.push_back(
                printer::render_page(page, printer::card_geometry(printer::orientation::portrait)));
        }
        return pages;
    }

    scratch_folder folder_;
    printer::document expected_;
};

// What the program writes to standard error when that is a terminal (a pseudo-terminal the
// test holds the other end of); its status in `status`.
std::string stderr_on_a_terminal(const scratch_folder& folder,
                                 const std::vector<std::string>& arguments, int& status) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    // The other end can be opened only after it has been granted and unlocked, so both calls come
    // before the spawn that opens it by name.
    EXPECT_EQ(grantpt(terminal), 0);
    EXPECT_EQ(unlockpt(terminal), 0);
    // Copied at once, because ptsname() returns a buffer that a later call may overwrite.
    const std::string other_end = ptsname(terminal);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child alone opens this end. If the test opened it too, the terminal would stay in use
    // after the program exits and the read loop would never end.
    posix_spawn_file_actions_addopen(&actions, 2, other_end.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_addclose(&actions, terminal);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    // Must outlive the spawn call, since argv() points into the strings it holds.
    program_command_line line(arguments);
    pid_t pid = -1;
    // Unlike start(), this passes no spawn attributes, so the program inherits the signal mask and
    // the ignored signals of the test process. The checks are EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    EXPECT_EQ(posix_spawn(&pid, KT739_PROGRAM_PATH, &actions, nullptr, line.argv(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Read while it runs, so that it never waits on a full terminal; the read fails once the
    // program has closed its end.
    std::string written;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        // A terminal by default turns a newline into a carriage return and a newline, so look for
        // parts of a line in this text rather than for whole lines with their ends.
        written.append(buffer, std::size_t(got));
    }
    // Waiting comes after the reading: the other way round, a program blocked on a full terminal
    // would never exit and the wait would never return.
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // A program ended by a signal has no exit status and gives -1, which cannot equal a real one.
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    close(terminal);
    return written;
}

// The sizes count as well as the dots: a 2 x 6 and a 3 x 4 picture can hold the same 12 values and
// still differ.
bool same_dots(const printer::dot_image& a, const printer::dot_image& b) {
    return a.width == b.width && a.height == b.height && a.dots == b.dots;
}

// Compares the rendered cards before the raw bytes, so that a failure names the card that differs
// and not just the file.
TEST_F(ProgramMerge, PrintsTheLayoutOncePerRow) {
    const run_result result =
        run(folder_, {"print", "card.json", "--data", "data/people.csv", "-o", "out.prn"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("printed 3 cards"), std::string::npos) << result.err;
    const std::vector<printer::dot_image> merged = pages_of("out.prn");
    const std::vector<printer::dot_image> expected = pages_of("expected.prn");
    // Both sizes are asserted because the loop and the checks below index the two lists without
    // looking at their length again.
    ASSERT_EQ(merged.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    for (std::size_t i = 0; i < merged.size(); ++i) {
        EXPECT_TRUE(same_dots(merged[i], expected[i])) << "card " << i + 1;
        // Two blank pages would be equal too, so the card must also have something on it.
        EXPECT_GT(all_dots(merged[i]), 1000u) << "card " << i + 1;
    }
    // Each row's photo, name and code are its own.
    EXPECT_FALSE(same_dots(merged[0], merged[1]));
    // Without these two checks, a program that printed one row three times in both runs would pass
    // the comparison with the reference.
    EXPECT_FALSE(same_dots(merged[1], merged[2]));
    // Covers what the rendered dots do not show, such as settings in the stream around the pages.
    EXPECT_EQ(read_file_bytes(folder_ / "out.prn"), read_file_bytes(folder_ / "expected.prn"));
}

// The lines of the text that hold the part.
std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    // Collects whole lines, so a line that holds the part twice counts once and size() gives the
    // number of messages.
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

// A family that is not installed is the job's to say once; a text too tall for its box is each
// card's own, said for the row it is on.
TEST_F(ProgramMerge, WarnsOnceAJobAndOnceForEachCardAWarningConcerns) {
    // The first text names a missing family but has no box to overflow; the second has a box of
    // height 1 for text of size 9 and names no family, so each element is there for one warning.
    // The layout uses one of the four columns, and the run must still succeed.
    write_text(folder_ / "narrow.json", R"({"cards": [{"elements": [
        {"type": "text", "text": "{{name}}", "x": 3, "y": 5, "size": 9,
         "font": "No Such Family"},
        {"type": "text", "text": "{{name}}", "x": 3, "y": 20, "width": 40, "height": 1, "size": 9}]}]})");
    const run_result result =
        run(folder_, {"print", "narrow.json", "--data", "data/people.csv", "-o", "out.prn"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The element is printed on three cards, so a warning given per card would make this 3.
    EXPECT_EQ(lines_with(result.err, "font family \"No Such Family\" is not installed").size(), 1u)
        << result.err;
    const std::vector<std::string> overflows = lines_with(result.err, "overflows its box");
    ASSERT_EQ(overflows.size(), 3u) << result.err;
    // Rows count from 1 and the list from 0, so the warning at index 0 must say "row 1: ". This
    // also fixes the order of the warnings.
    for (std::size_t row = 1; row <= 3; ++row) {
        EXPECT_NE(overflows[row - 1].find("row " + std::to_string(row) + ": "), std::string::npos)
            << overflows[row - 1];
    }
}

TEST_F(ProgramMerge, RowsPicksTheRowsCountedBelowTheHeader) {
    // The list is out of order on purpose: "3,1-2" must print rows 3, 1 and 2 as given, not
    // sorted. Row 1 is the line after the header.
    const run_result result = run(folder_, {"print", "card.json", "--data", "data/people.csv",
                                            "--rows", "3,1-2", "-o", "out.prn"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<printer::dot_image> merged = pages_of("out.prn");
    const std::vector<printer::dot_image> expected = pages_of("expected.prn");
    ASSERT_EQ(merged.size(), 3u);
    // The reference is in file order, so row 3 is expected[2] and must come out first.
    EXPECT_TRUE(same_dots(merged[0], expected[2]));
    EXPECT_TRUE(same_dots(merged[1], expected[0]));
    EXPECT_TRUE(same_dots(merged[2], expected[1]));
}

TEST_F(ProgramMerge, StandardOutputGetsTheSameBytes) {
    const run_result to_file = run(
        folder_, {"print", "card.json", "--data", "data/people.csv", "--rows", "2", "-o", "a.prn"});
    // An output named "-" is standard output, which run() captures in a file of its own, apart
    // from the messages on standard error.
    const run_result to_out =
        run(folder_, {"print", "card.json", "--data", "data/people.csv", "--rows", "2", "-o", "-"});
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    ASSERT_EQ(to_out.status, 0) << to_out.err;
    const std::vector<std::uint8_t> bytes = read_file_bytes(folder_ / "a.prn");
    // Converting char to an unsigned byte keeps its bits even where char is signed, so bytes from
    // 0x80 up compare correctly. A message mixed into standard output would make the two differ.
    EXPECT_EQ(std::vector<std::uint8_t>(to_out.out.begin(), to_out.out.end()), bytes);
}

TEST_F(ProgramMerge, ATerminalSeesEachCardAsItPrints) {
    // Starts at a value that is not success, so the check below depends on the helper having set
    // it.
    int status = -1;
    const std::string err = stderr_on_a_terminal(
        folder_, {"print", "card.json", "--data", "data/people.csv", "-o", "out.prn"}, status);
    EXPECT_EQ(status, 0) << err;
    for (const char* progress : {"card 1/3", "card 2/3", "card 3/3", "printed 3 cards"}) {
        EXPECT_NE(err.find(progress), std::string::npos) << err;
    }
}

TEST_F(ProgramMerge, ARowThatCannotPrintStopsTheJobBeforeItsFirstCard) {
    // Row 1 can print and row 2 names a photo that does not exist. A program that checked rows as
    // it printed them would get through the first card before it stopped.
    write_text(folder_ / "data/gone.csv", "photo,name,colour,id\n"
                                          "photos/jo.png,Jo,#000000,1\n"
                                          "photos/gone.png,Al,#000000,2\n");
    int status = -1;
    // Run on a terminal because that is where progress is looked for above: finding none here then
    // means that no card was begun.
    const std::string err = stderr_on_a_terminal(
        folder_, {"print", "card.json", "--data", "data/gone.csv", "-o", "out.prn"}, status);
    EXPECT_EQ(status, 2) << err;
    EXPECT_NE(err.find("data/gone.csv: row 2, column \"photo\""), std::string::npos) << err;
    // The slash matters: the error may itself speak of "card 1, element 1", while progress reads
    // "card 1/2".
    EXPECT_EQ(err.find("card 1/"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.prn"));
}

struct refusal_case {
    const char* name;
    std::vector<std::string> arguments; // after "print"
    // A range such as 2-1 is wrong in itself and gives 1, while 2-10 is wrong only against a file
    // with 2 rows and gives 2.
    int status;
    // Most cases give the whole message with its newline, so wording added at its end fails the
    // test as well.
    const char* message; // a part of standard error
};

// Lays out one folder that serves all the cases: a good file beside faulty ones, so that a case
// picks its fault by the names in its arguments.
class ProgramMergeRefuses : public testing::TestWithParam<refusal_case> {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folder_ / "data");
        // Lies beside the CSV files, because the bare name jo.png in a row is looked up from their
        // folder.
        write_png(folder_ / "data/jo.png", 1, 1, false, {1, 2, 3});
        write_text(folder_ / "card.json", one_card(R"({"type": "image", "src": "{{photo}}"},
                               {"type": "text", "text": "{{name}}"})"));
        // The misspelled placeholder is intended: it names no column of good.csv.
        write_text(folder_ / "typo.json", one_card(R"({"type": "text", "text": "{{nmae}}"})"));
        write_text(folder_ / "data/good.csv", "name,photo\nJo,jo.png\nAl,jo.png\n");
        // The faulty row stands between two good ones, so the message has to name row 2 rather
        // than the first or the last.
        write_text(folder_ / "data/gone.csv", "name,photo\nJo,jo.png\nAl,al.png\nSam,jo.png\n");
        write_text(folder_ / "data/short.csv", "name,photo\nJo,jo.png\nAl\n");
        write_text(folder_ / "data/quote.csv", "name,photo\nJo,jo.png\n\"Al,jo.png\n");
        // In the layout's folder, for the case that gives a picture where a layout belongs.
        write_png(folder_ / "photo.png", 1, 1, false, {1, 2, 3});
    }
    scratch_folder folder_;
};

TEST_P(ProgramMergeRefuses, BeforeAnyOutputIsWritten) {
    std::vector<std::string> arguments = {"print"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // Kept for the case that names this file as its output too: there the refusal must leave the
    // input as it was.
    const std::string data_before = read_file_text(folder_ / "data/good.csv");
    const run_result result = run(folder_, arguments);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.prn"));
    // Two cases give no -o, so a file named after the layout is looked for as well.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "card.prn"));
    // Searches the subfolders too, so an output begun under a temporary name and left in data/ is
    // also found.
    EXPECT_EQ(temporary_files_in(folder_), std::vector<std::filesystem::path>{});
    EXPECT_EQ(read_file_text(folder_ / "data/good.csv"), data_before);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramMergeRefuses,
    testing::Values(
        refusal_case{"MissingPhoto",
                     {"card.json", "--data", "data/gone.csv", "-o", "out.prn"},
                     2,
                     "kt739: data/gone.csv: row 2, column \"photo\": card.json: card 1, element 1 "
                     "(image): data/al.png: cannot read it: No such file or directory\n"},
        refusal_case{"PlaceholderNamingNoColumn",
                     {"typo.json", "--data", "data/good.csv", "-o", "out.prn"},
                     2,
                     "kt739: typo.json: card 1, element 1 (text): \"text\" \"{{nmae}}\" names no "
                     "column of data/good.csv; its columns are name, photo\n"},
        refusal_case{"RowWithTooFewFields",
                     {"card.json", "--data", "data/short.csv"},
                     2,
                     "kt739: data/short.csv: row 2 (line 3): 1 field, but the header has 2 "
                     "columns (name, photo)\n"},
        refusal_case{"UnclosedQuote",
                     {"card.json", "--data", "data/quote.csv"},
                     2,
                     "kt739: data/quote.csv: row 2, column \"name\" (line 3): the quoted field is "
                     "not closed before the end of the file\n"},
        refusal_case{"RowsBeyondTheData",
                     {"card.json", "--data", "data/good.csv", "--rows", "2-10", "-o", "out.prn"},
                     2,
                     "kt739: --rows \"2-10\": data/good.csv has 2 data rows\n"},
        refusal_case{"RowsBackwards",
                     {"card.json", "--data", "data/good.csv", "--rows", "2-1", "-o", "out.prn"},
                     1,
                     "kt739: --rows \"2-1\": the range 2-1 ends before it starts\n"},
        refusal_case{"RowsWithoutData",
                     {"card.json", "--rows", "1", "-o", "out.prn"},
                     1,
                     "--rows requires --data"},
        refusal_case{"DataWithSeveralInputs",
                     {"card.json", "typo.json", "--data", "data/good.csv", "-o", "out.prn"},
                     1,
                     "kt739: --data fills one layout from the data; give one layout file, not 2 "
                     "inputs\n"},
        refusal_case{"DataWithAnImage",
                     {"photo.png", "--data", "data/good.csv", "-o", "out.prn"},
                     1,
                     "kt739: photo.png: an image, not a layout; --data fills a layout's "
                     "{{column}} placeholders\n"},
        refusal_case{"DataNamingNoFile",
                     {"card.json", "--data", "", "-o", "out.prn"},
                     1,
                     "kt739: --data needs the name of a CSV file\n"},
        refusal_case{"DataMissing",
                     {"card.json", "--data", "data/none.csv", "-o", "out.prn"},
                     2,
                     "kt739: data/none.csv: cannot read it: No such file or directory\n"},
        refusal_case{"DataAsTheOutput",
                     {"card.json", "--data", "data/good.csv", "-o", "data/good.csv"},
                     2,
                     "kt739: data/good.csv: is an input of the job; give another output\n"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace kt739::tools::test
