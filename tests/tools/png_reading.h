// PNG previews read back as dots, for comparing what the program wrote with what it printed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include <png.h>

#include "printer/raster.h"

namespace kt739::tools::test {

// The picture's dots: 1 where it is darker than mid gray. Empty when it cannot be read.
inline printer::dot_image read_png_dots(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> gray(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    printer::dot_image dots{image.width, image.height, std::vector<std::uint8_t>(gray.size())};
    for (std::size_t i = 0; i < gray.size(); ++i) {
        dots.dots[i] = gray[i] < 128 ? 1 : 0;
    }
    return dots;
}

// The smallest box holding every dot, as {left, top, right, bottom} (exclusive); all -1 for
// none.
inline std::array<long, 4> dot_box(const printer::dot_image& image) {
    std::array<long, 4> box{-1, -1, -1, -1};
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            if (image.at(x, y) == 0) {
                continue;
            }
            if (box[0] < 0) {
                box = {long(x), long(y), long(x) + 1, long(y) + 1};
            }
            box = {std::min(box[0], long(x)), std::min(box[1], long(y)),
                   std::max(box[2], long(x) + 1), std::max(box[3], long(y) + 1)};
        }
    }
    return box;
}

} // namespace kt739::tools::test
