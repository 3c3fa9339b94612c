// Cards worked out ahead on worker threads: the printer gets the same bytes with no workers,
// one and many, whatever the cards hold; each image is decoded once for the job, and dithered
// once for the cards that show it alike, whichever worker asks for it; and an image that cannot be
// read fails the job with the same message, which names the data's row for a merged card.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "base/command_error.h"
#include "files/file_read.h"
#include "merge/data_merge.h"
#include "printing/cards_ahead.h"
#include "tools/tools_test_support.h"

namespace kt739::tools::test {
namespace {

// A small photo-like image, different for each number: shading and grain.
std::vector<std::uint8_t> photo_pixels(int width, int height, int number, int channels) {
    // The generator is seeded from the number alone, so the same arguments give the same pixels
    // each time, and a different number changes both the grain and the slope of the shading.
    std::mt19937 rng{std::uint32_t(number)};
    std::uniform_int_distribution<int> grain(-20, 20);
    std::vector<std::uint8_t> pixels(std::size_t(width * height * channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[std::size_t((y * width + x) * channels)];
            // The three colours are written whatever the channel count is, so channels must be 3
            // or 4: with fewer, the last pixel's colours would run past the end of the vector.
            for (int c = 0; c < 3; ++c) {
                // At x 10, y 2, number 1 and c 1 the shading is (70 + 8 + 40) % 256 = 118, and
                // grain moves it to somewhere from 98 to 138. The clamp matters near the ends: 250
                // + 20 would otherwise wrap to 14 when narrowed to a byte.
                p[c] = std::uint8_t(
                    std::clamp((x * 7 + y * (3 + number) + c * 40) % 256 + grain(rng), 0, 255));
            }
            // Opacity rises from left to right and stays short of full: at width 32 the last
            // column gets 31 * 255 / 32 = 247.
            if (channels == 4) {
                p[3] = std::uint8_t(x * 255 / width);
            }
        }
    }
    return pixels;
}

// Cards of both orientations and every kind of image drawing, each card's photos its own.
std::string mixed_job(const scratch_folder& folder, int cards) {
    std::string json = "{\"cards\": [";
    for (int i = 0; i < cards; ++i) {
        const std::string photo = "photo" + std::to_string(i) + ".png";
        const std::string shaded = "shaded" + std::to_string(i) + ".png";
        const std::string jpeg = "photo" + std::to_string(i) + ".jpg";
        // The numbers i, i + 100 and i + 200 keep the three images of a card apart from each other
        // and from those of other cards, as long as the job has at most 100 cards.
        write_png(folder / photo, 64, 48, false, photo_pixels(64, 48, i, 3));
        write_png(folder / shaded, 32, 32, true, photo_pixels(32, 32, i + 100, 4));
        const std::vector<std::uint8_t> jpeg_bytes =
            encode_jpeg(48, 64, photo_pixels(48, 64, i + 200, 3));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(folder / jpeg, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg_bytes.data()),
                   std::streamsize(jpeg_bytes.size()));
        // Cards 2, 5, 8 and so on, counted from zero, are landscape. Each card has seven elements:
        // the PNG photo is drawn three times, the JPEG twice and the shaded image once. Their
        // order matters to the test that expects an error at element 3, which is the first use of
        // the JPEG.
        json += std::string(i ? ", " : "") + "{\"orientation\": \"" +
                (i % 3 == 2 ? "landscape" : "portrait") + "\", \"elements\": [" +
                "{\"type\": \"image\", \"src\": \"" + photo + "\"}, " +
                "{\"type\": \"text\", \"text\": \"Card " + std::to_string(i) +
                "\", \"x\": 5, \"y\": 5, \"size\": 9}, " + "{\"type\": \"image\", \"src\": \"" +
                jpeg + "\", \"dither\": \"ordered\", \"rotate\": 90, " +
                dot_rect(20, 40, 120, 160) + "}, " + "{\"type\": \"image\", \"src\": \"" + photo +
                "\", \"dither\": \"threshold\", \"rotate\": 17, " + dot_rect(200, 300, 100, 80) +
                "}, " + "{\"type\": \"image\", \"src\": \"" + shaded + "\", \"opacity\": 0.6, " +
                dot_rect(300, 100, 90, 90) + "}, " + "{\"type\": \"image\", \"src\": \"" + photo +
                "\", \"transparent\": \"#000000\", \"fit\": \"cover\", " +
                dot_rect(100, 500, 150, 60) + "}, " + "{\"type\": \"image\", \"src\": \"" + jpeg +
                "\", \"dither\": \"printer\", \"contrast\": 0.3, " + dot_rect(400, 600, 120, 120) +
                "}]}";
    }
    return json + "]}";
}

// Each run has its own printer, sink, driver and image loader, so one run's output cannot mix with
// another's. An error thrown while printing passes through to the caller.
std::vector<std::uint8_t> print_with(const std::vector<card>& cards,
                                     std::optional<std::size_t> workers) {
    const printer_setup printer(options_with({"HalftoneMode=4"}));
    const auto sink = std::make_shared<spooler::memory_sink>();
    // The sink is attached before printing so that it collects the whole job; the shared pointer
    // kept here lets the bytes be read afterwards.
    spooler::set_sink(printer.handle(), sink);
    const gdi::driver_library driver(driver_path());
    print_cards(driver, printer, cards, u"test", image_loader(), {}, {}, workers);
    return sink->bytes();
}

// The job printed by workers, however many, is the bytes of the job printed without them.
void expect_alike_however_many_workers(const std::vector<card>& cards) {
    const std::vector<std::uint8_t> alone = print_with(cards, 0);
    // Without this check, two runs that both printed nothing would compare as equal.
    ASSERT_EQ(printer::parse_stream(alone).pages.size(), cards.size());
    for (const std::size_t workers : {1, 2, 5, 16}) {
        EXPECT_EQ(print_with(cards, workers), alone) << workers << " workers";
    }
}

// Every count of workers fails the job as bad input in the same words.
void expect_refused_however_many_workers(const std::vector<card>& cards,
                                         const std::string& message) {
    for (const std::size_t workers : {0, 1, 4}) {
        try {
            print_with(cards, workers);
            // Reached only if printing did not throw. It records a failure and the loop goes on to
            // the next count of workers.
            ADD_FAILURE() << "no error with " << workers << " workers";
        } catch (const command_error& error) {
            EXPECT_EQ(error.status(), exit_status::bad_input);
            EXPECT_EQ(std::string(error.what()), message) << workers << " workers";
        }
    }
}

TEST(CardsAhead, TheBytesAreTheSameHoweverManyWorkersWorkTheCardsOut) {
    const scratch_folder folder;
    const std::vector<card> cards =
        parse_layout(mixed_job(folder, 9), "job.json", folder.path()).cards;
    expect_alike_however_many_workers(cards);
}

TEST(CardsAhead, AnImageThatCannotBeReadFailsTheJobAlikeWithAndWithoutWorkers) {
    const scratch_folder folder;
    std::vector<card> cards = parse_layout(mixed_job(folder, 6), "job.json", folder.path()).cards;
    // Removed after the layout is parsed, so the failure comes while printing. The file belongs to
    // i = 4, which the message counts from one as card 5.
    std::filesystem::remove(folder / "photo4.jpg");
    expect_refused_however_many_workers(
        cards, "job.json: card 5, element 3 (image): " + (folder / "photo4.jpg").string() +
                   ": cannot read it: No such file or directory");
}

TEST(CardsAhead, ALogoOnEveryCardIsDecodedOnceBesideEachCardsPhotoHoweverManyWorkersAskForIt) {
    const scratch_folder folder;
    // The logo uses number 0 and the photos 1 to 40, so no photo is made from the logo's number.
    write_png(folder / "logo.png", 8, 8, false, photo_pixels(8, 8, 0, 3));
    std::vector<card> cards;
    for (int i = 0; i < 40; ++i) {
        card c;
        for (const std::string& name :
             {std::string("logo.png"), "photo-" + std::to_string(i) + ".png"}) {
            if (name != "logo.png") {
                write_png(folder / name, 8, 8, false, photo_pixels(8, 8, i + 1, 3));
            }
            image_element image;
            image.source = folder / name;
            image.area = layout_box{};
            element e;
            e.kind = image;
            c.elements.push_back(e);
        }
        cards.push_back(c);
    }
    const card_space space{300, 300, {648, 1016}};
    const image_loader loader;
    for (const std::size_t workers : {0, 1, 4, 16}) {
        // A new cache and a new set of cards for each count of workers, so that the decodings
        // counted below belong to this pass alone.
        dithered_cache dithered;
        cards_ahead ahead(cards, card_orientation::portrait, loader, dithered, workers,
                          decoding::here);
        ahead.set_space(card_orientation::portrait, space);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const prepared_card prepared = ahead.take(i);
            // One entry for each of the card's two images, both null: neither failed.
            EXPECT_EQ(prepared.errors, std::vector<std::exception_ptr>(2)) << i;
        }
        // One logo and forty photos, though the cards show eighty images between them.
        EXPECT_EQ(ahead.images().decodings(), 41u) << workers << " workers";
    }
}

