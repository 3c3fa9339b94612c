// Every element type printed through the real driver in each ColorMode and orientation, checked
// through the decoder's page view against what the element should cover.
#include <fstream>

#include "tools_test_support.h"

namespace kt739::tools::test {
namespace {

// Prints one or two elements on a card and counts the dots in chosen boxes of the resulting page,
// once for each pair of ColorMode and orientation. The fixture's print() writes the mode into a
// stored printer file, prints the layout and brings the stream back to an upright page, so the
// tests use the same page coordinates in all eight cases. Exact shapes are checked by a count
// inside the box and a count over the page; curves, tones and scaled pictures get a tolerance.
struct mode_case {
    int color_mode;
    card_orientation orientation;
};

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores, so
// mode and orientation are run together, as in "ColorMode0Landscape".
std::string case_name(const testing::TestParamInfo<mode_case>& info) {
    return "ColorMode" + std::to_string(info.param.color_mode) +
           (info.param.orientation == card_orientation::landscape ? "Landscape" : "Portrait");
}

// In the one-bit and eight-bit modes the driver turns a landscape card's rows itself (band
// layout 34 with the default LandscapeRotation): page dot (x, y) lands on frame dot
// (y, 1026 - x).
printer::dot_image turned_landscape_view(const std::vector<std::uint8_t>& bytes) {
    const printer::document document = printer::parse_stream(bytes);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the test below keeps pages[0] from being read in an empty document.
    EXPECT_FALSE(document.pages.empty());
    if (document.pages.empty()) {
        return {};
    }
    const printer::dot_image frame = printer::rasterize_frame(
        document.pages[0], printer::card_geometry(printer::orientation::landscape));
    // The page is as wide as the card is long, 1027 by 648, the reverse of the frame's
    // arrangement.
    printer::dot_image page{1027, 648, std::vector<std::uint8_t>(1027 * 648, 0)};
    for (std::size_t y = 0; y < page.height; ++y) {
        for (std::size_t x = 0; x < page.width; ++x) {
            // Undoes the driver's turn: page dot (100, 200) is taken from frame column 200, row
            // 1026 - 100 = 926.
            page.dots[y * page.width + x] = frame.at(y, page.width - 1 - x);
        }
    }
    // Nothing may lie outside the turned card.
    std::size_t outside = 0;
    // The copy above reads only the frame's first 648 columns. Ink beyond them would vanish from
    // the page view and from every count made on it, so it is looked for here.
    for (std::size_t v = 0; v < frame.height; ++v) {
        for (std::size_t u = page.height; u < frame.width; ++u) {
            outside += frame.at(u, v);
        }
    }
    EXPECT_EQ(outside, 0u);
    return page;
}

class PrintedElement : public testing::TestWithParam<mode_case> {
  protected:
    // The page view of a one-card layout. Gray levels are dithered when asked: by the band
    // encoder's accumulating method, and on the one-bit band by the driver's ordered pattern
    // (the default pattern is a plain threshold).
    printer::dot_image print(const std::string& elements, bool dither = false) {
        const mode_case& c = GetParam();
        std::vector<std::string> settings;
        // Both settings are given whatever the mode, so a test asks for dithering without knowing
        // which of the two methods its mode uses.
        if (dither) {
            settings.push_back("HalftoneMode=4");
            settings.push_back("PatternIndexA=2");
        }
        settings_options options = options_with(settings, c.orientation);
        // An application's settings never select ColorMode 2; the printer's stored ones can.
        const std::filesystem::path printer = folder_ / "printer.json";
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before printing reads it.
        std::ofstream(printer) << "{\"stored_settings\": {\"private\": {\"ColorMode\": "
                               << c.color_mode << "}}}";
        options.printer_file = printer.string();
        // The folder is passed as the place where the layout's "src" names are looked up, so a
        // test must write its picture there before it prints.
        const std::vector<std::uint8_t> bytes =
            print_layout(one_card(elements), options, folder_.path());
        // A portrait page is decoded alike in every mode. Only landscape splits: modes 2 and 3 are
        // read directly, modes 0 and 1 have to be turned back.
        if (c.orientation == card_orientation::portrait) {
            return page_view(bytes, printer::orientation::portrait);
        }
        if (c.color_mode >= 2) {
            return page_view(bytes, printer::orientation::landscape);
        }
        return turned_landscape_view(bytes);
    }

