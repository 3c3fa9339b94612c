// Raster page headers checked against the card: the sizes and resolutions clients send pass,
// every other size, resolution, depth, colour space and line length is named.
#include <gtest/gtest.h>

#include "checks/raster_header.h"
#include "jobs/card_driver.h"

namespace kt739::app {
namespace {

struct header_case {
    const char* name;
    const char* type; // PWG raster type
    int dpi;
    // Applied to a header libcups has filled in, so a case spells out just what differs from a
    // card page.
    void (*change)(cups_page_header2_t&);
    const char* problem; // part of the message, nullptr when the page is taken
};

void PrintTo(const header_case& c, std::ostream* out) {
    *out << c.name;
}

class raster_header_test : public testing::TestWithParam<header_case> {};

TEST_P(raster_header_test, takes_the_card_and_names_what_else_it_sees) {
    const header_case& c = GetParam();
    cups_page_header2_t header;
    ASSERT_TRUE(cupsRasterInitPWGHeader(&header, pwgMediaForPWG(card_media), c.type, c.dpi, c.dpi,
                                        "one-sided", nullptr));
    c.change(header);
    const std::optional<std::string> problem = raster_header_problem(header);
    if (c.problem == nullptr) {
        // The message is streamed only when the expectation fails, and then problem holds a value
        // to dereference.
        EXPECT_FALSE(problem) << *problem;
    } else {
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    }
}

void as_is(cups_page_header2_t&) {}
// The line length follows the width, so it is worked out again after the swap; left as it was, it
// would no longer match the pixels.
void landscape(cups_page_header2_t& h) {
    std::swap(h.cupsWidth, h.cupsHeight);
    h.cupsBytesPerLine = h.cupsWidth * h.cupsBitsPerPixel / 8;
}
// This page is to be taken: its case expects no problem, so a width one dot under the one libcups
// computes still counts as the card.
void one_dot_short(cups_page_header2_t& h) {
    h.cupsWidth -= 1;
    h.cupsBytesPerLine = h.cupsWidth * h.cupsBitsPerPixel / 8;
}
void letter_width(cups_page_header2_t& h) {
    // Eight and a half inches at 305 dpi: 2440 + 152 = 2592 dots.
    h.cupsWidth = 8 * 305 + 305 / 2;
    h.cupsBytesPerLine = h.cupsWidth * h.cupsBitsPerPixel / 8;
}
void no_width(cups_page_header2_t& h) {
    h.cupsWidth = 0;
    h.cupsBytesPerLine = 0;
}
void no_height(cups_page_header2_t& h) {
    h.cupsHeight = 0;
}
void enormous_height(cups_page_header2_t& h) {
    // The largest 32-bit value has to appear in the message as 4294967295, so it must stay
    // unsigned on its way there.
    h.cupsHeight = 0xFFFFFFFF;
}
void enormous_width(cups_page_header2_t& h) {
    h.cupsWidth = 0x7FFFFFFF;
    h.cupsBytesPerLine = 0xFFFFFFFD;
}
void no_resolution(cups_page_header2_t& h) {
    h.HWResolution[0] = h.HWResolution[1] = 0;
}
void unequal_resolution(cups_page_header2_t& h) {
    // 305 and 300 are each taken when both directions have them, but not one across and the other
    // along the page.
    h.HWResolution[1] = 300;
}
void sixteen_bits(cups_page_header2_t& h) {
    h.cupsBitsPerColor = 16;
    h.cupsBitsPerPixel = 48;
    // Three colours of 16 bits are 48 bits, or 6 bytes, a pixel.
    h.cupsBytesPerLine = h.cupsWidth * 6;
}
void one_bit(cups_page_header2_t& h) {
    h.cupsBitsPerColor = 1;
    h.cupsBitsPerPixel = 1;
    // Eight pixels share a byte and the 7 rounds up: 637 pixels need (637 + 7) / 8 = 80 bytes,
    // where plain division would give 79.
    h.cupsBytesPerLine = (h.cupsWidth + 7) / 8;
}
void cmyk(cups_page_header2_t& h) {
    h.cupsColorSpace = CUPS_CSPACE_CMYK;
    h.cupsBitsPerPixel = 32;
    h.cupsBytesPerLine = h.cupsWidth * 4;
}
void black(cups_page_header2_t& h) {
    // Depth and line length stay right, so the colour space alone must get the page refused. K
    // counts ink where sGray counts light, so the same bytes would print as a negative.
    h.cupsColorSpace = CUPS_CSPACE_K;
}
void planar(cups_page_header2_t& h) {
    // Size, depth and line length stay those of the sRGB page that passes; the colour order alone
    // brings the refusal.
    h.cupsColorOrder = CUPS_ORDER_PLANAR;
}
void long_lines(cups_page_header2_t& h) {
    // Four bytes of padding are enough to have the page refused, though its size and depth are
    // right.
    h.cupsBytesPerLine += 4;
}

INSTANTIATE_TEST_SUITE_P(
    app, raster_header_test,
    testing::Values(header_case{"srgb_305", "srgb_8", 305, as_is, nullptr},
                    header_case{"sgray_300", "sgray_8", 300, as_is, nullptr},
                    header_case{"landscape_srgb_305", "srgb_8", 305, landscape, nullptr},
                    header_case{"one_dot_short", "srgb_8", 305, one_dot_short, nullptr},
                    header_case{"letter_width", "srgb_8", 305, letter_width, "not the ID-1 card"},
                    header_case{"no_width", "srgb_8", 305, no_width, "not the ID-1 card"},
                    header_case{"no_height", "sgray_8", 305, no_height, "not the ID-1 card"},
                    header_case{"enormous_height", "srgb_8", 305, enormous_height, "4294967295"},
                    header_case{"enormous_width", "srgb_8", 305, enormous_width, "2147483647"},
                    header_case{"no_resolution", "srgb_8", 305, no_resolution, "305 or 300 dpi"},
                    header_case{"600_dpi", "srgb_8", 600, as_is, "305 or 300 dpi"},
                    header_case{"unequal_resolution", "srgb_8", 305, unequal_resolution,
                                "305 x 300 dpi"},
                    header_case{"sixteen_bits", "srgb_8", 305, sixteen_bits, "48 bits a pixel"},
                    header_case{"one_bit", "sgray_8", 305, one_bit, "1 bits a pixel"},
                    header_case{"cmyk", "srgb_8", 305, cmyk, "32 bits a pixel"},
                    header_case{"black_is_zero", "sgray_8", 305, black, "colour space 3"},
                    header_case{"planar", "srgb_8", 305, planar, "24 bits a pixel"},
                    header_case{"long_lines", "srgb_8", 305, long_lines, "lines are"}),
    [](const testing::TestParamInfo<header_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kt739::app
