// Shared pieces of the program's tests: layouts printed through the real driver library and
// read back through the printer's decoder, and small images written for them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <png.h>

#include "gdi/driver_library.h"
#include "images/decoding/image_file.h"
#include "images/decoding/image_source.h"
#include "layout/layout_reader.h"
#include "options/settings_options.h"
#include "printer/raster.h"
#include "printer/stream.h"
#include "printing/print_job.h"
#include "spooler/spooler_control.h"
#include "support/image_bytes.h"

namespace kt739::tools::test {

// A decoded image's pixels row after row without the rows' padding, once every row is done.
inline std::vector<std::uint8_t> pixels_of(const decoded_image& image) {
    const engine::bitmap_view view = image.pixels().view();
    const std::size_t row = std::size_t(view.width()) * (image.has_alpha ? 4 : 3);
    std::vector<std::uint8_t> out;
    for (LONG y = 0; y < view.height(); ++y) {
        out.insert(out.end(), view.row(y), view.row(y) + row);
    }
    return out;
}

// The driver the build made, or the one $KT739_DRIVER names.
inline std::filesystem::path driver_path() {
    // A variable that is set but empty counts as not set. KT739_DRIVER_PATH has to be defined when
    // this header is compiled.
    const char* variable = std::getenv("KT739_DRIVER");
    return variable != nullptr && *variable ? variable : KT739_DRIVER_PATH;
}

// A folder of its own for a test, removed with the object.
class scratch_folder {
  public:
    scratch_folder() {
        // mkdtemp writes the final name over the six X's in place, so the pattern must be a
        // modifiable string and not a literal.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kt739-tools-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    // The overload with an error code does not report a failed removal by throwing, which would
    // end the program if it left a destructor. The error is dropped.
    ~scratch_folder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Only joins the names; nothing is created.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// An RGB or RGBA image as rows of bytes, written as PNG.
inline void write_png(const std::filesystem::path& path, int width, int height, bool alpha,
                      const std::vector<std::uint8_t>& pixels) {
    // libpng's simplified interface wants the structure zeroed and the version set before the
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The stride of 0 means rows packed without padding, so the pixels must hold width * height *
    // 3 bytes, or * 4 with alpha. A failed assertion returns from this function only; the calling
    // test goes on.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
        << image.message;
}

// Left half black, right half white (alpha: right half transparent black).
inline void write_half_black_png(const std::filesystem::path& path, bool alpha = false) {
    const int width = 8, height = 4, channels = alpha ? 4 : 3;
    std::vector<std::uint8_t> pixels(std::size_t(width * height * channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[std::size_t((y * width + x) * channels)];
            const bool left = x < width / 2;
            // With alpha both halves are black in colour and only the alpha value tells them
            // apart. Code that ignored alpha would therefore print the right half too, and a test
            // can notice it.
            const std::uint8_t value = left || alpha ? 0 : 255;
            p[0] = p[1] = p[2] = value;
            if (alpha) {
                p[3] = left ? 255 : 0;
            }
        }
    }
    write_png(path, width, height, alpha, pixels);
}

// Everything but the assignments and the orientation keeps its default. An empty orientation means
// that none was asked for.
inline settings_options options_with(std::vector<std::string> assignments,
                                     std::optional<card_orientation> orientation = {}) {
    settings_options options;
    options.assignments = std::move(assignments);
    options.orientation = orientation;
    return options;
}

// The bytes the printer receives for the cards.
inline std::vector<std::uint8_t> print_bytes(const std::vector<card>& cards,
                                             const settings_options& options,
                                             const image_loader& images = image_loader()) {
    // The sink is attached to the printer's handle before anything is printed, so the job's bytes
    // are collected in memory. It is shared, so it can still be read here after the printing. The
    // driver is declared after the printer and is therefore destroyed before it.
    const printer_setup printer(options);
    const auto sink = std::make_shared<spooler::memory_sink>();
    spooler::set_sink(printer.handle(), sink);
    const gdi::driver_library driver(driver_path());
    print_cards(driver, printer, cards, u"test", images);
    return sink->bytes();
}

// The folder is handed to the parser along with the text; of the parsed layout only the cards are
// used. Images come from a default loader, so a test that needs another one calls print_bytes
// itself.
inline std::vector<std::uint8_t> print_layout(std::string_view json,
                                              const settings_options& options,
                                              const std::filesystem::path& folder = {}) {
    return print_bytes(parse_layout(json, "test.json", folder).cards, options);
}

// Page `index` as designed, a byte a dot (1 printed).
inline printer::dot_image page_view(const std::vector<std::uint8_t>& bytes,
                                    printer::orientation orientation, std::size_t index = 0) {
    const printer::document document = printer::parse_stream(bytes);
    // A function that returns a value cannot use the ASSERT macros, so a missing page is recorded
    // as a failure here and the check below returns an empty image instead of reading past the
    // pages.
    EXPECT_GT(document.pages.size(), index);
    if (document.pages.size() <= index) {
        return {};
    }
    // The orientation must be the one the cards were printed with, as the geometry is built from
    // it and not from the stream.
    return printer::render_page(document.pages[index], printer::card_geometry(orientation));
}

// Printed dots in [left, right) x [top, bottom), cut to the image.
inline std::size_t dots_in(const printer::dot_image& image, long left, long top, long right,
                           long bottom) {
    std::size_t dots = 0;
    // The limits are compared as signed numbers so that a negative left or top is cut to 0. With
    // left -5 and right 10, columns 0 to 9 are counted. A rectangle wholly outside the image gives
    // 0.
    for (long y = std::max(0L, top); y < std::min(long(image.height), bottom); ++y) {
        for (long x = std::max(0L, left); x < std::min(long(image.width), right); ++x) {
            dots += image.at(std::size_t(x), std::size_t(y));
        }
    }
    return dots;
}

inline std::size_t all_dots(const printer::dot_image& image) {
    return dots_in(image, 0, 0, long(image.width), long(image.height));
}

// The share is taken of the whole rectangle asked for, not of the part inside the image: a fully
// printed area half outside gives 0.5. The rectangle must not be empty, or the division is by
// zero.
inline double density(const printer::dot_image& image, long left, long top, long right,
                      long bottom) {
    return double(dots_in(image, left, top, right, bottom)) /
           double((right - left) * (bottom - top));
}

// Gives the four members without braces, so that they can be joined with others inside an element.
// For 1, 2, 3, 4 the text starts with "x": "1dot", "y": "2dot".
inline std::string dot_rect(long left, long top, long width, long height) {
    return "\"x\": \"" + std::to_string(left) + "dot\", \"y\": \"" + std::to_string(top) +
           "dot\", \"width\": \"" + std::to_string(width) + "dot\", \"height\": \"" +
           std::to_string(height) + "dot\"";
}

// A one-card layout of the elements (JSON objects joined by commas).
inline std::string one_card(const std::string& elements) {
    return "{\"cards\": [{\"elements\": [" + elements + "]}]}";
}

// A baseline (or progressive) JPEG of the RGB pixels at the quality.
using kt739::test::encode_jpeg;

// Red rising along x, blue along y, green at half.
inline std::vector<std::uint8_t> gray_ramp(int width, int height) {
    // Both sides must be at least 2, because the steps divide by width - 1 and height - 1. The
    // first and last columns then get exactly 0 and 255: a width of 5 gives 0, 63, 127, 191, 255,
    // rounded down.
    std::vector<std::uint8_t> rgb(std::size_t(width * height * 3));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[std::size_t((y * width + x) * 3)];
            p[0] = std::uint8_t(x * 255 / (width - 1));
            p[1] = 128;
            p[2] = std::uint8_t(y * 255 / (height - 1));
        }
    }
    return rgb;
}

} // namespace kt739::tools::test
