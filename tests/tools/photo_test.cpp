// Photos: each dithering method in each ColorMode printed through the real driver and read back
// through the decoder, the tone curve, Exif orientations, tone adjustments and quarter turns.
#include <cmath>
#include <cstring>
#include <fstream>

#include "images/decoding/image_orientation.h"
#include "images/dithering/dithered_cache.h"
#include "images/dithering/dithered_image.h"
#include "tools_test_support.h"

namespace kt739::tools::test {
namespace {

// A 4 x 4 PNG of one gray level.
void write_gray_png(const std::filesystem::path& path, int level) {
    // Three equal bytes for each of the 16 pixels make a neutral gray. The level must be from 0 to
    // 255, or the cast wraps it.
    write_png(path, 4, 4, false, std::vector<std::uint8_t>(4 * 4 * 3, std::uint8_t(level)));
}

// The page of a one-card layout printed with the printer's stored ColorMode and settings.
printer::dot_image print_in_mode(const scratch_folder& folder, const std::string& elements,
                                 int color_mode, std::vector<std::string> settings = {}) {
    // Rewritten on each call, so one folder can serve several prints. The variable shares its name
    // with the namespace, but a name before :: is looked up without regard to variables, so
    // printer::orientation below still finds the namespace.
    const std::filesystem::path printer = folder / "printer.json";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before print_layout needs it.
    std::ofstream(printer) << "{\"stored_settings\": {\"private\": {\"ColorMode\": " << color_mode
                           << "}}}";
    settings_options options = options_with(std::move(settings));
    options.printer_file = printer.string();
    return page_view(print_layout(one_card(elements), options, folder.path()),
                     printer::orientation::portrait);
}

struct tone_case {
    const char* method;
    int color_mode;
};

class PrintedTones : public testing::TestWithParam<tone_case> {};

// Five patches of gray, 120 dots square, each measured inside a margin.
TEST_P(PrintedTones, DotDensityTracksTheSourceGray) {
    const tone_case& c = GetParam();
    const scratch_folder folder;
    constexpr int levels[] = {24, 72, 128, 184, 232};
    std::string elements;
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        const std::string name = "gray" + std::to_string(i) + ".png";
        write_gray_png(folder / name, levels[i]);
        // The lefts are 10, 135, 260, 385 and 510, with 5 empty dots between patches. The
        // measuring loop below repeats this formula, so the two must change together.
        elements += std::string(i == 0 ? "" : ", ") + "{\"type\": \"image\", \"src\": \"" + name +
                    "\", \"fit\": \"stretch\", \"dither\": \"" + c.method + "\", " +
                    dot_rect(10 + 125 * long(i), 100, 120, 120) + "}";
    }
    // The driver's running sum, so that the printer method halftones too.
    const printer::dot_image page =
        print_in_mode(folder, elements, c.color_mode, {"HalftoneMode=4", "PatternIndexA=2"});
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        const long left = 10 + 125 * long(i);
        // Measures 104 x 104 dots, 8 in from each side, so that dots disturbed at a patch's edge
        // do not count. For the first patch that is columns 18 to 122 of 10 to 130.
        const double measured = density(page, left + 8, 108, left + 112, 212);
        const double darkness = 1 - levels[i] / 255.0;
        const std::string method = c.method;
        double expected = darkness;
        double tolerance = 0.03;
        // These two methods lay down fewer dots than the darkness asks for, to make up for dot
        // gain, so the curve gives the expected density. The printer method is expected to follow
        // the darkness itself.
        if (method == "diffusion" || method == "ordered") {
            expected = dot_coverage(darkness);
        } else if (method == "threshold") {
            // Level 128 counts as white: 24 and 72 must print solid and 128, 184 and 232 must
            // print nothing. With no gray in between, the match has to be exact.
            expected = levels[i] < 128 ? 1 : 0;
            tolerance = 0;
        } else {
            // The one-bit surface takes the engine's halftoned stretch, coarser than a sum.
            tolerance = c.color_mode == 0 ? 0.12 : 0.03;
        }
        EXPECT_NEAR(measured, expected, tolerance) << "gray " << levels[i];
    }
}

