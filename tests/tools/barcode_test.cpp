// Barcode elements printed through the real driver in each ColorMode: read back from the
// preview by zbar at the smallest module that reads, their module grids checked against zint's
// own picture where zbar cannot read them, their sizes, and the data they refuse.
#include <zint.h>

#include <memory>

#include "barcode_reading.h"
#include "base/command_error.h"

namespace kt739::tools::test {
namespace {

// ColorMode 2 is not in this list, so what the tests below show for each mode covers 0, 1 and 3
// alone.
constexpr int color_modes[] = {0, 1, 3};

// A barcode element at (20, 20) dots with the properties (JSON members, comma first).
std::string barcode(const std::string& symbology, const std::string& data,
                    const std::string& properties) {
    // The pieces are joined without escaping, so a quote or backslash in the data would alter the
    // JSON itself. The properties must be empty or start with a comma, since they follow the "y"
    // member directly.
    return "{\"type\": \"barcode\", \"symbology\": \"" + symbology + "\", \"data\": \"" + data +
           "\", \"x\": \"20dot\", \"y\": \"20dot\"" + properties + "}";
}

// The leading comma lets the result be passed as the properties or be joined with more of them:
// module(2) gives `, "module": "2dot"`. Sizes in dots leave no rounding from millimetres between a
// test and the module it names.
std::string module(int dots) {
    return ", \"module\": \"" + std::to_string(dots) + "dot\"";
}

struct reading_case {
    const char* name;
    const char* symbology;
    const char* data;
    const char* properties; // beyond the module
    int smallest_module;    // dots: the smallest module zbar reads, in every mode
    // This includes zbar's prefix for the symbology and any check digit the data leaves out:
    // 590123412345 is read as EAN-13:5901234123457, the 7 being the check digit.
    const char* read;       // what zbar reads
};

class PrintedBarcode : public testing::TestWithParam<reading_case> {
  protected:
    // Each call overwrites printer.json, card.prn and card.png in the same folder, so calls must
    // follow one another, never overlap. The printer file is written while the arguments of
    // print_layout are evaluated, before the job is printed.
    std::vector<std::string> read_at(int module_dots, int color_mode) {
        const reading_case& c = GetParam();
        const std::string element =
            barcode(c.symbology, c.data, module(module_dots) + c.properties);
        return read_back(folder_,
                         print_layout(one_card(element), color_mode_options(folder_, color_mode)));
    }

