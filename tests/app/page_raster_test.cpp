// Raster lines drawn in bands give the bytes of the program's one drawing of the whole image,
// whatever the band height, in both colour modes and both orientations.
#include <gtest/gtest.h>

#include <cstring>

#include "jobs/card_job.h"
#include "jobs/job_settings.h"
#include "layout/layout_reader.h"
#include "printer/stream.h"
#include "test_documents.h"
#include "tools/tools_test_support.h"

namespace kt739::app {
namespace {

using test::turned_counter_clockwise;
using tools::test::scratch_folder;

// A card-sized picture with flat areas, edges and ramps, red first.
std::vector<std::uint8_t> card_picture(int width, int height) {
    std::vector<std::uint8_t> rgb(std::size_t(width * height * 3));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[std::size_t((y * width + x) * 3)];
            // The picture is a board of 37 x 23 pixel squares: at x 37, y 0 the sum is 1, odd, so
            // the pixel comes from the ramps; at x 37, y 23 it is 2, so the pixel is white.
            const bool square = (x / 37 + y / 23) % 2 != 0;
            // The ramps run over the whole picture, so a row or column drawn in the wrong place
            // has other colours. At width 648 the last column gives 647 * 255 / 648 = 254, which
            // fits the byte.
            p[0] = square ? std::uint8_t(x * 255 / width) : 255;
            p[1] = square ? std::uint8_t(y * 255 / height) : 255;
            p[2] = square ? 90 : 255;
        }
    }
    return rgb;
}

std::vector<std::uint8_t> program_bytes(const std::filesystem::path& png,
                                        const tools::settings_options& settings) {
    // The program hands the gray levels to the driver, as the printer application does.
    std::vector<tools::card> cards{tools::image_card(png)};
    tools::set_job_dither(cards, tools::dither_method::printer);
    return tools::test::print_bytes(cards, settings);
}

// Sends the picture through a card_job line by line, from the top down, and returns what reached
// the sink. The bytes are read after end_page and end, when page and job are complete.
std::vector<std::uint8_t> band_bytes(const std::vector<std::uint8_t>& rgb, int width, int height,
                                     const tools::settings_options& settings,
                                     std::uint32_t band_rows) {
    const gdi::driver_library driver(tools::test::driver_path());
    const auto sink = std::make_shared<spooler::memory_sink>();
    card_job job(driver, settings, 1, sink, u"test");
    raster_format format;
    format.width = std::uint32_t(width);
    format.height = std::uint32_t(height);
    format.bits_per_pixel = 24;
    // Three bytes a pixel with no padding, 1944 for 648 pixels, as card_picture packs its rows;
    // the loop below finds row y at y * width * 3.
    format.bytes_per_line = format.width * 3;
    job.start_page(format, band_rows);
    for (int y = 0; y < height; ++y) {
        job.write_line(std::uint32_t(y),
                       std::span(&rgb[std::size_t(y * width * 3)], format.bytes_per_line));
    }
    job.end_page();
    job.end();
    return sink->bytes();
}

struct band_case {
    const char* name;
    color_request color;
    bool landscape;
    // Lines to a band. The raster is 1027 lines high in both orientations, so bands of 64 leave 3
    // lines for the last one (16 * 64 = 1024), bands of 7 leave 5, and 2000 takes in the whole
    // page.
    std::uint32_t band_rows;
};

void PrintTo(const band_case& c, std::ostream* out) {
    *out << c.name;
}

class bands_test : public testing::TestWithParam<band_case> {};