// Four methods in four modes give 16 cases.
std::vector<tone_case> tone_cases() {
    std::vector<tone_case> cases;
    for (const char* method : {"diffusion", "ordered", "threshold", "printer"}) {
        for (int mode = 0; mode < 4; ++mode) {
            cases.push_back({method, mode});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Methods, PrintedTones, testing::ValuesIn(tone_cases()),
                         [](const testing::TestParamInfo<tone_case>& info) {
                             // Gives names such as "diffusionColorMode0". GoogleTest wants them
                             // unique and made of letters, digits and underscores, so a method
                             // name with a hyphen could not be used as it is.
                             return std::string(info.param.method) + "ColorMode" +
                                    std::to_string(info.param.color_mode);
                         });

class DitheredHandOff : public testing::TestWithParam<int> {};

// What the program dithers is what prints, dot for dot, even under the driver's running sum
// and its darkest threshold: the driver is handed black and white only.
TEST_P(DitheredHandOff, PrintedDotsAreTheProgramsDots) {
    const scratch_folder folder;
    std::vector<std::uint8_t> rgb(64 * 48 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // i / 3 is the pixel number, so the level is column * 4 + row: pixel (10, 5) is 45. At the
        // right edge it passes 255 and wraps, as 63 * 4 + 47 = 299 becomes 43. Both sides of the
        // comparison start from this same image, so the jump does no harm.
        rgb[i] = std::uint8_t((i / 3 % 64) * 4 + (i / 3 / 64));
    }
    write_png(folder / "ramp.png", 64, 48, false, rgb);
    // Right and bottom are exclusive: 350 - 50 = 300 and 285 - 60 = 225 are the width and height
    // given to dot_rect below.
    const RECTL target{50, 60, 350, 285};
    const printer::dot_image page =
        print_in_mode(folder,
                      "{\"type\": \"image\", \"src\": \"ramp.png\", \"fit\": \"stretch\", " +
                          dot_rect(target.left, target.top, 300, 225) + "}",
                      GetParam(), {"HalftoneMode=4", "Threshold=40"});
    const decoded_image image = read_image(folder / "ramp.png");
    // Must describe the same job as the layout: the whole 64 x 48 source, the same target and
    // default dithering, as the element names no method or adjustment of its own.
    const dithered_dots dots =
        dither_image(image, {{0, 0, 64, 48}, 0, target}, target, dithering{});
    std::size_t differ = 0;
    for (long y = target.top; y < target.bottom; ++y) {
        for (long x = target.left; x < target.right; ++x) {
            // The program's dots start at the target's corner and run in rows of 300, while the
            // page counts from its own corner. Page dot (52, 61) is index 1 * 300 + 2 = 302.
            const std::size_t at = std::size_t((y - target.top) * 300 + (x - target.left));
            // Differences are counted so that a mismatch gives one failure and not up to 67,500 of
            // them.
            differ += page.at(std::size_t(x), std::size_t(y)) != dots.dots[at];
        }
    }
    EXPECT_EQ(differ, 0u);
    // The total equals the count inside the target, so nothing was printed outside it.
    EXPECT_EQ(all_dots(page), dots_in(page, target.left, target.top, target.right, target.bottom));
}

INSTANTIATE_TEST_SUITE_P(ColorModes, DitheredHandOff, testing::Values(0, 1, 2, 3));

// A job's cache makes a drawing once for each image, placement and method, keeps the latest
// few, and lets an image no card holds go.
TEST(DitheredCache, DithersAnImageOnceForEachWayItIsShownAndKeepsTheLatestFew) {
    const scratch_folder folder;
    std::vector<std::uint8_t> rgb(64 * 48 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = std::uint8_t(i / 3 % 64 * 4);
    }
    write_png(folder / "ramp.png", 64, 48, false, rgb);
    auto image = std::make_shared<const decoded_image>(read_image(folder / "ramp.png"));
    const SIZEL page{648, 1016};
    const dithered_placement placement{{0, 0, 64, 48}, 0, {10, 20, 170, 140}};
    dithered_cache cache;
    const dithered_cache::drawing first = cache.upright(page, image, placement, dithering{});
    EXPECT_EQ(cache.upright(page, image, placement, dithering{}), first);
    EXPECT_EQ(cache.ditherings(), 1u);
    // Another method, turn or page each makes a drawing of its own.
    dithering ordered;
    ordered.method = dither_method::ordered;
    EXPECT_NE(cache.upright(page, image, placement, ordered), first);
    EXPECT_NE(cache.upright(page, image, {placement.source, 1, placement.target}, dithering{}),
              first);
    EXPECT_NE(cache.turned(page, image, placement.source, placement.target, 17, dithering{}),
              first);
    EXPECT_NE(cache.upright({600, 1000}, image, placement, dithering{}), first);
    EXPECT_EQ(cache.ditherings(), 5u);
    // Four asked for since, the first was let go and is made again.
    EXPECT_NE(cache.upright(page, image, placement, dithering{}), first);
    EXPECT_EQ(cache.ditherings(), 6u);
    // The same pixels decoded again are another image.
    image = std::make_shared<const decoded_image>(read_image(folder / "ramp.png"));
    cache.upright(page, image, placement, dithering{});
    EXPECT_EQ(cache.ditherings(), 7u);
}

TEST(Diffusion, KeepsASmoothRampMonotonic) {
    const scratch_folder folder;
    std::vector<std::uint8_t> rgb(256 * 4 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // Each of the four rows runs from 0 at the left to 255 at the right, one level per column.
        rgb[i] = std::uint8_t(i / 3 % 256);
    }
    write_png(folder / "ramp.png", 256, 4, false, rgb);
    const printer::dot_image page =
        print_in_mode(folder,
                      "{\"type\": \"image\", \"src\": \"ramp.png\", \"fit\": \"stretch\", " +
                          dot_rect(0, 100, 640, 200) + "}",
                      3);
    // The highest density there can be, so the first strip passes whatever it holds.
    double previous = 1;
    // Twenty strips of 32 dots, each spanning 12.8 gray levels. Rows 110 to 290 leave out 10 at
    // the top and bottom of the image.
    for (long left = 0; left < 640; left += 32) {
        const double d = density(page, left, 110, left + 32, 290);
        // The slack allows for the grain of the dithering. Small rises could add up from strip to
        // strip, so the two checks after the loop also pin the dark and the light end.
        EXPECT_LE(d, previous + 0.01) << "columns from " << left;
        previous = d;
    }
    EXPECT_GT(density(page, 0, 110, 32, 290), 0.9);
    EXPECT_LT(density(page, 608, 110, 640, 290), 0.05);
}

TEST(ToneCurve, MakesUpForTheDotGain) {
    for (double darkness : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
        // The two functions must undo each other over the whole range, ends included. The next
        // line adds that the coverage is not above the darkness it stands for, with room for
        // rounding.
        EXPECT_NEAR(printed_darkness(dot_coverage(darkness)), darkness, 1e-9);
        EXPECT_LE(dot_coverage(darkness), darkness + 1e-12);
    }
    // Black and white are left as they are.
    const tone_table table = dithering_table({});
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
}

struct adjustment_case {
    const char* name;
    // Pasted straight before the position properties, so a text that is not empty must end with a
    // comma and a space.
    const char* properties;
    double lightness; // of a mid gray after the adjustment, 0 black .. 1 white
};

class ToneAdjustment : public testing::TestWithParam<adjustment_case> {};

// A mid gray (128) printed with each adjustment: its dots follow the adjusted tone.
TEST_P(ToneAdjustment, MovesTheTonesAsAsked) {
    const scratch_folder folder;
    write_gray_png(folder / "gray.png", 128);
    const printer::dot_image page = print_in_mode(
        folder,
        std::string("{\"type\": \"image\", \"src\": \"gray.png\", \"fit\": \"stretch\", ") +
            GetParam().properties + dot_rect(100, 100, 200, 200) + "}",
        1);
    // Lightness is turned into darkness and then through the dot gain curve. For "Brighter" that
    // is 0.502 + 0.25 = 0.752 lightness, so a darkness of 0.248 goes into dot_coverage.
    EXPECT_NEAR(density(page, 108, 108, 292, 292), dot_coverage(1 - GetParam().lightness), 0.03);
}

// Contrast 1 doubles the distance from the middle: 0.5 + 2 * 0.002 = 0.504. Gamma 2 raises the
// lightness to the power 1/2, from 0.502 to about 0.709.
INSTANTIATE_TEST_SUITE_P(
    Properties, ToneAdjustment,
    testing::Values(adjustment_case{"None", "", 128 / 255.0},
                    adjustment_case{"Brighter", "\"brightness\": 0.25, ", 128 / 255.0 + 0.25},
                    adjustment_case{"Darker", "\"brightness\": -0.25, ", 128 / 255.0 - 0.25},
                    // 128 sits just above mid gray, so more contrast moves it up.
                    adjustment_case{"MoreContrast", "\"contrast\": 1, ", 2 * 128 / 255.0 - 0.5},
                    adjustment_case{"Gamma", "\"gamma\": 2, ", std::sqrt(128 / 255.0)}),
    [](const testing::TestParamInfo<adjustment_case>& info) { return info.param.name; });

using kt739::test::exif_block;

TEST(ExifOrientation, IsReadInEitherByteOrder) {
    for (int o = 1; o <= 8; ++o) {
        for (bool big : {false, true}) {
            EXPECT_EQ(exif_orientation(exif_block(o, big)), image_orientation(o));
        }
    }
}

TEST(ExifOrientation, AnythingElseGivesNone) {
    // Valid orientations run from 1 to 8, so 0 and 9 are the nearest values outside.
    EXPECT_EQ(exif_orientation(exif_block(0, false)), std::nullopt);
    EXPECT_EQ(exif_orientation(exif_block(9, true)), std::nullopt);
    // The block cut inside the orientation's entry.
    const std::vector<std::uint8_t> whole = exif_block(6, false);
    // The block is 44 bytes and the orientation's entry starts at 28. Cut to 32, it keeps the tag
    // and type but loses the count and value, so a reader that checked only where the entry starts
    // would run past the end.
    EXPECT_EQ(exif_orientation(std::span(whole).first(whole.size() - 12)), std::nullopt);
    std::vector<std::uint8_t> other = exif_block(6, false);
    other[0] = 'X';
    EXPECT_EQ(exif_orientation(other), std::nullopt);
}

// A JPEG whose stored pixels, stood upright by `orientation`, are the upright picture: black
// blocks of 16 dots at its top-left and along its right edge, the rest white.
std::vector<std::uint8_t> oriented_jpeg(int orientation) {
    constexpr int width = 64, height = 32;
    const auto upright = [](int x, int y) { return (x < 16 && y < 16) || x >= 48 ? 0 : 255; };
    const auto o = image_orientation(orientation);
    const int stored_width = swaps_axes(o) ? height : width;
    const int stored_height = swaps_axes(o) ? width : height;
    std::vector<std::uint8_t> rgb(std::size_t(stored_width * stored_height * 3));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const POINTL p = stored_point(o, x, y, stored_width, stored_height);
            std::memset(&rgb[std::size_t((p.y * stored_width + p.x) * 3)], upright(x, y), 3);
        }
    }
    return kt739::test::with_exif(encode_jpeg(stored_width, stored_height, rgb, 100), orientation);
}

