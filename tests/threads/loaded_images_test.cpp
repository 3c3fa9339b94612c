// The job's images kept by path: each path decoded once while some card told of needs it or
// the budget keeps it, whichever threads ask for it and however many at once, and a failed
// decoding's error kept for every card that shows the image.
#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <thread>

#include "base/command_error.h"
#include "images/decoding/loaded_images.h"
#include "tools/tools_test_support.h"

namespace kt739::tools {
namespace {

using test::scratch_folder;

card card_of(const std::vector<std::filesystem::path>& images) {
    card c;
    for (const std::filesystem::path& path : images) {
        image_element image;
        image.source = path;
        element e;
        e.kind = image;
        c.elements.push_back(e);
    }
    return c;
}

// The job's order with no workers: each card told of before the card ahead of it is drawn.
void draw_in_order(loaded_images& images, const std::vector<card>& cards) {
    images.expect(cards.front());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (i + 1 < cards.size()) {
            images.expect(cards[i + 1]);
        }
        for (const element& e : cards[i].elements) {
            images.load(std::get<image_element>(e.kind).source);
        }
    }
}

// How many decodings the cards' images take when they are drawn in the job's order.
std::size_t decodings_drawing(const std::vector<card>& cards) {
    const image_loader loader;
    loaded_images images(loader);
    draw_in_order(images, cards);
    return images.decodings();
}

void write_pixel(const std::filesystem::path& path, std::uint8_t red) {
    test::write_png(path, 1, 1, false, {red, 0, 0});
}

// A gray picture of that size, its rows shaded by the number.
void write_picture(const std::filesystem::path& path, int width, int height, int number) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = std::uint8_t(i / std::size_t(width * 3) * 3 + std::size_t(number));
    }
    test::write_png(path, width, height, false, pixels);
}

TEST(LoadedImages, GivesEachImageOfACardDecodedOnce) {
    const scratch_folder folder;
    test::write_png(folder / "red.png", 2, 1, false, {255, 0, 0, 255, 0, 0});
    test::write_png(folder / "blue.png", 1, 1, false, {0, 0, 255});
    const image_loader loader;
    loaded_images images(loader);
    images.expect(card_of({folder / "red.png", folder / "blue.png", folder / "red.png"}));
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(images.load(folder / "red.png")->pixels().view().pixel(1, 0), 0x0000FFu);
        EXPECT_EQ(images.load(folder / "blue.png")->pixels().view().pixel(0, 0), 0xFF0000u);
    }
    EXPECT_EQ(images.decodings(), 2u);
}

TEST(LoadedImages, ALogoOnEveryCardIsDecodedOnceBesideEachCardsPhoto) {
    const scratch_folder folder;
    write_pixel(folder / "logo.png", 1);
    std::vector<card> cards;
    for (int i = 0; i < 40; ++i) {
        const std::filesystem::path photo = folder / ("photo-" + std::to_string(i) + ".png");
        write_pixel(photo, std::uint8_t(i));
        cards.push_back(card_of({folder / "logo.png", photo}));
    }
    EXPECT_EQ(decodings_drawing(cards), 41u);
}

TEST(LoadedImages, AnImageIsKeptAcrossCardsThatDoNotShowIt) {
    const scratch_folder folder;
    write_pixel(folder / "logo.png", 1);
    write_pixel(folder / "other.png", 2);
    const card logo = card_of({folder / "logo.png"});
    EXPECT_EQ(decodings_drawing({logo, card_of({folder / "other.png"}), card{}, logo, logo}), 2u);
}

TEST(LoadedImages, ImagesNoCardNeedsBeyondTheCountKeptAreDecodedAgain) {
    const scratch_folder folder;
    std::vector<card> cards;
    for (std::size_t i = 0; i < loaded_images::kept_images + 2; ++i) {
        const std::filesystem::path photo = folder / ("photo-" + std::to_string(i) + ".png");
        write_pixel(photo, std::uint8_t(i));
        cards.push_back(card_of({photo}));
    }
    // Two more than are kept: the last is still kept, the first not.
    cards.push_back(cards.back());
    cards.push_back(cards.front());
    EXPECT_EQ(decodings_drawing(cards), loaded_images::kept_images + 3);
}