TEST(CardsAhead, APhotoOnEveryCardIsDitheredOnceHoweverManyWorkersAskForItAndPrintsAlike) {
    const scratch_folder folder;
    write_png(folder / "photo.png", 64, 48, false, photo_pixels(64, 48, 7, 3));
    std::string json = "{\"cards\": [";
    for (int i = 0; i < 40; ++i) {
        json += std::string(i ? ", " : "") +
                "{\"elements\": [{\"type\": \"image\", \"src\": \"photo.png\"}, " +
                "{\"type\": \"image\", \"src\": \"photo.png\", \"rotate\": 17, " +
                dot_rect(200, 300, 100, 80) + "}, {\"type\": \"text\", \"text\": \"Card " +
                std::to_string(i) + "\", \"x\": 5, \"y\": 5, \"size\": 9}]}";
    }
    const std::vector<card> cards = parse_layout(json + "]}", "job.json", folder.path()).cards;
    const card_space space{300, 300, {648, 1016}};
    const image_loader loader;
    for (const std::size_t workers : {0, 1, 4, 16}) {
        // Were the cache shared between passes, later ones could find both drawings already made
        // and the count would show nothing about them.
        dithered_cache dithered;
        cards_ahead ahead(cards, card_orientation::portrait, loader, dithered, workers,
                          decoding::here);
        ahead.set_space(card_orientation::portrait, space);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            ahead.take(i);
        }
        // One upright and one turned drawing, each made once for the forty cards.
        EXPECT_EQ(dithered.ditherings(), 2u) << workers << " workers";
    }
    // The counts above cover only the preparation; this prints the same cards and compares the
    // bytes.
    expect_alike_however_many_workers(cards);
}

