// The web interface in a real browser: headless Chromium loads PAPPL's pages and the card settings
// page, pictures and all, and captures each; a default changed with the form key the browser was
// given reaches the next job. Skipped where Chromium is not installed. With
// KT739_SCREENSHOT_DIR set, the captures are kept there to be looked at.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>

#include "app_server.h"
#include "printer/stream.h"
#include "programs.h"
#include "test_documents.h"
#include "web_client.h"

namespace kt739::app::test {
namespace {

constexpr int window_width = 1100, window_height = 900;

class browser_test : public testing::Test {
  protected:
    void SetUp() override {
        chromium_ = find_program("chromium");
        if (!chromium_) {
            GTEST_SKIP() << "chromium is not installed: the browser tests need Debian's chromium";
        }
        std::filesystem::create_directories(server.folder() / "device");
        server.add_printer("card", "file://" + (server.folder() / "device").string());
    }

    // Chromium as the brief for these tests has it: headless, quiet, a profile of its own.
    program_result browse(const std::vector<std::string>& action, const std::string& path) {
        const std::filesystem::path profile =
            server.folder() / ("profile-" + std::to_string(++runs_));
        std::filesystem::create_directories(profile);
        std::vector<std::string> arguments = {"--headless",
                                              "--disable-gpu",
                                              "--disable-quic",
                                              "--no-first-run",
                                              "--disable-background-networking",
                                              "--disable-component-update",
                                              "--disable-sync",
                                              "--user-data-dir=" + profile.string()};
        if (geteuid() == 0) {
            arguments.emplace_back("--no-sandbox");
        }
        arguments.insert(arguments.end(), action.begin(), action.end());
        arguments.push_back("http://127.0.0.1:" + std::to_string(server.port()) + path);
        return run_program(*chromium_, arguments,
                           {"HOME=" + server.folder().path().string(),
                            "XDG_CONFIG_HOME=" + profile.string(),
                            "XDG_CACHE_HOME=" + profile.string()},
                           server.folder().path());
    }

    struct loaded_page {
        std::string dom;
        std::filesystem::path capture;
    };

    // The page as the browser builds it, and its capture in the window's size, in one run.
    loaded_page load(const std::string& name, const std::string& path) {
        const char* kept = std::getenv("KT739_SCREENSHOT_DIR");
        const std::filesystem::path folder = kept != nullptr ? kept : server.folder().path();
        std::filesystem::create_directories(folder);
        loaded_page page{{}, folder / (name + ".png")};
        const program_result loaded = browse(
            {"--window-size=" + std::to_string(window_width) + "," + std::to_string(window_height),
             "--screenshot=" + page.capture.string(), "--dump-dom"},
            path);
        EXPECT_EQ(loaded.status, 0) << loaded.err;
        page.dom = loaded.out;
        return page;
    }

    app_server server;
    std::optional<std::filesystem::path> chromium_;
    int runs_ = 0;
};

// The capture's pixels, or nothing when it is not a PNG of the window's size.
std::optional<std::vector<std::uint8_t>> capture_pixels(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    if (!read || image.width != unsigned(window_width) || image.height != unsigned(window_height)) {
        return std::nullopt;
    }
    return pixels;
}

std::size_t dark_pixels(const std::vector<std::uint8_t>& gray) {
    return std::size_t(
        std::count_if(gray.begin(), gray.end(), [](std::uint8_t g) { return g < 96; }));
}

struct page_case {
    const char* name;
    const char* path;
    const char* shows; // text of the loaded page
};

const page_case pages[] = {
    {"home", "/", "Add Printer"},
    // It looks for network printers through the DNS-SD daemon, running or not.
    {"add-printer", "/addprinter", "Device"},
    {"status", "/card", "Card Settings"},
    {"card-settings", "/card/card", "Running sum"},
    {"media", "/card/media", "Cardstock"},
    {"printing-defaults", "/card/printing", "Halftone Method"},
    {"jobs", "/card/jobs", "Jobs"},
};

TEST_F(browser_test, loads_and_captures_every_page) {
    for (const page_case& page : pages) {
        SCOPED_TRACE(page.path);
        const loaded_page loaded = load(page.name, page.path);
        EXPECT_NE(loaded.dom.find(page.shows), std::string::npos);
        const std::optional<std::vector<std::uint8_t>> pixels = capture_pixels(loaded.capture);
        ASSERT_TRUE(pixels.has_value());
        // PAPPL's black header bar and text at the least, never a blank page.
        EXPECT_GT(dark_pixels(*pixels), std::size_t(window_width) * 40);
    }
    EXPECT_TRUE(accepts_connections(server.port()));
}

TEST_F(browser_test, the_card_settings_page_shows_every_methods_picture) {
    const std::optional<std::vector<std::uint8_t>> settings =
        capture_pixels(load("card-settings", "/card/card").capture);
    const std::optional<std::vector<std::uint8_t>> defaults =
        capture_pixels(load("printing-defaults", "/card/printing").capture);
    ASSERT_TRUE(settings && defaults);
    for (const char* method : {"threshold", "ordered-a", "ordered-b", "running-sum"}) {
        EXPECT_NE(server.log().find(std::string("/kt739/halftone-") + method + ".png"),
                  std::string::npos)
            << method;
    }
    // Five cards' worth of ink on top of the page's own.
    EXPECT_GT(dark_pixels(*settings), dark_pixels(*defaults) + 5 * 108 * 20);
}

TEST_F(browser_test, a_default_set_with_the_browsers_form_key_reaches_the_next_job) {
    const std::string key = session_key(load("card-settings", "/card/card").dom);
    ASSERT_FALSE(key.empty());
    const http_answer saved =
        http_fetch(server.port(), "/card/card",
                   "session=" + key +
                       "&kt739-halftone-method=threshold&offset-first-mm=-2.5&"
                       "offset-second-mm=0&kt739-landscape-rotation=0");
    EXPECT_EQ(banner(saved.body), "Changes saved.");
    EXPECT_NE(load("card-settings-saved", "/card/card").dom.find("value=\"threshold\" checked"),
              std::string::npos);

    const std::filesystem::path png = server.folder() / "card.png";
    tools::test::write_png(png, 648, 1027, false, page_with_box(648, 1027));
    const int id = server.print("card", png, "image/png", {job_name("after-the-page")});
    ASSERT_GT(id, 0);
    ASSERT_EQ(server.wait_for_job("card", id).state, IPP_JSTATE_COMPLETED);
    for (const auto& entry : std::filesystem::directory_iterator(server.folder() / "device")) {
        const printer::document document =
            printer::parse_stream(tools::read_file_bytes(entry.path()));
        ASSERT_EQ(document.pages.size(), 1u);
        ASSERT_TRUE(document.pages[0].header.has_value());
        // -2.5 mm at 12 dots a millimetre.
        EXPECT_EQ(document.pages[0].header->offset_first, -30);
    }
}

} // namespace
} // namespace kt739::app::test