TEST(ExifOrientation, EveryOrientationPrintsTheSameUprightCard) {
    const scratch_folder folder;
    std::vector<printer::dot_image> pages;
    for (int o = 1; o <= 8; ++o) {
        const std::string name = "photo" + std::to_string(o) + ".jpg";
        const std::vector<std::uint8_t> jpeg = oriented_jpeg(o);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        // The size is that of the upright picture. Where the orientation swaps the axes the stored
        // width is 32, so this fails if the turn is not applied.
        EXPECT_EQ(read_image(folder / name).size().cx, 64) << "orientation " << o;
        // The box is ten times the 64 x 32 picture, so nothing is distorted. The threshold method
        // turns small JPEG errors into clean black or white, which lets the pages be compared dot
        // for dot.
        pages.push_back(print_in_mode(folder,
                                      "{\"type\": \"image\", \"src\": \"" + name +
                                          "\", \"dither\": \"threshold\", " +
                                          dot_rect(0, 0, 640, 320) + "}",
                                      3));
    }
    // The top-left block and the right edge are black, the middle white.
    EXPECT_GT(density(pages[0], 5, 5, 155, 155), 0.99);
    EXPECT_GT(density(pages[0], 485, 5, 635, 315), 0.99);
    EXPECT_LT(density(pages[0], 165, 5, 475, 315), 0.01);
    for (int o = 2; o <= 8; ++o) {
        EXPECT_EQ(pages[std::size_t(o - 1)].dots, pages[0].dots) << "orientation " << o;
    }
}

