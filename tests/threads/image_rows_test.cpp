// Images whose rows are decoded on a thread of their own while other threads read them: a reader
// gets each row as soon as it is final and sees the image's final pixels, a failed decoding gives
// its error to every reader, an image let go stops its decoding, and every kind of file decoded
// ahead is the image decoded here, or refused with the same words.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "base/command_error.h"
#include "images/decoding/image_file.h"
#include "images/decoding/image_rows.h"
#include "tools/tools_test_support.h"

namespace kt739::tools {
namespace {

constexpr LONG width = 40;
constexpr LONG height = 30;

BYTE value_at(LONG x, LONG y, int c) {
    return BYTE(x * 7 + y * 13 + c * 101);
}

// Writes one row at a time and waits for the reader to take it before it writes the next.
class row_by_row final : public row_decoder {
  public:
    void decode(image_rows& rows, std::stop_token) override {
        const engine::bitmap_view& view = rows.target();
        for (LONG y = 0; y < view.height(); ++y) {
            BYTE* pixel = view.row(y);
            for (LONG x = 0; x < view.width(); ++x, pixel += 3) {
                for (int c = 0; c < 3; ++c) {
                    pixel[c] = value_at(x, y, c);
                }
            }
            rows.publish(y + 1);
            taken.acquire();
        }
    }

    std::binary_semaphore taken{0};
};

TEST(ImageRows, AReaderGetsEachRowWhileTheRowsBelowAreStillToBeDecoded) {
    image_rows rows(gdi::bitmap::rgb({width, height}, BMF_24BPP));
    auto decoder = std::make_unique<row_by_row>();
    row_by_row& steps = *decoder;
    rows.decode_ahead(std::move(decoder));
    for (LONG y = 0; y < height; ++y) {
        // The decoder writes row y + 1 only once this row is taken.
        const BYTE* pixel = rows.row(y);
        for (LONG x = 0; x < width; ++x, pixel += 3) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(pixel[c], value_at(x, y, c)) << x << ", " << y;
            }
        }
        steps.taken.release();
    }
    const engine::bitmap_view whole = rows.pixels().view();
    EXPECT_EQ(whole.pixel(width - 1, height - 1),
              ULONG(value_at(width - 1, height - 1, 0) | value_at(width - 1, height - 1, 1) << 8 |
                    value_at(width - 1, height - 1, 2) << 16));
}

// Publishes a few rows, then meets bad data.
class fails_at_row_three final : public row_decoder {
  public:
    void decode(image_rows& rows, std::stop_token) override {
        rows.publish(3);
        started.wait();
        throw input_error("photo.jpg: the JPEG image is corrupt: Premature end of JPEG file");
    }

    std::latch started{1};
};

TEST(ImageRows, AFailedDecodingGivesItsErrorToEveryReader) {
    const decoded_image image = [] {
        auto rows = std::make_unique<image_rows>(gdi::bitmap::rgb({width, height}, BMF_24BPP));
        auto decoder = std::make_unique<fails_at_row_three>();
        fails_at_row_three& failing = *decoder;
        rows->decode_ahead(std::move(decoder));
        // The rows already final are read before the error.
        rows->row(2);
        EXPECT_EQ(rows->error(), nullptr);
        failing.started.count_down();
        return decoded_image(std::move(rows), false);
    }();
    constexpr int readers = 4;
    std::vector<std::string> messages(readers);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < readers; ++i) {
            threads.emplace_back([&, i] {
                try {
                    i % 2 == 0 ? (void)image.pixels() : (void)image.row(height - 1);
                } catch (const command_error& error) {
                    messages[std::size_t(i)] = error.what();
                }
            });
        }
    }
    for (const std::string& message : messages) {
        EXPECT_EQ(message, "photo.jpg: the JPEG image is corrupt: Premature end of JPEG file");
    }
    EXPECT_NE(image.error(), nullptr);
    // Once failed, no row is given.
    EXPECT_THROW(image.row(0), command_error);
}

// Decodes nothing until it is asked to stop.
class endless final : public row_decoder {
  public:
    explicit endless(std::atomic<bool>& stopped) : stopped_(stopped) {}
    void decode(image_rows&, std::stop_token stop) override {
        while (!stop.stop_requested()) {
            std::this_thread::yield();
        }
        stopped_ = true;
    }

