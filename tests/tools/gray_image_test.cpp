// Gray levels taken from decoded images, turned, and resampled to the dots they cover.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "images/dithering/gray_image.h"

namespace kt739::tools {
namespace {

gray_image noise_image(LONG width, LONG height, bool alpha) {
    gray_image image{width, height, {}, {}};
    std::uint32_t noise = 739;
    for (LONG i = 0; i < width * height; ++i) {
        noise = noise * 1103515245 + 12345;
        image.gray.push_back(std::uint8_t(noise >> 16));
        if (alpha) {
            // Clear, opaque and partial coverage, each often.
            const std::uint8_t a = std::uint8_t(noise >> 8);
            image.alpha.push_back(a < 40 ? 0 : a > 200 ? 255 : a);
        }
    }
    return image;
}

struct own_size_case {
    bool alpha;
    RECTL window;
};

class ResampleAtOwnSize : public testing::TestWithParam<own_size_case> {};

// Each dot is its own pixel: the level as it was, and with coverage the colour's own level.
TEST_P(ResampleAtOwnSize, KeepsEachPixel) {
    const own_size_case& c = GetParam();
    const gray_image image = noise_image(37, 23, c.alpha);
    const gray_image out = resample(image, {37, 23}, c.window);
    const LONG width = c.window.right - c.window.left;
    ASSERT_EQ(out.width, width);
    ASSERT_EQ(out.height, c.window.bottom - c.window.top);
    ASSERT_EQ(out.alpha.size(), c.alpha ? out.gray.size() : 0u);
    for (LONG y = 0; y < out.height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const std::size_t from = std::size_t((c.window.top + y) * 37 + c.window.left + x);
            const std::size_t to = std::size_t(y * width + x);
            if (!c.alpha) {
                ASSERT_EQ(out.gray[to], image.gray[from]) << x << ", " << y;
                continue;
            }
            const int a = image.alpha[from];
            const int expected =
                a == 0 ? 255 : std::min(255, int(std::lround(image.gray[from] * 255.0 / a)));
            ASSERT_EQ(out.alpha[to], a) << x << ", " << y;
            ASSERT_EQ(out.gray[to], expected) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GrayImage, ResampleAtOwnSize,
                         testing::Values(own_size_case{false, {0, 0, 37, 23}},
                                         own_size_case{false, {5, 3, 20, 17}},
                                         own_size_case{true, {0, 0, 37, 23}},
                                         own_size_case{true, {1, 2, 36, 21}}));

// Enlarged three times, a pixel is a sharp block of nine dots of its level.
TEST(GrayImage, EnlargedPixelsStayBlocks) {
    const gray_image image = noise_image(7, 5, false);
    const gray_image out = resample(image, {21, 15}, {0, 0, 21, 15});
    for (LONG y = 0; y < 15; ++y) {
        for (LONG x = 0; x < 21; ++x) {
            ASSERT_EQ(out.gray[std::size_t(y * 21 + x)],
                      image.gray[std::size_t(y / 3 * 7 + x / 3)]);
        }
    }
}

// The levels of upright and turned images are the same pixels in their places; rows wide enough
// for the vectorised loop and its last few pixels.
TEST(GrayImage, TurnedImagesReadTheirPixelsInPlace) {
    const LONG w = 77, h = 4;
    gdi::bitmap pixels = gdi::bitmap::rgb({w, h}, BMF_24BPP);
    const engine::bitmap_view view = pixels.view();
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            BYTE* pixel = view.row(y) + 3 * x;
            pixel[0] = BYTE(x * 20), pixel[1] = BYTE(y * 50 + x), pixel[2] = BYTE(x * y);
        }
    }
    const decoded_image image(std::move(pixels), false);
    const RECTL area{1, 1, w - 1, h};
    const LONG aw = w - 2, ah = h - 1;
    const gray_image upright = gray_of(image, area, image_orientation::upright, std::nullopt);
    const gray_image turned = gray_of(image, area, image_orientation::turned_180, std::nullopt);
    const gray_image quarter = gray_of(image, area, image_orientation::turned_90, std::nullopt);
    ASSERT_EQ(upright.width, aw);
    ASSERT_EQ(upright.height, ah);
    ASSERT_EQ(quarter.width, ah);
    for (LONG y = 0; y < ah; ++y) {
        for (LONG x = 0; x < aw; ++x) {
            const BYTE* pixel = view.row(1 + y) + 3 * (1 + x);
            const int level = (5 * pixel[0] + 9 * pixel[1] + 2 * pixel[2]) >> 4;
            EXPECT_EQ(upright.gray[std::size_t(y * aw + x)], level);
            EXPECT_EQ(turned.gray[std::size_t((ah - 1 - y) * aw + (aw - 1 - x))], level);
            EXPECT_EQ(quarter.gray[std::size_t(x * ah + (ah - 1 - y))], level);
        }
    }
}

} // namespace
} // namespace kt739::tools
