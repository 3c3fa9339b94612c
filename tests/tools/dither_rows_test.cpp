// Images dithered a row at a time give the bytes of the same image taken, resampled, toned and
// dithered whole: levels, dots and the bitmaps drawn from them, for every method, for rows of
// any width and for the smallest images.
#include <fstream>

#include "images/dithering/dithered_image.h"
#include "images/dithering/gray_image.h"
#include "images/dithering/window_levels.h"
#include "tools_test_support.h"

namespace kt739::tools::test {
namespace {

enum class clear { none, key, alpha };

constexpr std::uint32_t key_colour = 0x00FF00; // green, red in the low byte

// The colour of pixel (x, y) of a noisy test image, as red, green, blue and alpha: with a key,
// one pixel in five is the key; with alpha, one in five is clear, one in five partly so, and the
// colours are premultiplied as decoded images hold them.
std::array<BYTE, 4> pixel_at(LONG x, LONG y, clear kind) {
    std::uint32_t noise = std::uint32_t(x * 7919 + y * 104729 + 739);
    noise = noise * 1103515245 + 12345;
    std::array<BYTE, 4> p{BYTE(noise >> 16), BYTE(noise >> 8), BYTE(noise >> 24), 255};
    const std::uint32_t share = (noise >> 4) % 5;
    if (kind == clear::key && share == 0) {
        p = {0, 255, 0, 255};
    }
    if (kind == clear::alpha && share < 2) {
        p[3] = share == 0 ? 0 : BYTE(noise >> 12 | 1);
        for (int c = 0; c < 3; ++c) {
            p[std::size_t(c)] = BYTE(p[std::size_t(c)] * p[3] / 255);
        }
    }
    return p;
}

decoded_image noise_image(LONG width, LONG height, clear kind) {
    const bool alpha = kind == clear::alpha;
    gdi::bitmap pixels = gdi::bitmap::rgb({width, height}, alpha ? BMF_32BPP : BMF_24BPP);
    const engine::bitmap_view view = pixels.view();
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const std::array<BYTE, 4> p = pixel_at(x, y, kind);
            std::copy_n(p.begin(), alpha ? 4 : 3, view.row(y) + x * (alpha ? 4 : 3));
        }
    }
    return decoded_image{std::move(pixels), alpha};
}

std::optional<std::uint32_t> key_of(clear kind) {
    return kind == clear::key ? std::optional(key_colour) : std::nullopt;
}

struct rows_case {
    const char* name;
    SIZEL image;
    RECTL area;   // of the image
    int quarters; // turned clockwise
    SIZEL size;   // drawn at
    RECTL window; // of the drawn size
    clear kind;
};

// Drawn at its own size, cropped, enlarged by whole pixels (each dot picked), shrunk or enlarged
// by parts of pixels (each dot summed), all read a row at a time, and turned (taken whole).
const rows_case rows_cases[] = {
    {"OwnSize", {61, 9}, {0, 0, 61, 9}, 0, {61, 9}, {0, 0, 61, 9}, clear::none},
    {"OwnSizeKeyed", {61, 9}, {0, 0, 61, 9}, 0, {61, 9}, {0, 0, 61, 9}, clear::key},
    {"OwnSizeAlpha", {61, 9}, {0, 0, 61, 9}, 0, {61, 9}, {0, 0, 61, 9}, clear::alpha},
    {"Cropped", {40, 30}, {3, 5, 36, 29}, 0, {33, 24}, {2, 1, 31, 23}, clear::none},
    {"CroppedAlpha", {40, 30}, {3, 5, 36, 29}, 0, {33, 24}, {2, 1, 31, 23}, clear::alpha},
    {"OneRow", {17, 1}, {0, 0, 17, 1}, 0, {17, 1}, {0, 0, 17, 1}, clear::key},
    {"OneColumn", {1, 13}, {0, 0, 1, 13}, 0, {1, 13}, {0, 0, 1, 13}, clear::none},
    {"OnePixel", {1, 1}, {0, 0, 1, 1}, 0, {1, 1}, {0, 0, 1, 1}, clear::alpha},
    {"Enlarged", {9, 7}, {0, 0, 9, 7}, 0, {27, 14}, {1, 2, 26, 13}, clear::none},
    {"EnlargedKeyed", {9, 7}, {1, 1, 9, 7}, 0, {16, 18}, {0, 0, 16, 18}, clear::key},
    {"Shrunk", {50, 40}, {0, 0, 50, 40}, 0, {21, 17}, {0, 0, 21, 17}, clear::none},
    {"ShrunkAlpha", {50, 40}, {0, 0, 50, 40}, 0, {21, 17}, {0, 0, 21, 17}, clear::alpha},
    {"ShrunkKeyedCropped", {50, 40}, {4, 6, 47, 38}, 0, {13, 11}, {2, 3, 12, 10}, clear::key},
    {"ShrunkFar", {90, 70}, {0, 0, 90, 70}, 0, {7, 6}, {0, 0, 7, 6}, clear::none},
    {"ShrunkToOneRow", {23, 19}, {0, 0, 23, 19}, 0, {11, 1}, {0, 0, 11, 1}, clear::alpha},
    {"EnlargedByParts", {9, 7}, {0, 0, 9, 7}, 0, {20, 16}, {3, 1, 19, 16}, clear::alpha},
    {"ShrunkDownOnly", {30, 40}, {0, 0, 30, 40}, 0, {30, 13}, {0, 0, 30, 13}, clear::none},
    {"Turned", {20, 11}, {0, 0, 20, 11}, 1, {11, 20}, {0, 3, 11, 20}, clear::key},
};

