// The card settings page: its form read strictly, its changes checked against the session's key,
// saved as the printer's defaults, kept across a restart and applied to the next job, and the
// sample card's pictures printed through the driver.
#include <gtest/gtest.h>

#include "app_server.h"
#include "gdi/driver_library.h"
#include "printer/stream.h"
#include "test_documents.h"
#include "tools/program_runner.h"
#include "web/card_preview.h"
#include "web/web_page.h"
#include "web_client.h"

namespace kt739::app::test {
namespace {

// The portrait page on which black_box is measured.
constexpr int portrait_width = 648, portrait_height = 1027;

// The four fields are text as a browser would post them; an empty expected means the whole form is
// refused.
struct form_case {
    const char* name;
    const char* method;
    const char* first;
    const char* second;
    const char* rotation;
    std::optional<card_defaults> expected;
};

void PrintTo(const form_case& c, std::ostream* out) {
    *out << c.name;
}

class form_test : public testing::TestWithParam<form_case> {};

TEST_P(form_test, reads_the_fields_or_refuses_them) {
    const form_case& c = GetParam();
    // cupsAddOption may move the array and returns the new count, so both go through every call,
    // starting from null and 0.
    cups_option_t* form = nullptr;
    int count = 0;
    count = cupsAddOption("kt739-halftone-method", c.method, count, &form);
    count = cupsAddOption("offset-first-mm", c.first, count, &form);
    count = cupsAddOption("offset-second-mm", c.second, count, &form);
    count = cupsAddOption("kt739-landscape-rotation", c.rotation, count, &form);
    const std::optional<card_defaults> read = card_defaults_from_form(count, form);
    // Freed before the assertions, so that a failing ASSERT cannot skip it. The result is compared
    // afterwards and therefore must not point into the form.
    cupsFreeOptions(count, form);
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (read) {
        EXPECT_EQ(read->halftone_method, c.expected->halftone_method);
        EXPECT_EQ(read->offset_first, c.expected->offset_first);
        EXPECT_EQ(read->offset_second, c.expected->offset_second);
        EXPECT_EQ(read->landscape_rotation, c.expected->landscape_rotation);
    }
}

// Millimetres become hundredths: "1.5" gives 150 and "-0.7" gives -70. At most one decimal is
// taken, so "1.25" is refused although it lies within the limits, and "1e1" is refused although it
// would be ten. A leading plus is allowed, and both limits, -1000 and 1000, are included.
INSTANTIATE_TEST_SUITE_P(
    app, form_test,
    testing::Values(form_case{"defaults", "auto", "0", "0.0", "0", card_defaults{"auto", 0, 0, 0}},
                    form_case{"tenths_both_ways", "running-sum", "1.5", "-0.7", "1",
                              card_defaults{"running-sum", 150, -70, 1}},
                    form_case{"the_limits", "threshold", "-10", "+10.0", "0",
                              card_defaults{"threshold", -1000, 1000, 0}},
                    form_case{"past_the_limit", "threshold", "10.1", "0", "0", std::nullopt},
                    form_case{"hundredths", "threshold", "1.25", "0", "0", std::nullopt},
                    form_case{"not_a_number", "threshold", "1e1", "0", "0", std::nullopt},
                    form_case{"empty_offset", "threshold", "", "0", "0", std::nullopt},
                    form_case{"unknown_method", "floyd", "0", "0", "0", std::nullopt},
                    form_case{"rotation_two", "auto", "0", "0", "2", std::nullopt}),
    [](const testing::TestParamInfo<form_case>& info) { return std::string(info.param.name); });

class web_page_test : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(server.folder() / "device");
        server.add_printer("card", "file://" + (server.folder() / "device").string());
        tools::test::write_png(png, portrait_width, portrait_height, false, gray_card());
    }

    // A card with grays, so that the halftone method shows in the bytes.
    static std::vector<std::uint8_t> gray_card() {
        // The box ends at row 400 and the grays begin at row 500, so the box stays whole. The gray
        // is (x + y) % 256, a diagonal ramp: at row 500 it starts at 244 and returns to 0 at x =
        // 12.
        std::vector<std::uint8_t> picture = page_with_box(portrait_width, portrait_height);
        for (int y = 500; y < portrait_height; ++y) {
            for (int x = 0; x < portrait_width; ++x) {
                std::memset(&picture[std::size_t((y * portrait_width + x) * 3)], (x + y) % 256, 3);
            }
        }
        return picture;
    }

    // The fields must already be urlencoded; only the session key is put before them.
    http_answer post_settings(const std::string& key, const std::string& fields) {
        return http_fetch(server.port(), "/card/card", "session=" + key + "&" + fields);
    }

    // Graphics, not a photo, so that the driver's halftoning shows the printer's settings.
    std::vector<std::uint8_t> print_and_read() {
        // The counter lives in the fixture, not in the server, so a job printed after a restart
        // gets a new name and is not mistaken for the one before.
        const std::string name = "job-" + std::to_string(++jobs_);
        const int id = server.print("card", png, "image/png",
                                    {keyword("print-color-mode", "color"),
                                     keyword("print-content-optimize", "graphic"), job_name(name)});
        EXPECT_GT(id, 0) << cupsLastErrorString();
        EXPECT_EQ(server.wait_for_job("card", id).state, IPP_JSTATE_COMPLETED) << server.log();
        // Matches the start of the file name, whatever ending the device gave it.
        for (const auto& entry : std::filesystem::directory_iterator(server.folder() / "device")) {
            if (entry.path().filename().string().starts_with(name)) {
                return tools::read_file_bytes(entry.path());
            }
        }
        // Fails the test here with the job's name; the empty result only lets the caller go on.
        ADD_FAILURE() << "no device file for " << name;
        return {};
    }