    // Holds the printer file and the test's pictures, and is new for each test and parameter.
    scratch_folder folder_;
};

TEST_P(PrintedElement, RectFillCoversItsBoxExactly) {
    const auto page = print("{\"type\": \"rect\", " + dot_rect(100, 200, 50, 30) + "}");
    // The box holds 1500 dots and so does the page, which together rule out both gaps inside and
    // ink outside.
    EXPECT_EQ(dots_in(page, 100, 200, 150, 230), 50u * 30u);
    EXPECT_EQ(all_dots(page), 50u * 30u);
}

TEST_P(PrintedElement, RectStrokeIsAFrameInsideTheBox) {
    const auto page = print("{\"type\": \"rect\", " + dot_rect(100, 200, 50, 30) +
                            ", \"stroke\": \"#000000\", \"stroke_width\": \"3dot\"}");
    // A stroke with no "fill" leaves the inside empty: 3 dots off each side of 50 x 30 leave a
    // hole of 44 x 24, so 1500 - 1056 = 444 dots are printed.
    EXPECT_EQ(all_dots(page), 50u * 30u - 44u * 24u);
    EXPECT_EQ(dots_in(page, 103, 203, 147, 227), 0u);
    EXPECT_EQ(dots_in(page, 100, 200, 150, 203), 50u * 3u);
}

TEST_P(PrintedElement, RoundedRectCutsItsCorners) {
    const auto page =
        print("{\"type\": \"rect\", " + dot_rect(100, 200, 80, 60) + ", \"radius\": \"20dot\"}");
    // The arc's centre is (120, 220). Even the inner corner of this square, 16 dots away both
    // ways, is 22.6 from it and so outside the radius of 20.
    EXPECT_EQ(dots_in(page, 100, 200, 104, 204), 0u);
    // Between the arcs, from 100 + 20 to 180 - 20, the columns are full height.
    EXPECT_EQ(dots_in(page, 120, 200, 160, 260), 40u * 60u);
    EXPECT_EQ(dots_in(page, 0, 0, 100, 1027) + dots_in(page, 180, 0, 1027, 1027), 0u);
    // The four corners of the box, less four quarter circles of radius 20.
    EXPECT_NEAR(double(all_dots(page)), 80 * 60 - (4 - 3.14159) * 400, 80);
}

TEST_P(PrintedElement, EllipseFillsTheEllipseInItsBox) {
    const auto page = print("{\"type\": \"ellipse\", " + dot_rect(100, 100, 100, 60) + "}");
    EXPECT_EQ(page.at(150, 130), 1);
    // The square's inner corner is 40 and 20 dots from the centre: 0.64 + 0.44 is over 1, so it
    // lies outside the ellipse.
    EXPECT_EQ(dots_in(page, 100, 100, 110, 110), 0u);
    // One row above and one below the box are left out of the check, as the curve may touch them.
    EXPECT_EQ(dots_in(page, 0, 0, 1027, 99) + dots_in(page, 0, 161, 1027, 648), 0u);
    EXPECT_NEAR(double(all_dots(page)), 3.14159 * 50 * 30, 3.14159 * 50 * 30 * 0.03);
}

TEST_P(PrintedElement, EllipseOutlineStaysInsideItsBox) {
    const auto page = print("{\"type\": \"ellipse\", " + dot_rect(100, 100, 100, 60) +
                            ", \"stroke\": \"#000000\", \"stroke_width\": \"4dot\"}");
    EXPECT_EQ(page.at(150, 130), 0);
    EXPECT_GT(dots_in(page, 148, 100, 152, 104), 0u);
    // The four strips overlap at the page's corners, which does no harm when the sum must be 0. No
    // spare row is allowed here, unlike for the filled ellipse.
    EXPECT_EQ(dots_in(page, 0, 0, 1027, 100) + dots_in(page, 0, 160, 1027, 648) +
                  dots_in(page, 0, 0, 100, 648) + dots_in(page, 200, 0, 1027, 648),
              0u);
}

TEST_P(PrintedElement, PolygonFillsTheTriangle) {
    const auto page = print("{\"type\": \"polygon\", \"points\": [[\"100dot\", \"100dot\"], "
                            "[\"200dot\", \"100dot\"], [\"100dot\", \"200dot\"]]}");
    // The long side runs where x + y = 300: this point has 220 and is inside, the next has 380 and
    // is outside.
    EXPECT_EQ(page.at(110, 110), 1);
    EXPECT_EQ(page.at(190, 190), 0);
    EXPECT_NEAR(double(all_dots(page)), 5000, 150);
}

TEST_P(PrintedElement, CosmeticLineIsOneDotWide) {
    const auto page =
        print("{\"type\": \"line\", \"x1\": \"100dot\", \"y1\": \"300dot\", \"x2\": \"200dot\", "
              "\"y2\": \"300dot\"}");
    // The end point is not drawn: columns 100 to 199 make 100 dots.
    EXPECT_EQ(dots_in(page, 100, 300, 200, 301), 100u);
    EXPECT_EQ(all_dots(page), 100u);
}

TEST_P(PrintedElement, WideLineHasFlatEnds) {
    const auto page =
        print("{\"type\": \"line\", \"x1\": \"100dot\", \"y1\": \"300dot\", \"x2\": \"200dot\", "
              "\"y2\": \"300dot\", \"stroke_width\": \"6dot\"}");
    // The width is centred on the line, three rows above y = 300 and three from it down. Round or
    // square caps would add ink past the ends and break the total below.
    EXPECT_EQ(dots_in(page, 100, 297, 200, 303), 600u);
    EXPECT_EQ(all_dots(page), 600u);
}

TEST_P(PrintedElement, PathFillsTheSquareItDescribes) {
    // 5.08 mm and 15.24 mm are 61 and 183 dots at 305 dpi.
    const auto page =
        print("{\"type\": \"path\", \"d\": \"M 5.08 5.08 H 15.24 V 15.24 H 5.08 Z\"}");
    EXPECT_EQ(dots_in(page, 61, 61, 183, 183), 122u * 122u);
    EXPECT_EQ(all_dots(page), 122u * 122u);
}

TEST_P(PrintedElement, EvenOddPathLeavesTheHoleOpen) {
    // Both squares are drawn in the same direction, so the nonzero rule would fill the inner one;
    // only the even-odd rule leaves it open. The outer side is 244 - 61 = 183 dots, the inner 183
    // - 122 = 61.
    const auto page =
        print("{\"type\": \"path\", \"fill_rule\": \"evenodd\", \"d\": \"M 5.08 5.08 H 20.32 V "
              "20.32 H 5.08 Z M 10.16 10.16 H 15.24 V 15.24 H 10.16 Z\"}");
    EXPECT_EQ(dots_in(page, 122, 122, 183, 183), 0u);
    EXPECT_EQ(all_dots(page), 183u * 183u - 61u * 61u);
}

TEST_P(PrintedElement, GradientDarkensTowardsItsDarkEnd) {
    // Dithering is asked for because a plain threshold would give a black part and a white part
    // with no steps between.
    const auto page = print("{\"type\": \"gradient\", " + dot_rect(0, 400, 400, 40) +
                                ", \"from\": \"#000000\", \"to\": \"#ffffff\"}",
                            true);
    // An even ramp would average about 0.88, 0.63, 0.38 and 0.13 over these quarters, so the
    // limits of 0.7 and 0.3 leave room for the dither pattern.
    const double quarters[] = {density(page, 0, 400, 100, 440), density(page, 100, 400, 200, 440),
                               density(page, 200, 400, 300, 440),
                               density(page, 300, 400, 400, 440)};
    EXPECT_GT(quarters[0], 0.7);
    EXPECT_GT(quarters[0], quarters[1]);
    EXPECT_GT(quarters[1], quarters[2]);
    EXPECT_GT(quarters[2], quarters[3]);
    EXPECT_LT(quarters[3], 0.3);
    EXPECT_EQ(dots_in(page, 0, 0, 1027, 400) + dots_in(page, 0, 440, 1027, 1027), 0u);
}

TEST_P(PrintedElement, MiddleGrayPrintsHalfTheDots) {
    const auto page = print(
        "{\"type\": \"rect\", " + dot_rect(100, 100, 200, 100) + ", \"fill\": \"#808080\"}", true);
    EXPECT_NEAR(density(page, 100, 100, 300, 200), 0.5, 0.1);
    EXPECT_EQ(all_dots(page), dots_in(page, 100, 100, 300, 200));
}

TEST_P(PrintedElement, TextInksOnlyItsLine) {
    const auto page = print("{\"type\": \"text\", \"text\": \"HHHH\", \"x\": \"100dot\", \"y\": "
                            "\"100dot\", \"size\": 20}");
    // 20 points at 305 dpi is an em of 85 dots; capitals stand on the baseline below the
    // ascent.
    EXPECT_GT(all_dots(page), 1000u);
    EXPECT_EQ(dots_in(page, 0, 0, 1027, 100), 0u);
    EXPECT_EQ(dots_in(page, 0, 0, 100, 648), 0u);
    // One em below the top of the line, which capitals without descenders must not reach.
    EXPECT_EQ(dots_in(page, 0, 100 + 85, 1027, 648), 0u);
}

TEST_P(PrintedElement, CentredTextHasEqualMargins) {
    const auto page =
        print("{\"type\": \"text\", \"text\": \"HHHH\", \"x\": \"100dot\", \"y\": "
              "\"100dot\", \"width\": \"400dot\", \"align\": \"center\", \"size\": 20}");
    // -1 stands for no inked column yet. The loop keeps the first one it meets and moves the last
    // along with each further one.
    long first = -1, last = -1;
    for (long x = 0; x < long(page.width); ++x) {
        if (dots_in(page, x, 0, x + 1, long(page.height)) > 0) {
            last = x;
            first = first < 0 ? x : first;
        }
    }
    // Stops on a blank page, where first is still -1 and the margins would mean nothing.
    ASSERT_GE(first, 100);
    // The side bearings of H are equal to within a few dots.
    EXPECT_NEAR(double(first - 100), double(500 - 1 - last), 8);
}

TEST_P(PrintedElement, ImageStretchesOverItsBox) {
    write_half_black_png(folder_ / "half.png");
    const auto page = print("{\"type\": \"image\", \"src\": \"half.png\", \"fit\": \"stretch\", " +
                            dot_rect(100, 100, 200, 100) + "}");
    // The picture's black half fills columns 100 to 200. Two dots are left out at each end, where
    // scaling may blend the edge.
    EXPECT_GT(density(page, 102, 100, 198, 200), 0.98);
    EXPECT_LT(density(page, 202, 100, 298, 200), 0.02);
    EXPECT_EQ(all_dots(page), dots_in(page, 100, 100, 300, 200));
}

TEST_P(PrintedElement, ImageContainedIsCentredInItsBox) {
    write_half_black_png(folder_ / "half.png");
    // An 8 x 4 image in a 200 x 200 box: 200 x 100, centred from row 150.
    const auto page =
        print("{\"type\": \"image\", \"src\": \"half.png\", " + dot_rect(100, 100, 200, 200) + "}");
    // The scale is 25, the smaller of 200 / 8 and 200 / 4. The 100 rows left over are split in
    // two, which puts the picture on rows 150 to 250.
    EXPECT_GT(density(page, 102, 152, 198, 248), 0.98);
    EXPECT_EQ(dots_in(page, 0, 0, 1027, 150) + dots_in(page, 0, 250, 1027, 1027), 0u);
}

TEST_P(PrintedElement, ImageRotatedAQuarterTurnPutsItsLeftHalfOnTop) {
    write_half_black_png(folder_ / "half.png");
    const auto page = print("{\"type\": \"image\", \"src\": \"half.png\", \"fit\": \"stretch\", "
                            "\"rotate\": 90, " +
                            dot_rect(100, 100, 200, 100) + "}");
    // Turned about (200, 150), the box spans columns 150..250 and rows 50..250.
    EXPECT_GT(density(page, 152, 52, 248, 148), 0.98);
    EXPECT_LT(density(page, 152, 152, 248, 248), 0.02);
    // Two columns either side of the turned box are not checked, to allow for rounding in the
    // rotation.
    EXPECT_EQ(dots_in(page, 0, 0, 148, 648) + dots_in(page, 252, 0, 1027, 648), 0u);
}

TEST_P(PrintedElement, HalfOpaqueBlackPrintsHalfTheDots) {
    write_half_black_png(folder_ / "half.png");
    const auto page = print("{\"type\": \"image\", \"src\": \"half.png\", \"fit\": \"stretch\", "
                            "\"opacity\": 0.5, " +
                                dot_rect(100, 100, 200, 100) + "}",
                            true);
    // A one-bit surface holds black and white only: the blended gray (127) becomes the nearer,
    // black. The other surfaces keep the gray for the encoder to dither.
    EXPECT_NEAR(density(page, 102, 102, 198, 198), GetParam().color_mode == 0 ? 1.0 : 0.5, 0.1);
    // White blended at half opacity over the white card stays white, so the other half must remain
    // blank in all modes.
    EXPECT_LT(density(page, 202, 100, 298, 200), 0.02);
}

TEST_P(PrintedElement, TransparentColourLeavesWhatIsBelow) {
    write_half_black_png(folder_ / "half.png");
    const std::string below = "{\"type\": \"rect\", " + dot_rect(100, 100, 200, 100) + "}";
    // The element is left without its closing brace so that each print below can add its own
    // ending.
    const std::string image =
        "{\"type\": \"image\", \"src\": \"half.png\", \"fit\": \"stretch\", " +
        dot_rect(100, 100, 200, 100);
    const auto opaque = print(below + ", " + image + "}");
    const auto keyed = print(below + ", " + image + ", \"transparent\": \"#ffffff\"}");
    // The control: without a key colour the white half covers the black rect, so the full count
    // below can only come from leaving white out.
    EXPECT_LT(density(opaque, 202, 100, 298, 200), 0.02);
    EXPECT_EQ(dots_in(keyed, 100, 100, 300, 200), 200u * 100u);
}

TEST_P(PrintedElement, AlphaChannelIsBlendedOverWhatIsBelow) {
    write_half_black_png(folder_ / "alpha.png", true);
    const auto page = print("{\"type\": \"rect\", " + dot_rect(100, 100, 200, 100) +
                            ", \"fill\": \"#000000\"}, {\"type\": \"image\", \"src\": "
                            "\"alpha.png\", \"fit\": \"stretch\", " +
                            dot_rect(100, 100, 200, 100) + "}");
    // The rect has already inked the box, so wherever the picture is transparent black must
    // remain. A transparent pixel painted as white would lower the count.
    EXPECT_EQ(dots_in(page, 100, 100, 300, 200), 200u * 100u);
}

INSTANTIATE_TEST_SUITE_P(Modes, PrintedElement,
                         testing::Values(mode_case{0, card_orientation::portrait},
                                         mode_case{0, card_orientation::landscape},
                                         mode_case{1, card_orientation::portrait},
                                         mode_case{1, card_orientation::landscape},
                                         mode_case{2, card_orientation::portrait},
                                         mode_case{2, card_orientation::landscape},
                                         mode_case{3, card_orientation::portrait},
                                         mode_case{3, card_orientation::landscape}),
                         case_name);

} // namespace
} // namespace kt739::tools::test
