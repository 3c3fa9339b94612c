// Images decoded ahead of their card and kept by path for the job: each path decoded once
// while some card needs it or the budget keeps it, decodings of different images started
// ahead of their cards, and a failed decoding's error kept for the card that shows the image.
#include <gtest/gtest.h>

#include "base/command_error.h"
#include "images/images_ahead.h"
#include "tools_test_support.h"

namespace kt739::tools {
namespace {

using test::scratch_folder;

// Elements follow the order of the paths, and a path given twice becomes two elements. Only the
// source is set; every other image property keeps its default.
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

// The job's order: each card's images queued while the card before it is drawn.
void draw_in_order(images_ahead& ahead, const std::vector<card>& cards) {
    // No card comes before the first one, so it is started by itself. front() needs at least one
    // card in the list.
    ahead.start(cards.front());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (i + 1 < cards.size()) {
            // The next card is started before this card's images are loaded, so both cards' images
            // are asked for at the same time.
            ahead.start(cards[i + 1]);
        }
        for (const element& e : cards[i].elements) {
            // std::get throws on any other kind of element, so the cards given here may hold
            // images only, or nothing.
            ahead.load(std::get<image_element>(e.kind).source);
        }
    }
}

void write_pixel(const std::filesystem::path& path, std::uint8_t red) {
    test::write_png(path, 1, 1, false, {red, 0, 0});
}

// The card names red.png twice and each file is loaded three times, yet only two decodings are
// counted.
TEST(ImagesAhead, GivesEachImageOfACardDecodedOnce) {
    const scratch_folder folder;
    test::write_png(folder / "red.png", 2, 1, false, {255, 0, 0, 255, 0, 0});
    test::write_png(folder / "blue.png", 1, 1, false, {0, 0, 255});
    const image_loader loader;
    images_ahead ahead(loader);
    ahead.start(card_of({folder / "red.png", folder / "blue.png", folder / "red.png"}));
    for (int round = 0; round < 3; ++round) {
        // Pixels read as 0x00BBGGRR: the file's {255, 0, 0} comes back as 0x0000FF and its {0, 0,
        // 255} as 0xFF0000.
        EXPECT_EQ(ahead.load(folder / "red.png")->pixels.view().pixel(1, 0), 0x0000FFu);
        EXPECT_EQ(ahead.load(folder / "blue.png")->pixels.view().pixel(0, 0), 0xFF0000u);
    }
    EXPECT_EQ(ahead.decodings(), 2u);
}

// 40 photos and one logo make 41 decodings; a logo decoded for each card would make 80.
TEST(ImagesAhead, ALogoOnEveryCardIsDecodedOnceBesideEachCardsPhoto) {
    const scratch_folder folder;
    write_pixel(folder / "logo.png", 1);
    std::vector<card> cards;
    for (int i = 0; i < 40; ++i) {
        const std::filesystem::path photo = folder / ("photo-" + std::to_string(i) + ".png");
        write_pixel(photo, std::uint8_t(i));
        cards.push_back(card_of({folder / "logo.png", photo}));
    }
    const image_loader loader;
    images_ahead ahead(loader);
    draw_in_order(ahead, cards);
    EXPECT_EQ(ahead.decodings(), 41u);
}

// The logo is shown on cards 1, 4 and 5, with another image and an empty card between, and must
// still be there for card 4: two files, two decodings.
TEST(ImagesAhead, AnImageIsKeptAcrossCardsThatDoNotShowIt) {
    const scratch_folder folder;
    write_pixel(folder / "logo.png", 1);
    write_pixel(folder / "other.png", 2);
    const card logo = card_of({folder / "logo.png"});
    const image_loader loader;
    images_ahead ahead(loader);
    draw_in_order(ahead, {logo, card_of({folder / "other.png"}), card{}, logo, logo});
    EXPECT_EQ(ahead.decodings(), 2u);
}

// The count is read straight after start(), so it includes decodings begun and not yet taken. Six
// images have to be more than max_running for the rest to wait in the queue.
TEST(ImagesAhead, DifferentImagesStartDecodingBeforeTheirCardIsDrawn) {
    const scratch_folder folder;
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(folder / ("photo-" + std::to_string(i) + ".png"));
        write_pixel(paths.back(), std::uint8_t(i));
    }
    const image_loader loader;
    images_ahead ahead(loader);
    ahead.start(card_of(paths));
    EXPECT_EQ(ahead.decodings(), images_ahead::max_running);
    ahead.load(paths[0]);
    // Loading the first image makes room for exactly one more from the queue to begin.
    EXPECT_EQ(ahead.decodings(), images_ahead::max_running + 1);
    for (const std::filesystem::path& path : paths) {
        EXPECT_EQ(ahead.load(path)->size().cx, 1);
    }
    // paths[0] was loaded twice and still counts once.
    EXPECT_EQ(ahead.decodings(), paths.size());
}

// The first showing of every photo costs kept_images + 2 decodings. Showing the last again costs
// none and the first again costs one, which gives kept_images + 3.
TEST(ImagesAhead, ImagesNoCardNeedsBeyondTheBudgetAreDecodedAgain) {
    const scratch_folder folder;
    std::vector<card> cards;
    for (std::size_t i = 0; i < images_ahead::kept_images + 2; ++i) {
        const std::filesystem::path photo = folder / ("photo-" + std::to_string(i) + ".png");
        write_pixel(photo, std::uint8_t(i));
        cards.push_back(card_of({photo}));
    }
    // Two more than are kept: the last is still kept, the first not.
    cards.push_back(cards.back());
    cards.push_back(cards.front());
    const image_loader loader;
    images_ahead ahead(loader);
    draw_in_order(ahead, cards);
    EXPECT_EQ(ahead.decodings(), images_ahead::kept_images + 3);
}

// The missing file is queued first and must neither make start() throw nor hold up the good image.
// Two rounds show that the error is kept after it has been thrown once.
TEST(ImagesAhead, AFailedDecodingIsReportedWhenItsImageIsTaken) {
    const scratch_folder folder;
    test::write_png(folder / "good.png", 1, 1, false, {1, 2, 3});
    const image_loader loader;
    images_ahead ahead(loader);
    ahead.start(card_of({folder / "missing.png", folder / "good.png"}));
    EXPECT_EQ(ahead.load(folder / "good.png")->size().cx, 1);
    for (int round = 0; round < 2; ++round) {
        try {
            ahead.load(folder / "missing.png");
            // FAIL() records the failure and returns from the test; it throws nothing that the
            // catch below could take for the expected error.
            FAIL() << "no error";
        } catch (const command_error& error) {
            EXPECT_EQ(error.status(), exit_status::bad_input);
            EXPECT_EQ(std::string(error.what()), (folder / "missing.png").string() +
                                                     ": cannot read it: No such file or directory");
        }
    }
}

} // namespace
} // namespace kt739::tools