    // What `kt739 print` gives for the card with these settings.
    std::vector<std::uint8_t> program_bytes(int mode, int first, int second, int rotation) {
        // Each call writes the same file, so the bytes are returned rather than the path. Offsets
        // here are tenths of a millimetre, while the page's settings hold hundredths.
        const std::filesystem::path reference = server.folder() / "reference.prn";
        const tools::test::scratch_folder folder;
        const tools::test::run_result printed = tools::test::run(
            folder, {"print", png.string(), "--color", "--orientation", "portrait", "--set",
                     "HalftoneMode=" + std::to_string(mode), "--set", "Threshold=128", "--set",
                     "OffsetFirst=" + std::to_string(first), "--set",
                     "OffsetSecond=" + std::to_string(second), "--set",
                     "LandscapeRotation=" + std::to_string(rotation), "--dither", "printer", "-o",
                     reference.string()});
        EXPECT_EQ(printed.status, 0) << printed.err;
        return tools::read_file_bytes(reference);
    }

    // Must come before png, which takes its folder from it.
    app_server server;
    std::filesystem::path png = server.folder() / "card.png";
    int jobs_ = 0;
};

TEST_F(web_page_test, a_change_saved_on_the_page_prints_in_the_next_job_and_after_a_restart) {
    // The page has to be fetched first, because its form holds the key without which the post is
    // refused.
    const http_answer page = http_fetch(server.port(), "/card/card");
    ASSERT_EQ(page.status, int(HTTP_STATUS_OK));
    const http_answer saved = post_settings(session_key(page.body),
                                            "kt739-halftone-method=running-sum&offset-first-mm=1.5&"
                                            "offset-second-mm=-0.7&kt739-landscape-rotation=1");
    EXPECT_EQ(banner(saved.body), "Changes saved.");
    // The answer to the post must already show the new method as the chosen one.
    EXPECT_NE(saved.body.find("value=\"running-sum\" checked"), std::string::npos);

    // The same settings in the program's units: 1.5 mm is 15, -0.7 mm is -7, and mode 4 is
    // running-sum.
    const std::vector<std::uint8_t> expected = program_bytes(4, 15, -7, 1);
    const std::vector<std::uint8_t> printed = print_and_read();
    const printer::document document = printer::parse_stream(printed);
    ASSERT_EQ(document.pages.size(), 1u);
    ASSERT_TRUE(document.pages[0].header.has_value());
    // 1.5 mm and -0.7 mm at 12 dots a millimetre, truncated.
    EXPECT_EQ(document.pages[0].header->offset_first, 18);
    // -0.7 x 12 is -8.4, which truncates towards zero to -8; rounding down would give -9.
    EXPECT_EQ(document.pages[0].header->offset_second, -8);
    EXPECT_EQ(printed, expected);

    // Restarting shows that the settings were stored and not just held in memory: the next job
    // must match the same expected bytes.
    server.stop();
    server.start();
    EXPECT_EQ(print_and_read(), expected);
}

TEST_F(web_page_test, a_form_without_the_sessions_key_changes_nothing) {
    // Printed before the post, to have the bytes of the untouched settings for comparison.
    const std::vector<std::uint8_t> before = print_and_read();
    // The key has the form of a real one, hexadecimal digits, but is not the session's. The fields
    // themselves are all valid, so only the key can be the reason for refusal.
    const http_answer refused =
        post_settings("0123456789abcdef", "kt739-halftone-method=threshold&offset-first-mm=5&"
                                          "offset-second-mm=5&kt739-landscape-rotation=1");
    EXPECT_EQ(banner(refused.body), "Invalid form submission.");
    EXPECT_EQ(print_and_read(), before);
    // Pins down what the untouched settings are: mode 2, which is ordered-a, with no offset and no
    // rotation.
    EXPECT_EQ(before, program_bytes(2, 0, 0, 0));
}

TEST_F(web_page_test, a_form_with_bad_values_changes_nothing) {
    const http_answer page = http_fetch(server.port(), "/card/card");
    // Here the key is right and one value is wrong: 11 mm is past the limit of 10. The valid
    // threshold method sent with it must not be saved either, which the printed bytes below show.
    const http_answer refused =
        post_settings(session_key(page.body), "kt739-halftone-method=threshold&"
                                              "offset-first-mm=11&offset-second-mm=0&"
                                              "kt739-landscape-rotation=0");
    EXPECT_NE(banner(refused.body).find("Bad card settings"), std::string::npos);
    EXPECT_EQ(print_and_read(), program_bytes(2, 0, 0, 0));
}

TEST_F(web_page_test, the_pictures_are_the_sample_card_printed_in_each_method) {
    const gdi::driver_library driver(KT739_DRIVER_PATH);
    std::vector<std::vector<std::uint8_t>> pictures;
    // Pairs each name in the picture's address with the driver's mode number.
    for (const auto& [name, mode] : {std::pair{"threshold", 1}, std::pair{"ordered-a", 2},
                                     std::pair{"ordered-b", 3}, std::pair{"running-sum", 4}}) {
        const http_answer picture =
            http_fetch(server.port(), std::string("/kt739/halftone-") + name + ".png");
        ASSERT_EQ(picture.status, int(HTTP_STATUS_OK)) << name;
        // Rendered here through the driver and compared byte for byte with what the server sent.
        const std::vector<std::uint8_t> expected = render_card_preview(driver, mode);
        EXPECT_EQ(std::vector<std::uint8_t>(picture.body.begin(), picture.body.end()), expected)
            << name;
        pictures.push_back(expected);
    }
    // Compares neighbours only, three comparisons for the four pictures, so that a mode number
    // without effect on the driver is noticed.
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        EXPECT_NE(pictures[i], pictures[i - 1]);
    }
}

} // namespace
} // namespace kt739::app::test