  private:
    std::atomic<bool>& stopped_;
};

TEST(ImageRows, RowsLetGoStopTheirDecoding) {
    std::atomic<bool> stopped = false;
    {
        image_rows rows(gdi::bitmap::rgb({width, height}, BMF_24BPP));
        rows.decode_ahead(std::make_unique<endless>(stopped));
    }
    EXPECT_TRUE(stopped);
}

// A photo's worth of pixels: large enough to be decoded ahead, varied enough that every row
// differs.
constexpr int photo_width = 700;
constexpr int photo_height = 500;
static_assert(std::uint64_t(photo_width) * photo_height >= ahead_pixels);

std::vector<std::uint8_t> photo_pixels(int channels) {
    std::vector<std::uint8_t> pixels(std::size_t(photo_width * photo_height * channels));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = std::uint8_t((i * 2654435761u) >> 13);
    }
    for (std::size_t i = 3; channels == 4 && i < pixels.size(); i += 4) {
        pixels[i] = std::uint8_t(i / 4 % 251);
    }
    return pixels;
}

void write_to_vector(png_structp png, png_bytep data, png_size_t size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + size);
}

// The photo as a PNG of the colour type (8-bit samples), every filter allowed.
std::vector<std::uint8_t> png_file(int colour, bool interlaced) {
    const int channels = colour == PNG_COLOR_TYPE_GRAY ? 1 : colour == PNG_COLOR_TYPE_RGB ? 3 : 4;
    std::vector<std::uint8_t> pixels = photo_pixels(channels);
    std::vector<std::uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the photo";
        return {};
    }
    png_set_write_fn(png, &bytes, write_to_vector, nullptr);
    png_set_IHDR(png, info, photo_width, photo_height, 8, colour,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < photo_height; ++y) {
        rows.push_back(&pixels[std::size_t(y * photo_width * channels)]);
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::vector<std::uint8_t> jpeg_file(bool progressive, int orientation) {
    const std::vector<std::uint8_t> jpeg =
        test::encode_jpeg(photo_width, photo_height, photo_pixels(3), 90, progressive);
    return orientation == 1 ? jpeg : kt739::test::with_exif(jpeg, orientation);
}

struct photo_file {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<photo_file> photo_files() {
    return {{"BaselineJpeg", jpeg_file(false, 1)},
            {"ProgressiveJpeg", jpeg_file(true, 1)},
            {"JpegTurnedAQuarter", jpeg_file(false, 6)},
            {"JpegMirrored", jpeg_file(false, 2)},
            {"RgbPng", png_file(PNG_COLOR_TYPE_RGB, false)},
            {"RgbaPng", png_file(PNG_COLOR_TYPE_RGB_ALPHA, false)},
            {"GrayPng", png_file(PNG_COLOR_TYPE_GRAY, false)},
            {"InterlacedPng", png_file(PNG_COLOR_TYPE_RGB, true)}};
}

// The bytes of the image's rows without their padding, read through row() as they come.
std::vector<std::uint8_t> rows_of(const decoded_image& image) {
    const std::size_t row = std::size_t(image.size().cx) * (image.has_alpha ? 4 : 3);
    std::vector<std::uint8_t> out;
    for (LONG y = 0; y < image.size().cy; ++y) {
        const BYTE* pixels = image.row(y);
        out.insert(out.end(), pixels, pixels + row);
    }
    return out;
}

class DecodedAhead : public testing::TestWithParam<photo_file> {};

// Readers on several threads start on the rows as soon as the header is read.
TEST_P(DecodedAhead, ReadersOfTheRowsSeeTheImageDecodedHere) {
    const std::vector<std::uint8_t>& bytes = GetParam().bytes;
    const decoded_image here = decode_image(bytes, "photo");
    const std::vector<std::uint8_t> expected = test::pixels_of(here);
    const decoded_image ahead = decode_image(bytes, "photo", decoding::ahead);
    EXPECT_EQ(ahead.size().cx, here.size().cx);
    EXPECT_EQ(ahead.size().cy, here.size().cy);
    EXPECT_EQ(ahead.has_alpha, here.has_alpha);
    constexpr int readers = 3;
    std::vector<std::vector<std::uint8_t>> seen(readers);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < readers; ++i) {
            threads.emplace_back([&, i] { seen[std::size_t(i)] = rows_of(ahead); });
        }
    }
    for (const std::vector<std::uint8_t>& rows : seen) {
        EXPECT_TRUE(rows == expected);
    }
    EXPECT_TRUE(test::pixels_of(ahead) == expected);
}

