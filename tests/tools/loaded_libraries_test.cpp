// Which of the libraries behind text and barcodes a run of the program loads, as the dynamic
// loader reports it: none for work without text or barcodes, only those that a job's elements
// need otherwise; and a library that cannot be loaded is reported by name as the layout's fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "files/file_read.h"
#include "program_runner.h"

namespace kt739::tools::test {
namespace {

// Serves as the list of libraries looked for in every log and as the expected list for a barcode
// with text, which needs all four. The names come from macros set outside this file.
const std::vector<std::string> text_libraries = {KT739_FREETYPE_SONAME, KT739_FONTCONFIG_SONAME,
                                                 KT739_HARFBUZZ_SONAME, KT739_ZINT_SONAME};

// The relative "photo.png" is found only if write_photos() has put it in the same folder as the
// layout.
const std::string photo_card = one_card(
    R"({"type": "image", "src": "photo.png", "x": 0, "y": 0, "width": 54, "height": 85.6},
       {"type": "rect", "x": 5, "y": 5, "width": 10, "height": 10, "fill": "#000000"})");
const std::string text_card = one_card(R"({"type": "text", "text": "Ada", "x": 5, "y": 5})");
// Two-dimensional codes have no human-readable text; code 128 has.
const std::string qr_card = one_card(R"({"type": "barcode", "symbology": "qr", "data": "KT739",
                                         "x": 5, "y": 5, "module": "4dot"})");
const std::string code128_card =
    one_card(R"({"type": "barcode", "symbology": "code128", "data": "KT739",
                 "x": 5, "y": 5, "module": "4dot"})");

// Both files hold the same 64 by 64 grey ramp. The stream is a temporary, so the JPEG is flushed
// and closed at the end of that statement and complete when a run opens it.
void write_photos(const scratch_folder& folder) {
    write_png(folder / "photo.png", 64, 64, false, gray_ramp(64, 64));
    const std::vector<std::uint8_t> jpeg = encode_jpeg(64, 64, gray_ramp(64, 64));
    std::ofstream(folder / "photo.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
}

// A soname left out of the list is not merely ignored: the test then requires that it was not
// loaded.
struct loading_case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> loaded; // sonames of text_libraries
};

// Each case gets a new folder with every input in it, whichever one its arguments name, so a log
// can only come from that case's own run.
class LoadedLibraries : public testing::TestWithParam<loading_case> {
  protected:
    void SetUp() override {
        write_photos(folder_);
        write_text(folder_ / "photo.json", photo_card);
        write_text(folder_ / "text.json", text_card);
        write_text(folder_ / "qr.json", qr_card);
        write_text(folder_ / "code128.json", code128_card);
        // The input for the dump and preview cases. Printing the photo card reads photo.png from
        // the folder, so the photos have to be written before this.
        const std::vector<std::uint8_t> stream =
            print_layout(photo_card, settings_options{}, folder_.path());
        std::ofstream(folder_ / "card.prn", std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }

    // What the dynamic loader said it loaded, from every process of the run.
    std::string loader_log() const {
        std::string log;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            // The loader adds a dot and the process id to the name it is given, so there is one
            // file for each process; rfind from position 0 tests for the prefix.
            if (entry.path().filename().string().rfind("loader.", 0) == 0) {
                log += read_file_text(entry.path());
            }
        }
        return log;
    }

    scratch_folder folder_;
};

