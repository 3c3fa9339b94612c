// Documents the application's tests print: a card picture with a black box on white, as PNG,
// JPEG and PWG raster, in either orientation.
#pragma once

#include <gtest/gtest.h>

#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "jobs/card_driver.h"
#include "tools/tools_test_support.h"

namespace kt739::app::test {

// The box, in page pixels of the card as designed (portrait 648 x 1027, landscape 1027 x 648).
struct box {
    long left, top, right, bottom;
};
inline constexpr box black_box{100, 200, 300, 400};

// RGB rows of a page: white, the box black.
inline std::vector<std::uint8_t> page_with_box(int width, int height, const box& b = black_box) {
    std::vector<std::uint8_t> rgb(std::size_t(width * height * 3), 255);
    for (long y = b.top; y < b.bottom; ++y) {
        std::memset(&rgb[std::size_t((y * width + b.left) * 3)], 0,
                    std::size_t(b.right - b.left) * 3);
    }
    return rgb;
}

// A JPEG of the pixels; without its JFIF segment it starts with its tables, as some cameras
// and encoders write it.
inline void write_jpeg(const std::filesystem::path& path, int width, int height,
                       const std::vector<std::uint8_t>& rgb, bool jfif = true) {
    std::vector<std::uint8_t> bytes = tools::test::encode_jpeg(width, height, rgb, 98);
    if (!jfif) {
        // The segment after the start-of-image marker: its marker, then its length.
        EXPECT_EQ(bytes[3], 0xE0);
        bytes.erase(bytes.begin() + 2, bytes.begin() + 4 + (bytes[4] << 8 | bytes[5]));
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One page of PWG raster of the card at the resolution: "srgb_8" or "sgray_8", the rows
// sampled from the portrait RGB picture of width x height pixels.
inline void write_pwg(const std::filesystem::path& path, const char* type, int dpi, int width,
                      int height, const std::vector<std::uint8_t>& rgb) {
    cups_page_header2_t header;
    ASSERT_TRUE(cupsRasterInitPWGHeader(&header, pwgMediaForPWG(card_media), type, dpi, dpi,
                                        "one-sided", nullptr));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
    ASSERT_TRUE(cupsRasterWriteHeader2(raster, &header));
    const int channels = int(header.cupsBitsPerPixel / 8);
    std::vector<unsigned char> line(header.cupsBytesPerLine);
    for (unsigned y = 0; y < header.cupsHeight; ++y) {
        const int sy = int(y * unsigned(height) / header.cupsHeight);
        for (unsigned x = 0; x < header.cupsWidth; ++x) {
            const int sx = int(x * unsigned(width) / header.cupsWidth);
            const std::uint8_t* p = &rgb[std::size_t((sy * width + sx) * 3)];
            for (int c = 0; c < channels; ++c) {
                line[x * unsigned(channels) + unsigned(c)] = channels == 1 ? p[1] : p[c];
            }
        }
        cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine);
    }
    cupsRasterClose(raster);
    close(fd);
}

// The picture turned a quarter counter-clockwise: a landscape page laid on the portrait card,
// as clients send it.
inline std::vector<std::uint8_t> turned_counter_clockwise(const std::vector<std::uint8_t>& rgb,
                                                          int width, int height) {
    std::vector<std::uint8_t> out(rgb.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::memcpy(&out[std::size_t(((width - 1 - x) * height + y) * 3)],
                        &rgb[std::size_t((y * width + x) * 3)], 3);
        }
    }
    return out;
}

} // namespace kt739::app::test