TEST(LoadedImages, ImagesNoCardNeedsBeyondTheBytesKeptAreDecodedAgain) {
    const scratch_folder folder;
    // Three photos of 5.5 MiB each are more than the bytes kept; two are not.
    constexpr int width = 1200;
    constexpr int height = 1600;
    static_assert(3 * std::uint64_t(width * height * 3) > loaded_images::kept_bytes);
    static_assert(2 * std::uint64_t(width * height * 3) <= loaded_images::kept_bytes);
    std::vector<card> cards;
    for (int i = 0; i < 4; ++i) {
        const std::filesystem::path photo = folder / ("photo-" + std::to_string(i) + ".png");
        write_picture(photo, width, height, i);
        cards.push_back(card_of({photo}));
    }
    // The third photo's decoding drops the first, the last of the four kept the third.
    cards.push_back(cards[2]);
    cards.push_back(cards[0]);
    EXPECT_EQ(decodings_drawing(cards), 5u);
}

TEST(LoadedImages, AFailedDecodingIsKeptAndReportedEachTimeItsImageIsLoaded) {
    const scratch_folder folder;
    test::write_png(folder / "good.png", 1, 1, false, {1, 2, 3});
    const image_loader loader;
    loaded_images images(loader);
    images.expect(card_of({folder / "missing.png", folder / "good.png", folder / "missing.png"}));
    EXPECT_EQ(images.load(folder / "good.png")->size().cx, 1);
    for (int round = 0; round < 3; ++round) {
        try {
            images.load(folder / "missing.png");
            FAIL() << "no error";
        } catch (const command_error& error) {
            EXPECT_EQ(error.status(), exit_status::bad_input);
            EXPECT_EQ(std::string(error.what()), (folder / "missing.png").string() +
                                                     ": cannot read it: No such file or directory");
        }
    }
    EXPECT_EQ(images.decodings(), 2u);
}

TEST(LoadedImages, ThreadsAskingForTheSameImagesAtOnceShareOneDecodingOfEach) {
    const scratch_folder folder;
    constexpr std::size_t paths = 12;
    constexpr std::size_t threads = 8;
    std::vector<std::filesystem::path> photos;
    for (std::size_t i = 0; i < paths; ++i) {
        photos.push_back(folder / ("photo-" + std::to_string(i) + ".png"));
        write_picture(photos.back(), 400, 300, int(i));
    }
    const image_loader loader;
    loaded_images images(loader);
    std::vector<std::vector<const decoded_image*>> seen(threads,
                                                        std::vector<const decoded_image*>(paths));
    std::latch start(threads);
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                start.arrive_and_wait();
                // Each thread in its own order, half of them starting on the same path.
                for (std::size_t k = 0; k < paths; ++k) {
                    const std::size_t i = (k + t / 2) % paths;
                    seen[t][i] = images.load(photos[i]).get();
                }
            });
        }
    }
    EXPECT_EQ(images.decodings(), paths);
    for (std::size_t t = 1; t < threads; ++t) {
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    }
}

// A photo large enough to be decoded ahead: the threads that load it share the one decoding, and
// each reads its rows as they come to the pixels decoded here.
TEST(LoadedImages, ThreadsLoadingAPhotoAtOnceShareItsDecodingAheadAndItsRows) {
    const scratch_folder folder;
    constexpr int width = 800, height = 600;
    static_assert(std::uint64_t(width) * height >= ahead_pixels);
    write_picture(folder / "photo.png", width, height, 5);
    const decoded_image here = read_image(folder / "photo.png");
    const engine::bitmap_view expected = here.pixels().view();
    const image_loader loader;
    loaded_images images(loader, decoding::ahead);
    constexpr std::size_t threads = 8;
    std::vector<const decoded_image*> seen(threads);
    std::vector<LONG> differing(threads, -1);
    std::latch start(threads);
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                start.arrive_and_wait();
                const std::shared_ptr<const decoded_image> photo =
                    images.load(folder / "photo.png");
                seen[t] = photo.get();
                for (LONG y = 0; y < height; ++y) {
                    if (std::memcmp(photo->row(y), expected.row(y), std::size_t(width) * 3) != 0) {
                        differing[t] = y;
                        return;
                    }
                }
            });
        }
    }
    EXPECT_EQ(images.decodings(), 1u);
    for (std::size_t t = 0; t < threads; ++t) {
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
        EXPECT_EQ(differing[t], -1) << "thread " << t;
    }
}

} // namespace
} // namespace kt739::tools