INSTANTIATE_TEST_SUITE_P(Files, DecodedAhead, testing::ValuesIn(photo_files()),
                         [](const testing::TestParamInfo<photo_file>& info) {
                             return std::string(info.param.name);
                         });

std::string refusal_here(const std::vector<std::uint8_t>& bytes) {
    try {
        decode_image(bytes, "photo");
    } catch (const command_error& error) {
        return error.what();
    }
    return "no error";
}

// The photo's bytes cut, or its data damaged, where only decoding the rows finds it.
std::vector<photo_file> damaged_files() {
    std::vector<std::uint8_t> cut_jpeg = jpeg_file(false, 1);
    cut_jpeg.resize(cut_jpeg.size() * 6 / 10);
    std::vector<std::uint8_t> cut_turned_jpeg = jpeg_file(false, 6);
    cut_turned_jpeg.resize(cut_turned_jpeg.size() * 6 / 10);
    std::vector<std::uint8_t> cut_png = png_file(PNG_COLOR_TYPE_RGB, false);
    cut_png.resize(cut_png.size() * 6 / 10);
    // A filter type that does not exist in a late row, the chunks' checks intact.
    std::vector<std::uint8_t> rows;
    const std::vector<std::uint8_t> pixels = photo_pixels(3);
    const std::size_t row = std::size_t(photo_width) * 3;
    for (int y = 0; y < photo_height; ++y) {
        rows.push_back(y == photo_height - 10 ? 7 : 0);
        rows.insert(rows.end(), pixels.begin() + std::ptrdiff_t(y * row),
                    pixels.begin() + std::ptrdiff_t((y + 1) * row));
    }
    std::vector<std::uint8_t> filter = kt739::test::png_head(photo_width, photo_height, 8, 2);
    kt739::test::append_png_chunk(filter, "IDAT", kt739::test::zlib_stream(rows, 6));
    kt739::test::append_png_chunk(filter, "IEND", {});
    return {{"CutJpeg", cut_jpeg},
            {"CutTurnedJpeg", cut_turned_jpeg},
            {"CutPng", cut_png},
            {"PngWithAnUnknownFilter", filter}};
}

class DamagedAhead : public testing::TestWithParam<photo_file> {};

TEST_P(DamagedAhead, IsRefusedWithTheWordsOfTheDecodingHere) {
    const std::vector<std::uint8_t>& bytes = GetParam().bytes;
    const std::string expected = refusal_here(bytes);
    EXPECT_EQ(expected.rfind("photo: the ", 0), 0u) << expected;
    // The header is whole, so the image is handed out; its rows give the error.
    const decoded_image ahead = decode_image(bytes, "photo", decoding::ahead);
    EXPECT_EQ(ahead.size().cx * ahead.size().cy, photo_width * photo_height);
    std::string message = "no error";
    try {
        rows_of(ahead);
    } catch (const command_error& error) {
        message = error.what();
    }
    EXPECT_EQ(message, expected);
    EXPECT_THROW(ahead.pixels(), command_error);
    EXPECT_NE(ahead.error(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedAhead, testing::ValuesIn(damaged_files()),
                         [](const testing::TestParamInfo<photo_file>& info) {
                             return std::string(info.param.name);
                         });

// Small images are not worth a thread: their rows are all final when they are handed out.
TEST(DecodedAhead, SmallImagesAreDecodedHere) {
    std::vector<std::uint8_t> cut = test::encode_jpeg(64, 64, test::gray_ramp(64, 64));
    cut.resize(cut.size() / 2);
    EXPECT_THROW(decode_image(cut, "small", decoding::ahead), command_error);
}

} // namespace
} // namespace kt739::tools