    // GoogleTest builds a new fixture for each case, so two cases do not share these files.
    scratch_folder folder_;
};

TEST_P(PrintedBarcode, ReadsBackAtItsSmallestModuleInEveryColorMode) {
    const reading_case& c = GetParam();
    for (const int mode : color_modes) {
        SCOPED_TRACE("ColorMode " + std::to_string(mode));
        // The whole list is compared, so a second symbol misread from the same picture fails the
        // test as surely as a missing one.
        EXPECT_EQ(read_at(c.smallest_module, mode), std::vector<std::string>{c.read});
        // One dot less must read as nothing, which proves that the number in the table is the
        // smallest. If a change makes a smaller module readable, this fails and the table needs
        // the lower number. A smallest module of 1 has no size below it to try.
        if (c.smallest_module > 1) {
            EXPECT_EQ(read_at(c.smallest_module - 1, mode), std::vector<std::string>{});
        }
    }
}

// The smallest module depends on the options as well as the symbology: the QR code of KT739 reads
// at 1 dot when turned by 270 degrees, but needs 2 with correction level H or version 5. A new
// case needs a name of its own in letters and digits, because it becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, PrintedBarcode,
    testing::Values(
        reading_case{"Code128", "code128", "KT739-0042", "", 1, "CODE-128:KT739-0042"},
        reading_case{"Code39", "code39", "KT739", "", 1, "CODE-39:KT739"},
        reading_case{"Ean13", "ean13", "590123412345", "", 1, "EAN-13:5901234123457"},
        reading_case{"UpcA", "upca", "03600029145", "", 2, "UPC-A:036000291452"},
        reading_case{"Interleaved2of5", "interleaved2of5", "12345678", "", 1, "I2/5:12345678"},
        reading_case{"Qr", "qr", "https://example.org/staff/0042", "", 2,
                     "QR-Code:https://example.org/staff/0042"},
        reading_case{"QrHighCorrection", "qr", "KT739", ", \"error_correction\": \"H\"", 2,
                     "QR-Code:KT739"},
        reading_case{"QrVersion5", "qr", "KT739", ", \"version\": 5", 2, "QR-Code:KT739"},
        reading_case{"Code128Turned", "code128", "KT739", ", \"rotate\": 90, \"text\": false", 1,
                     "CODE-128:KT739"},
        reading_case{"QrTurned", "qr", "KT739", ", \"rotate\": 270", 1, "QR-Code:KT739"},
        reading_case{"Code128TurnedWithText", "code128", "KT739", ", \"rotate\": 270", 1,
                     "CODE-128:KT739"},
        reading_case{"Ean13UpsideDownWithText", "ean13", "590123412345", ", \"rotate\": 180", 1,
                     "EAN-13:5901234123457"}),
    [](const testing::TestParamInfo<reading_case>& info) { return std::string(info.param.name); });

using symbol_ptr = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

// zint's own picture of the symbol at one pixel a module times `scale`, with its standard
// quiet zones: true where a pixel is dark.
struct zint_picture {
    int width = 0;
    int height = 0;
    std::vector<bool> dark;
};

// The picture gets its own copy of the pixels because the bitmap belongs to the zint symbol, which
// is deleted on return.
zint_picture zint_bitmap(int symbology, const std::string& data, int module_dots) {
    symbol_ptr symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->output_options = BARCODE_QUIET_ZONES;
    // At scale 1 zint draws a module 2 pixels wide, so half the module's dots gives one pixel for
    // each dot: 1 dot is scale 0.5 and 3 dots are scale 1.5.
    symbol->scale = float(module_dots) / 2;
    // Codes below ZINT_ERROR are warnings, and the symbol is still drawn. A fatal ASSERT cannot be
    // used here because the function returns a value.
    EXPECT_LT(ZBarcode_Encode_and_Buffer(symbol.get(),
                                         reinterpret_cast<const unsigned char*>(data.data()),
                                         int(data.size()), 0),
              ZINT_ERROR)
        << symbol->errtxt;
    zint_picture picture{symbol->bitmap_width, symbol->bitmap_height, {}};
    for (int i = 0; i < picture.width * picture.height; ++i) {
        // The bitmap holds three bytes a pixel, red first. Red alone tells dark from light because
        // the symbol keeps zint's default black on white.
        picture.dark.push_back(symbol->bitmap[i * 3] < 128);
    }
    return picture;
}

struct grid_case {
    const char* name;
    const char* symbology;
    // zint's own number for the symbology. It must name the same one as the string above, since
    // the string goes to the layout and this number to zint_bitmap.
    int zint;
    const char* data;
};

class BarcodeGrid : public testing::TestWithParam<grid_case> {};

// zbar reads none of these; every dot of the printed symbol is zint's own.
TEST_P(BarcodeGrid, MatchesZintsOwnPictureDotForDot) {
    const grid_case& c = GetParam();
    scratch_folder folder;
    for (const int dots : {1, 3}) {
        // The expected picture depends on the module size alone, so one serves all the modes.
        const zint_picture expected = zint_bitmap(c.zint, c.data, dots);
        for (const int mode : color_modes) {
            SCOPED_TRACE("module " + std::to_string(dots) + ", ColorMode " + std::to_string(mode));
            const auto page =
                page_view(print_layout(one_card(barcode(c.symbology, c.data, module(dots))),
                                       color_mode_options(folder, mode)),
                          printer::orientation::portrait);
            std::size_t differ = 0;
            for (int y = 0; y < expected.height; ++y) {
                for (int x = 0; x < expected.width; ++x) {
                    // Both pictures include the quiet zones, so zint's pixel (0, 0) belongs at the
                    // element's corner, dot (20, 20). Each disagreement adds 1.
                    differ += page.at(std::size_t(20 + x), std::size_t(20 + y)) !=
                              expected.dark[std::size_t(y * expected.width + x)];
                }
            }
            EXPECT_EQ(differ, 0u);
            // The loop above looks only inside the picture's rectangle. Equal totals over the page
            // also rule out stray dots outside it.
            EXPECT_EQ(all_dots(page),
                      std::size_t(std::count(expected.dark.begin(), expected.dark.end(), true)));
            // Two blank pictures would pass both checks above.
            EXPECT_GT(all_dots(page), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Symbologies, BarcodeGrid,
    testing::Values(grid_case{"DataMatrix", "datamatrix", BARCODE_DATAMATRIX, "KT739-0042"},
                    grid_case{"Pdf417", "pdf417", BARCODE_PDF417, "KT739-0042"},
                    grid_case{"Aztec", "aztec", BARCODE_AZTEC, "KT739-0042"}),
    [](const testing::TestParamInfo<grid_case>& info) { return std::string(info.param.name); });

// The smallest rectangle holding every printed dot: left, top, right, bottom (exclusive).
std::array<long, 4> dot_bounds(const printer::dot_image& page) {
    // The bounds start inside out, so the first dot found sets all four. A blank page keeps
    // {width, height, 0, 0}, with its right edge left of its left edge.
    std::array<long, 4> bounds{long(page.width), long(page.height), 0, 0};
    for (std::size_t y = 0; y < page.height; ++y) {
        for (std::size_t x = 0; x < page.width; ++x) {
            if (page.at(x, y)) {
                // Right and bottom are one past the dot: a single dot at (32, 32) gives {32, 32,
                // 33, 33}.
                bounds = {std::min(bounds[0], long(x)), std::min(bounds[1], long(y)),
                          std::max(bounds[2], long(x) + 1), std::max(bounds[3], long(y) + 1)};
            }
        }
    }
    return bounds;
}

printer::dot_image print_barcode(const std::string& element) {
    return page_view(print_layout(one_card(element), {}), printer::orientation::portrait);
}

TEST(BarcodeSize, ABoxTakesTheLargestWholeDotModuleThatFits) {
    // Version 1 is 21 modules and its quiet zone 4 a side: 29 modules, 3 dots each in 100.
    const auto page =
        print_barcode(barcode("qr", "KT739", ", \"width\": \"100dot\", \"height\": \"120dot\""));
    // 100 / 29 rounds down to 3 dots, and the height of 120 would allow 4, so the width decides.
    // The quiet zone takes 4 x 3 = 12 dots, which puts the first dark one at 20 + 12 = 32, and the
    // code is 21 x 3 = 63 wide. The spare 13 dots of width are left on the right, not shared out.
    EXPECT_EQ(dot_bounds(page), (std::array<long, 4>{32, 32, 32 + 63, 32 + 63}));
    // The finder's corner module is a whole 3 x 3 dots.
    EXPECT_EQ(dots_in(page, 32, 32, 35, 35), 9u);
}

TEST(BarcodeSize, ALinearCodesBarsFillItsBoxsHeight) {
    const auto page = print_barcode(barcode("code128", "KT739",
                                            ", \"width\": \"300dot\", \"height\": "
                                            "\"90dot\", \"text\": false"));
    const auto bounds = dot_bounds(page);
    EXPECT_EQ(bounds[1], 20);
    EXPECT_EQ(bounds[3], 110);
    // Code 128 of five characters is 90 modules with 10 of quiet zone each side: 2 dots each.
    EXPECT_EQ(bounds[0], 40);
    // 300 dots over 90 + 20 = 110 modules is 2.7, rounded down to 2. The quiet zone of 20 dots
    // moves the bars from 20 to 40, and they are 180 wide.
    EXPECT_EQ(bounds[2] - bounds[0], 2 * 90);
}

TEST(BarcodeSize, ModuleIsRoundedToWholeDotsAndBarsTakeTheirHeight) {
    // 0.2 mm is 2.4 dots: 2.
    const auto by_mm = print_barcode(barcode(
        "code128", "KT739", ", \"module\": 0.2, \"bar_height\": \"50dot\", \"text\": false"));
    const auto by_dots = print_barcode(barcode(
        "code128", "KT739", ", \"module\": \"2dot\", \"bar_height\": \"50dot\", \"text\": false"));
    // Comparing all the dots shows that the fraction is dropped before drawing: bars placed at
    // multiples of 2.4 dots would differ in width or position.
    EXPECT_EQ(by_mm.dots, by_dots.dots);
    EXPECT_EQ(dot_bounds(by_dots)[3] - dot_bounds(by_dots)[1], 50);
}

TEST(BarcodeText, HumanReadableTextLiesUnderTheBarsUnlessTurnedOff) {
    const std::string bars = ", \"module\": \"2dot\", \"bar_height\": \"60dot\"";
    const auto with_text = print_barcode(barcode("ean13", "590123412345", bars));
    const auto without =
        print_barcode(barcode("ean13", "590123412345", bars + ", \"text\": false"));
    // Below the guard bars, which reach 5 modules under the others.
    EXPECT_GT(dots_in(with_text, 0, 20 + 60 + 10, 648, 200), 50u);
    // The guard bars end at row 20 + 60 + 5 x 2 = 90, so without text nothing may be printed from
    // there down to row 200. This shows that the dots counted above are text and not bars.
    EXPECT_EQ(dots_in(without, 0, 20 + 60 + 10, 648, 200), 0u);
}

// The printed dots turned back by the symbol's quarter turns, moved so that their top-left
// corner is at (left, top).
std::vector<std::pair<long, long>> turned_back(const printer::dot_image& page, int quarters,
                                               long left, long top) {
    // Coordinates are signed because undoing a turn negates them: for one quarter, a dot at (30,
    // 40) becomes (40, -30) before the final move. A value of quarters other than 1 or 2 is
    // treated as 3.
    std::vector<std::pair<long, long>> dots;
    for (std::size_t y = 0; y < page.height; ++y) {
        for (std::size_t x = 0; x < page.width; ++x) {
            if (page.at(x, y)) {
                const long X = long(x);
                const long Y = long(y);
                // Undoing a clockwise quarter turn is (X, Y) -> (Y, -X).
                dots.push_back(quarters == 1   ? std::pair{Y, -X}
                               : quarters == 2 ? std::pair{-X, -Y}
                                               : std::pair{-Y, X});
            }
        }
    }
    // An empty page has no first dot to start the minimum from, and gives an empty list.
    long min_x = dots.empty() ? 0 : dots.front().first;
    long min_y = dots.empty() ? 0 : dots.front().second;
    for (const auto& [x, y] : dots) {
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
    }
    // The move relies on the same ink forming the left and top edges in both prints. One extra dot
    // beyond either edge would shift all the others and spoil the comparison.
    for (auto& [x, y] : dots) {
        x += left - min_x;
        y += top - min_y;
    }
    return dots;
}

TEST(BarcodeText, HumanReadableTextTurnsWithTheBars) {
    // Code 128's text is centred under its bars, so the bars alone make the symbol's left and
    // top edges, upright and turned back alike.
    const std::string bars = ", \"module\": \"2dot\", \"bar_height\": \"60dot\"";
    const auto upright = print_barcode(barcode("code128", "KT739-0042", bars));
    const auto bounds = dot_bounds(upright);
    const long bars_bottom = 20 + 60;
    const std::size_t text_dots = dots_in(upright, 0, bars_bottom, 648, 1027);
    // Without a fair amount of upright text the proportions checked below would mean nothing, so
    // the test stops here.
    ASSERT_GT(text_dots, 100u);
    for (const int quarters : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(90 * quarters) + " degrees");
        const auto turned = print_barcode(barcode(
            "code128", "KT739-0042", bars + ", \"rotate\": " + std::to_string(90 * quarters)));
        std::size_t bar_mismatches = 0;
        std::size_t text_matches = 0;
        std::size_t turned_text_dots = 0;
        for (const auto& [x, y] : turned_back(turned, quarters, bounds[0], bounds[1])) {
            // A dot turned back may land outside the upright page, so the range is checked before
            // the page is asked for it.
            const bool in_upright = x >= 0 && y >= 0 && x < long(upright.width) &&
                                    y < long(upright.height) && upright.at(x, y);
            if (y < bars_bottom) {
                // This counts turned bar dots that the upright print lacks, but not upright dots
                // missing from the turned one. The equal bar counts checked below cover that side,
                // and together they make the two sets of bar dots identical.
                bar_mismatches += in_upright ? 0 : 1;
            } else {
                ++turned_text_dots;
                text_matches += in_upright ? 1 : 0;
            }
        }
        // The bars are exact; the turned glyphs are drawn unhinted, a little heavier than the
        // upright hinted ones, and most of their dots agree.
        EXPECT_EQ(bar_mismatches, 0u);
        EXPECT_EQ(dots_in(turned, 0, 0, 648, 1027) - turned_text_dots,
                  dots_in(upright, 0, 0, 648, bars_bottom));
        // With 1000 upright text dots, the turned text must have 801 to 1499. The match below is a
        // share of the turned dots, so heavier glyphs lower it even when they cover the upright
        // ones.
        EXPECT_GT(turned_text_dots, text_dots * 8 / 10);
        EXPECT_LT(turned_text_dots, text_dots * 15 / 10);
        EXPECT_GT(text_matches, turned_text_dots * 7 / 10);
    }
}

TEST(BarcodeColour, BackgroundFillsTheQuietZones) {
    const auto page = print_barcode(barcode(
        "qr", "KT739", module(2) + ", \"color\": \"#ffffff\", \"background\": \"#000000\""));
    // White modules on a black square of 29 modules.
    EXPECT_EQ(dot_bounds(page), (std::array<long, 4>{20, 20, 20 + 58, 20 + 58}));
    // The quiet zone is 4 x 2 = 8 dots, so the finder's corner module starts at 28 and its 2 x 2
    // dots stay white.
    EXPECT_EQ(dots_in(page, 28, 28, 30, 30), 0u);
    // The 8 x 8 dots in the corner of the quiet zone are all black.
    EXPECT_EQ(dots_in(page, 20, 20, 28, 28), 64u);
}

struct bad_barcode {
    const char* name;
    std::string element;
    const char* message; // after "test.json: card 1, element 1 (barcode): "
};

class BadBarcode : public testing::TestWithParam<bad_barcode> {};

// Only parse_layout is called, so the refusal must come from reading the layout, with no print job
// begun.
TEST_P(BadBarcode, IsRefusedBeforePrintingNamingTheElementAndTheReason) {
    try {
        parse_layout(one_card(GetParam().element), "test.json", {});
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        // The whole message is compared. Cases with "cannot be encoded as" also carry zint's own
        // error number and wording, so a zint that words its errors differently would fail them.
        EXPECT_EQ(error.message(),
                  std::string("test.json: card 1, element 1 (barcode): ") + GetParam().message);
    }
}

// Some data is refused by a check of its own rather than by zint, such as the 7 digits given for
// EAN-13. A module of 0.4 dot is refused because it rounds to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBarcode,
    testing::Values(
        bad_barcode{"LetterInEan13", barcode("ean13", "59012341234A", module(2)),
                    "\"data\" cannot be encoded as EAN-13: Error 284: Invalid character in data "
                    "(digits and \"+\" only)"},
        bad_barcode{"WrongCheckDigit", barcode("ean13", "5901234123458", module(2)),
                    "\"data\" cannot be encoded as EAN-13: Error 275: Invalid check digit '8', "
                    "expecting '7'"},
        bad_barcode{"ShortEan13", barcode("ean13", "1234567", module(2)),
                    "\"data\" must be 12 digits for EAN-13, or 13 with the check digit, not 7"},
        bad_barcode{"TooMuchForTheVersion",
                    barcode("qr", std::string(100, 'x'), module(2) + ", \"version\": 1"),
                    "\"data\" cannot be encoded as QR Code: Error 569: Input too long for "
                    "selected symbol size"},
        bad_barcode{"LetterInInterleaved", barcode("interleaved2of5", "12A4", module(2)),
                    "\"data\" cannot be encoded as Interleaved 2 of 5: Error 310: Invalid "
                    "character in data (digits only)"},
        bad_barcode{"UnknownSymbology", barcode("qr-code", "x", module(2)),
                    "\"symbology\" must be one of aztec, code128, code39, datamatrix, ean13, "
                    "interleaved2of5, pdf417, qr, upca, not \"qr-code\""},
        bad_barcode{"NoSize", barcode("qr", "x", ""),
                    "needs a \"module\" or a box (\"width\" and \"height\") to size it"},
        bad_barcode{"ModuleBelowADot", barcode("qr", "x", ", \"module\": \"0.4dot\""),
                    "\"module\" must round to 1 to 200 dots, not 0.4dot"},
        bad_barcode{"CorrectionOfALinearCode",
                    barcode("code128", "x", module(2) + ", \"error_correction\": \"H\""),
                    "\"error_correction\" is not an option of Code 128"},
        bad_barcode{"AztecCorrection",
                    barcode("aztec", "x", module(2) + ", \"error_correction\": 20"),
                    "\"error_correction\" must be 10, 23, 36 or 50 (per cent) for Aztec Code, "
                    "not 20"}),
    [](const testing::TestParamInfo<bad_barcode>& info) { return std::string(info.param.name); });

TEST(BarcodeSize, ABoxTooSmallIsRefusedNamingTheElement) {
    try {
        // A bare number is in millimetres. The box of 2 mm is about 24 dots, too few for 29
        // modules at one dot each; 29 dots are just under the 2.5 mm that the message asks for.
        // Unlike the cases above, this one goes through print_layout.
        print_layout(one_card(barcode("qr", "KT739", ", \"width\": 2, \"height\": 2")), {});
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        EXPECT_EQ(error.message(), "test.json: card 1, element 1 (barcode): does not fit in its "
                                   "box, which must be at least 2.5 mm by 2.5 mm for one dot a "
                                   "module");
    }
}

} // namespace
} // namespace kt739::tools::test