TEST_P(LoadedLibraries, AreThoseTheWorkNeeds) {
    // LD_DEBUG=files makes the dynamic loader log the files it handles, and LD_DEBUG_OUTPUT sends
    // that to files in the folder instead of standard error.
    const run_result result =
        run(folder_, GetParam().arguments,
            {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (folder_ / "loader").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string log = loader_log();
    // With an empty log every check that a library was not loaded would pass without proving
    // anything.
    ASSERT_FALSE(log.empty()) << "the dynamic loader wrote nothing";
    for (const std::string& soname : text_libraries) {
        const bool expected = std::find(GetParam().loaded.begin(), GetParam().loaded.end(),
                                        soname) != GetParam().loaded.end();
        // Compared in both directions: a needed library that is absent fails, and so does one
        // loaded without need.
        EXPECT_EQ(log.find("file=" + soname) != std::string::npos, expected) << soname;
    }
}

// The QR code needs zint alone, plain text the other three, and code 128 with its readable text
// all of them. The names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Runs, LoadedLibraries,
    testing::Values(
        loading_case{"Version", {"--version"}, {}},
        loading_case{"PngPhoto", {"print", "photo.png", "-o", "out.prn"}, {}},
        loading_case{"JpegPhoto", {"print", "photo.jpg", "-o", "out.prn"}, {}},
        loading_case{"PhotoLayout", {"print", "photo.json", "-o", "out.prn"}, {}},
        loading_case{"Dump", {"dump", "card.prn"}, {}},
        loading_case{"Preview", {"preview", "card.prn", "-o", "card.png"}, {}},
        loading_case{"Settings", {"settings"}, {}},
        loading_case{"Text",
                     {"print", "text.json", "-o", "out.prn"},
                     {KT739_FREETYPE_SONAME, KT739_FONTCONFIG_SONAME, KT739_HARFBUZZ_SONAME}},
        loading_case{
            "TwoDimensionalCode", {"print", "qr.json", "-o", "out.prn"}, {KT739_ZINT_SONAME}},
        loading_case{
            "BarcodeWithText", {"print", "code128.json", "-o", "out.prn"}, text_libraries}),
    [](const testing::TestParamInfo<loading_case>& info) { return info.param.name; });

// A folder that the dynamic loader searches first, holding an empty file under each soname
// named: a library that cannot be loaded, as a broken install leaves it.
std::string broken_libraries(const scratch_folder& folder,
                             const std::vector<std::string>& sonames) {
    std::filesystem::create_directories(folder / "broken");
    for (const std::string& soname : sonames) {
        // An empty file has no ELF header, so the loader finds the library by name and then fails
        // to load it.
        write_text(folder / "broken" / soname, "");
    }
    // Returned in the NAME=value form that run() takes for its environment.
    return "LD_LIBRARY_PATH=" + (folder / "broken").string();
}

// The layout pointers refer to the constant strings above, which live as long as the program.
struct broken_case {
    const char* name;
    const char* soname;
    const char* layout;
    const char* message; // after "card.json: card 1, element 1 (KIND): "
};

class BrokenLibrary : public testing::TestWithParam<broken_case> {};

// The message must go on with the soname and a colon. The loader's own reason after that is not
// compared, and no output file may be left behind.
TEST_P(BrokenLibrary, IsBadInputNamingIt) {
    const scratch_folder folder;
    write_text(folder / "card.json", GetParam().layout);
    const run_result result = run(folder, {"print", "card.json", "-o", "out.prn"},
                                  {broken_libraries(folder, {GetParam().soname})});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find(GetParam().message + std::string(GetParam().soname) + ": "),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.prn"));
}

// Text fails at different steps: FreeType and Fontconfig while the font is described, HarfBuzz
// only when the text is shaped. Zint is tried with the QR card, which needs no text library that
// could fail first.
INSTANTIATE_TEST_SUITE_P(
    Libraries, BrokenLibrary,
    testing::Values(broken_case{"FreeType", KT739_FREETYPE_SONAME, text_card.c_str(),
                                "card.json: card 1, element 1 (text): describe_font: cannot load "},
                    broken_case{"Fontconfig", KT739_FONTCONFIG_SONAME, text_card.c_str(),
                                "card.json: card 1, element 1 (text): describe_font: cannot load "},
                    broken_case{"HarfBuzz", KT739_HARFBUZZ_SONAME, text_card.c_str(),
                                "card.json: card 1, element 1 (text): shaping text: cannot load "},
                    broken_case{
                        "Zint", KT739_ZINT_SONAME, qr_card.c_str(),
                        "card.json: card 1, element 1 (barcode): barcodes are drawn by zint: "
                        "cannot load "}),
    [](const testing::TestParamInfo<broken_case>& info) { return info.param.name; });

// All four libraries are broken at once, and the output must equal that of a normal run byte for
// byte; a successful status alone would not show that the picture is unchanged.
TEST(BrokenLibraries, LeaveWorkWithoutTextAsItWas) {
    const scratch_folder folder;
    write_photos(folder);
    write_text(folder / "photo.json", photo_card);
    const std::string broken = broken_libraries(folder, text_libraries);
    for (const char* input : {"photo.jpg", "photo.png", "photo.json"}) {
        const run_result plain = run(folder, {"print", input, "-o", "plain.prn"});
        const run_result without = run(folder, {"print", input, "-o", "without.prn"}, {broken});
        ASSERT_EQ(plain.status, 0) << plain.err;
        ASSERT_EQ(without.status, 0) << without.err;
        EXPECT_EQ(read_file_bytes(folder / "without.prn"), read_file_bytes(folder / "plain.prn"))
            << input;
    }
}

} // namespace
} // namespace kt739::tools::test