// A landscape picture on a portrait card, given a quarter turn and no box: turned, it covers
// the card, its left half on top.
TEST(QuarterTurn, FitsAWholeCardImageToTheCardTurned) {
    const scratch_folder folder;
    std::vector<std::uint8_t> rgb(16 * 10 * 3, 255);
    for (int y = 0; y < 10; ++y) {
        // Blackens the first 8 of the 16 pixels in each row, the left half. A clockwise quarter
        // turn brings it to the top.
        std::memset(&rgb[std::size_t(y * 16 * 3)], 0, 8 * 3);
    }
    write_png(folder / "wide.png", 16, 10, false, rgb);
    for (const char* dither : {"diffusion", "printer"}) {
        const printer::dot_image page = print_in_mode(
            folder,
            std::string("{\"type\": \"image\", \"src\": \"wide.png\", \"rotate\": 90, "
                        "\"fit\": \"stretch\", \"dither\": \"") +
                dither + "\"}",
            1);
        // Rows 510 to 517, where black meets white, are left out, and so are two dots at the outer
        // edges, as stretching may blend or round there.
        EXPECT_GT(density(page, 2, 2, 646, 510), 0.98) << dither;
        EXPECT_LT(density(page, 2, 517, 646, 1025), 0.02) << dither;
    }
}

TEST(JobDither, GivesItsMethodToImagesThatNameNone) {
    const layout l = parse_layout(
        one_card("{\"type\": \"image\", \"src\": \"a.png\"}, {\"type\": \"image\", \"src\": "
                 "\"b.png\", \"dither\": \"threshold\"}"),
        "job.json", {});
    std::vector<card> cards = l.cards;
    // An image that names no method stays unset after parsing. Filling in a default this early
    // would make it look chosen, and the job's method could no longer be told to replace it.
    EXPECT_EQ(std::get<image_element>(cards[0].elements[0].kind).dither, std::nullopt);
    set_job_dither(cards, dither_method::ordered);
    EXPECT_EQ(std::get<image_element>(cards[0].elements[0].kind).dither, dither_method::ordered);
    EXPECT_EQ(std::get<image_element>(cards[0].elements[1].kind).dither, dither_method::threshold);
}

} // namespace
} // namespace kt739::tools::test