TEST_P(bands_test, give_the_bytes_of_the_whole_image_drawn_at_once) {
    const band_case& c = GetParam();
    job_request request;
    request.color = c.color;
    request.landscape = c.landscape;
    const tools::settings_options settings = settings_for(request);
    // The device page: 648 x 1027 dots, turned in landscape.
    const int page_width = c.landscape ? 1027 : 648;
    const int page_height = c.landscape ? 648 : 1027;
    const std::vector<std::uint8_t> picture = card_picture(page_width, page_height);
    scratch_folder folder;
    tools::test::write_png(folder / "card.png", page_width, page_height, false, picture);
    const std::vector<std::uint8_t> expected = program_bytes(folder / "card.png", settings);
    // Two empty streams would compare equal, so the reference must hold a page before the
    // comparison means anything.
    ASSERT_FALSE(printer::parse_stream(expected).pages.empty());
    // The raster arrives on the portrait card whatever the page's orientation.
    const std::vector<std::uint8_t> raster =
        c.landscape ? turned_counter_clockwise(picture, page_width, page_height) : picture;
    // In landscape the turned picture is 648 wide and 1027 high, so page height and page width
    // change places in the call.
    EXPECT_EQ(band_bytes(raster, c.landscape ? page_height : page_width,
                         c.landscape ? page_width : page_height, settings, c.band_rows),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    app, bands_test,
    testing::Values(band_case{"color_portrait_bands_of_64", color_request::automatic, false, 64},
                    band_case{"color_portrait_bands_of_1", color_request::automatic, false, 1},
                    band_case{"color_portrait_one_band", color_request::automatic, false, 2000},
                    band_case{"color_landscape_bands_of_64", color_request::automatic, true, 64},
                    band_case{"mono_portrait_bands_of_64", color_request::monochrome, false, 64},
                    band_case{"mono_landscape_bands_of_7", color_request::monochrome, true, 7}),
    [](const testing::TestParamInfo<band_case>& info) { return std::string(info.param.name); });

TEST(page_raster, scales_a_raster_of_another_resolution_onto_the_whole_page) {
    // 300 dpi: 637 x 1011 pixels for the 648 x 1027 dots of the card; all black.
    const int width = 637, height = 1011;
    const std::vector<std::uint8_t> black(std::size_t(width * height * 3), 0);
    const std::vector<std::uint8_t> bytes =
        band_bytes(black, width, height, settings_for(job_request{}), 64);
    const printer::dot_image page = tools::test::page_view(bytes, printer::orientation::portrait);
    ASSERT_EQ(page.width, 648u);
    ASSERT_EQ(page.height, 1027u);
    // Unscaled, the 637 x 1011 pixels would leave 11 columns and 16 rows of the card white, so a
    // full count shows the raster was stretched to the edges.
    EXPECT_EQ(tools::test::all_dots(page), 648u * 1027u);
}

TEST(page_raster, leaves_lines_never_written_white) {
    const gdi::driver_library driver(tools::test::driver_path());
    const auto sink = std::make_shared<spooler::memory_sink>();
    card_job job(driver, settings_for(job_request{}), 1, sink, u"test");
    raster_format format{648, 1027, 8, 648};
    job.start_page(format);
    const std::vector<std::uint8_t> black(648, 0);
    for (std::uint32_t y = 100; y < 110; ++y) {
        job.write_line(y, black);
    }
    job.end_page();
    job.end();
    const printer::dot_image page =
        tools::test::page_view(sink->bytes(), printer::orientation::portrait);
    // Ten lines of 648 dots make 6480. The same count over the whole page shows that no dot fell
    // outside those lines.
    EXPECT_EQ(tools::test::dots_in(page, 0, 100, 648, 110), 6480u);
    EXPECT_EQ(tools::test::all_dots(page), 6480u);
}

TEST(page_raster, refuses_a_line_format_it_cannot_draw) {
    const gdi::driver_library driver(tools::test::driver_path());
    card_job job(driver, settings_for(job_request{}), 1, std::make_shared<spooler::memory_sink>(),
                 u"test");
    // 648 pixels at one bit are 81 bytes, so the line length agrees with the depth and the depth
    // itself is what is left to refuse.
    EXPECT_THROW(job.start_page(raster_format{648, 1027, 1, 81}), gdi::gdi_error);
}

} // namespace
} // namespace kt739::app