void PrintTo(const rows_case& c, std::ostream* out) {
    *out << c.name;
}

class WindowRows : public testing::TestWithParam<rows_case> {};

TEST_P(WindowRows, AreTheRowsOfTheWholeWindowResampled) {
    const rows_case& c = GetParam();
    const decoded_image image = noise_image(c.image.cx, c.image.cy, c.kind);
    const image_orientation turn = quarter_turn(c.quarters);
    const gray_image whole =
        resample(gray_of(image, c.area, turn, key_of(c.kind)), c.size, c.window);
    window_levels rows(image, c.area, turn, key_of(c.kind), c.size, c.window);
    ASSERT_EQ(rows.width(), whole.width);
    ASSERT_EQ(rows.height(), whole.height);
    ASSERT_EQ(rows.has_alpha(), !whole.alpha.empty());
    const std::size_t width = std::size_t(whole.width);
    for (LONG y = 0; y < rows.height(); ++y) {
        const level_row row = rows.row(y);
        const std::size_t at = std::size_t(y) * width;
        EXPECT_TRUE(std::equal(row.gray, row.gray + width, &whole.gray[at])) << "row " << y;
        if (rows.has_alpha()) {
            EXPECT_TRUE(std::equal(row.alpha, row.alpha + width, &whole.alpha[at])) << "row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, WindowRows, testing::ValuesIn(rows_cases),
                         [](const testing::TestParamInfo<rows_case>& info) {
                             return info.param.name;
                         });

struct dots_case {
    rows_case image;
    dither_method method;
};

std::vector<dots_case> dots_cases() {
    std::vector<dots_case> cases;
    for (const rows_case& c : rows_cases) {
        for (const dither_method m :
             {dither_method::diffusion, dither_method::ordered, dither_method::threshold}) {
            cases.push_back({c, m});
        }
    }
    return cases;
}

void PrintTo(const dots_case& c, std::ostream* out) {
    *out << c.image.name << " method " << int(c.method);
}

class DitheredRows : public testing::TestWithParam<dots_case> {};

// The whole window's levels toned and dithered as one block, against the dots made a row at a
// time; the window lies off the page's origin so that ordered patterns start mid-matrix.
TEST_P(DitheredRows, GiveTheDotsOfTheWholeWindow) {
    const dots_case& c = GetParam();
    const rows_case& r = c.image;
    const decoded_image image = noise_image(r.image.cx, r.image.cy, r.kind);
    const POINTL at{29, 43};
    const dithered_placement placement{
        r.area, r.quarters, {at.x, at.y, at.x + r.size.cx, at.y + r.size.cy}};
    const RECTL window{at.x + r.window.left, at.y + r.window.top, at.x + r.window.right,
                       at.y + r.window.bottom};
    dithering how;
    how.method = c.method;
    how.tone = {0.1, 0.2, 1.3};
    how.transparent = key_of(r.kind);

    gray_image whole = resample(gray_of(image, r.area, quarter_turn(r.quarters), how.transparent),
                                r.size, r.window);
    const tone_table tone = c.method == dither_method::threshold ? adjustment_table(how.tone)
                                                                 : dithering_table(how.tone);
    for (std::uint8_t& level : whole.gray) {
        level = tone[level];
    }
    std::vector<std::uint8_t> expected(whole.gray.size());
    dither(c.method, whole.gray, whole.width, whole.height, {window.left, window.top}, expected);

    const dithered_dots dots = dither_image(image, placement, window, how);
    EXPECT_EQ(dots.dots, expected);
    EXPECT_TRUE(
        std::equal(dots.alpha.begin(), dots.alpha.end(), whole.alpha.begin(), whole.alpha.end()));
}

std::string dots_case_name(const testing::TestParamInfo<dots_case>& info) {
    static const char* const names[] = {"Diffusion", "Ordered", "Threshold"};
    return std::string(info.param.image.name) + names[int(info.param.method)];
}

INSTANTIATE_TEST_SUITE_P(Methods, DitheredRows, testing::ValuesIn(dots_cases()), dots_case_name);

struct printed_case {
    const char* name;
    SIZEL size;
    clear kind;
    const char* method;
};

void PrintTo(const printed_case& c, std::ostream* out) {
    *out << c.name;
}

class PrintedRows : public testing::TestWithParam<printed_case> {};

// An image drawn at its own size prints its dots where they are, for widths that fill no whole
// byte and at a left edge off a byte: copied, keyed and blended bitmaps are packed row by row.
TEST_P(PrintedRows, PrintTheImagesDots) {
    const printed_case& c = GetParam();
    const scratch_folder folder;
    const bool alpha = c.kind == clear::alpha;
    std::vector<std::uint8_t> pixels;
    for (LONG y = 0; y < c.size.cy; ++y) {
        for (LONG x = 0; x < c.size.cx; ++x) {
            // Blending is exact only for wholly clear or opaque pixels.
            std::array<BYTE, 4> p = pixel_at(x, y, c.kind);
            p[3] = p[3] < 255 ? 0 : 255;
            pixels.insert(pixels.end(), p.begin(), p.begin() + (alpha ? 4 : 3));
        }
    }
    write_png(folder / "noise.png", int(c.size.cx), int(c.size.cy), alpha, pixels);
    const RECTL target{53, 61, 53 + c.size.cx, 61 + c.size.cy};
    const std::string keyed = c.kind == clear::key ? "\"transparent\": \"#00ff00\", " : "";
    const printer::dot_image page = page_view(
        print_layout(one_card("{\"type\": \"image\", \"src\": \"noise.png\", \"fit\": "
                              "\"stretch\", \"dither\": \"" +
                              std::string(c.method) + "\", " + keyed +
                              dot_rect(target.left, target.top, c.size.cx, c.size.cy) + "}"),
                     options_with({}), folder.path()),
        printer::orientation::portrait);
    const decoded_image image = read_image(folder / "noise.png");
    dithering how;
    how.method = dither_methods().at(c.method);
    how.transparent = key_of(c.kind);
    const dithered_dots dots =
        dither_image(image, {{0, 0, c.size.cx, c.size.cy}, 0, target}, target, how);
    std::size_t differ = 0;
    for (LONG y = 0; y < c.size.cy; ++y) {
        for (LONG x = 0; x < c.size.cx; ++x) {
            const std::size_t at = std::size_t(y * c.size.cx + x);
            const bool shown = dots.alpha.empty() || dots.alpha[at] >= 128;
            const std::uint8_t expected = shown ? dots.dots[at] : 0;
            differ +=
                page.at(std::size_t(target.left + x), std::size_t(target.top + y)) != expected;
        }
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(all_dots(page), dots_in(page, target.left, target.top, target.right, target.bottom));
}

INSTANTIATE_TEST_SUITE_P(
    Images, PrintedRows,
    testing::Values(printed_case{"Copied", {13, 7}, clear::none, "diffusion"},
                    printed_case{"CopiedOrdered", {21, 5}, clear::none, "ordered"},
                    printed_case{"CopiedOneColumn", {1, 9}, clear::none, "threshold"},
                    printed_case{"CopiedOneRow", {70, 1}, clear::none, "diffusion"},
                    printed_case{"Keyed", {13, 7}, clear::key, "diffusion"},
                    printed_case{"KeyedOrdered", {9, 3}, clear::key, "ordered"},
                    printed_case{"Blended", {13, 7}, clear::alpha, "diffusion"},
                    printed_case{"BlendedThreshold", {5, 11}, clear::alpha, "threshold"}),
    [](const testing::TestParamInfo<printed_case>& info) { return info.param.name; });

} // namespace
} // namespace kt739::tools::test