// Damaged in its header, or in rows decoded while the card is dithered.
TEST(CardsAhead, AnImageOfAMergedRowThatCannotBeDecodedNamesTheRowWithAndWithoutWorkers) {
    const scratch_folder folder;
    for (const char* name : {"jo.png", "al.png", "sam.png"}) {
        write_png(folder / name, 16, 16, false, photo_pixels(16, 16, name[0], 3));
    }
    write_png(folder / "photo.png", 700, 500, false, photo_pixels(700, 500, 'p', 3));
    std::vector<std::uint8_t> cut_photo = read_file_bytes(folder / "photo.png");
    // Keeps the first six tenths, so the header and the early rows survive and the data ends
    // partway through. Multiplying first matters, since 6 / 10 alone is zero in integers.
    cut_photo.resize(cut_photo.size() * 6 / 10);
    // A PNG's signature and nothing after it: found to be a PNG before the job, failing when
    // it is decoded.
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::ofstream(folder / "card.json") << one_card(
        R"({"type": "image", "src": "{{photo}}"}, {"type": "text", "text": "{{name}}"})");
    std::ofstream(folder / "people.csv") << "name,photo\nJo,jo.png\nAl,al.png\nSam,sam.png\n";
    // Both pairs deduce to a vector and a const char*, so the two messages may differ in length
    // and still share one list.
    for (const auto& [damaged, words] :
         {std::pair{signature, "not a readable PNG image: read beyond end of data"},
          std::pair{cut_photo, "the PNG image is corrupt: read beyond end of data"}}) {
        // Opening the file truncates it, so the second pass leaves nothing of the first. Al is the
        // second row of data, the header line not being counted, hence "row 2" in the message.
        std::ofstream(folder / "al.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
        const std::vector<card> cards =
            merge_files(folder / "card.json", folder / "people.csv", std::nullopt);
        // The merge itself must succeed with the damaged file in place, one card for each row, so
        // that the error comes from printing.
        ASSERT_EQ(cards.size(), 3u);
        expect_refused_however_many_workers(
            cards,
            (folder / "people.csv").string() + ": row 2: " + (folder / "card.json").string() +
                ": card 1, element 1 (image): " + (folder / "al.png").string() + ": " + words);
    }
}

} // namespace
} // namespace kt739::tools::test
