// Text calls: the font made at the device's resolution, short strings with their positions
// and long ones in batches, the background box as the opaque rectangle, the fallback family
// reported, and bad sizes refused.
#include <cmath>

#include "front_test_support.h"
#include "gdi/text_measure.h"

namespace kt739::gdi::test {
namespace {

using TextCallsTest = FrontTest;

constexpr ULONG red = 0x0000FF;
constexpr ULONG blue = 0xFF0000;
constexpr ULONG white = 0xFFFFFF;

// A page wide enough for a line of text, at the fixture's 300 dots per inch.
fixture::options text_page(ULONG bands = 1) {
    // Text must be hooked as well, since the tests read the DrvTextOut lines.
    fixture::options chosen = all_hooked(bands);
    chosen.page_width = 400;
    chosen.page_height = 96;
    return chosen;
}

// Writes a rectangle the way the log does, so that boxes that depend on the font can be put into
// expected lines.
std::string rect_of(const RECTL& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

font_spec sans(double points) {
    font_spec font;
    // The tests rely on this family being installed; several of them check that no other was used.
    font.family = "DejaVu Sans";
    font.points = points;
    return font;
}

TEST_F(TextCallsTest, SizeInPointsIsScaledByTheDevicesResolution) {
    const struct {
        double points;
        LONG pixels;
    } cases[] = {{12, 50}, {7.5, 31}, {1, 4}, {0.1, 1}};
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    for (const auto& c : cases) {
        const text_face face = dc.text_out(4, 60, "x", sans(c.points), red);
        EXPECT_EQ(face.pixel_size, c.pixels) << c.points << " points";
        EXPECT_EQ(face.family, "DejaVu Sans");
        EXPECT_FALSE(face.fell_back);
        EXPECT_EQ(face.note, "");
    }
}

TEST_F(TextCallsTest, ShortStringArrivesWithItsPositions) {
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    const text_face face = dc.text_out(10, 40, "Hi there", sans(6), red);
    const log_lines lines = log();
    ASSERT_EQ(lines.size(), 1u);
    // Eight glyphs but seven visible, as the space has no ink. Up to 16 glyphs come with their
    // positions (pgp=yes). The clip is left out of the comparison. Without a background colour,
    // opaque and back are empty, though the box itself is still passed in bk.
    EXPECT_TRUE(lines[0].starts_with("DrvTextOut #1 glyphs=8 pgp=yes first=(10,40) visible=7 bk=" +
                                     rect_of(face.background) + " opaque=- extra=- clip="))
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" fore=0xFF back=- org=(0,0) mix=0xD0D")) << lines[0];
    EXPECT_EQ(face.background.left, 10);
    // The box is as wide as the string's advance, starting at the text position; the y given to
    // text_out is the baseline, so the box lies on both sides of it.
    EXPECT_EQ(face.background.right, 10 + face.width);
    EXPECT_LT(face.background.top, 40);
    EXPECT_GT(face.background.bottom, 40);
}

// Above 16 glyphs the string has no position array (pgp=null) and is fetched in batches, here 16+4
// for 20 glyphs. The background colour turns the string's box into the opaque rectangle.
TEST_F(TextCallsTest, LongStringArrivesInBatches) {
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    const text_face face = dc.text_out(10, 40, u"ABCDEFGHIJ KLMNOPQRS", sans(4), blue, white);
    const log_lines lines = log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(
        "DrvTextOut #1 glyphs=20 pgp=null batches=16+4 first=(10,40) visible=19 bk=" +
        rect_of(face.background) + " opaque=" + rect_of(face.background) + " extra=- clip="))
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" fore=0xFF0000 back=0xFFFFFF org=(0,0) mix=0xD0D")) << lines[0];
}

// The same 22 letters are printed once as a batched string and once as two strings of 16 and 6,
// both short enough to carry positions. The second piece starts where the first one's advance
// ends, so any difference in placement between the two forms shows up as a pixel.
TEST_F(TextCallsTest, BothDeliveryFormsPrintTheSamePixels) {
    const char* whole = "ABCDEFGHIJKLMNOPQRSTUV";
    device_context batched = open(text_page());
    batched.start_doc(u"card");
    batched.start_page();
    batched.text_out(8, 50, whole, sans(5), red);
    batched.end_page();
    device_context pieces = open(text_page());
    pieces.start_doc(u"card");
    pieces.start_page();
    // Also removes the line of the batched string, leaving just the two pieces to be counted.
    clear_log();
    const text_face first = pieces.text_out(8, 50, "ABCDEFGHIJKLMNOP", sans(5), red);
    pieces.text_out(8 + first.width, 50, "QRSTUV", sans(5), red);
    const log_lines lines = log_of("DrvTextOut");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" pgp=yes "), std::string::npos);
    pieces.end_page();
    // Two blank pages would be equal too, so some ink is required first.
    EXPECT_GT(pixels_other_than(page(batched), white), 200);
    EXPECT_EQ(differing_pixels(page(batched), page(pieces)), 0);
}

TEST_F(TextCallsTest, Utf8AndUtf16PrintTheSamePixels) {
    device_context narrow = open(text_page());
    narrow.start_doc(u"card");
    narrow.start_page();
    // The literal is split before the letter e because a hex escape takes in every hex digit that
    // follows it, and e is one.
    const text_face a = narrow.text_out(8, 50,
                                        "Gr\xC3\xBC\xC3\x9F"
                                        "e \xE2\x82\xAC 5",
                                        sans(6), red);
    narrow.end_page();
    device_context wide = open(text_page());
    wide.start_doc(u"card");
    wide.start_page();
    const text_face b = wide.text_out(8, 50, u"Gr\u00FC\u00DFe \u20AC 5", sans(6), red);
    wide.end_page();
    // Equal widths show that both encodings gave the same advances, apart from the pixels compared
    // below.
    EXPECT_EQ(a.width, b.width);
    EXPECT_GT(pixels_other_than(page(narrow), white), 100);
    EXPECT_EQ(differing_pixels(page(narrow), page(wide)), 0);
}

// The box is exclusive on the right and bottom: its corner pixels are blue, up to right - 1 and
// bottom - 1, and the neighbours just outside stay white.
TEST_F(TextCallsTest, BackgroundFillsTheStringsBox) {
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    const text_face face = dc.text_out(20, 50, "x x", sans(6), red, blue);
    dc.end_page();
    const RECTL box = face.background;
    EXPECT_EQ(pixel_of(page(dc), box.left, box.top), blue);
    EXPECT_EQ(pixel_of(page(dc), box.right - 1, box.bottom - 1), blue);
    EXPECT_EQ(pixel_of(page(dc), box.left - 1, box.top), white);
    EXPECT_EQ(pixel_of(page(dc), box.right, box.bottom - 1), white);
    EXPECT_EQ(pixel_of(page(dc), box.left, box.bottom), white);
}

TEST_F(TextCallsTest, UnderlineIsAnExtraRectangle) {
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    font_spec font = sans(6);
    font.underline = true;
    const text_face face = dc.text_out(20, 50, "under", font, red);
    const log_lines lines = log();
    ASSERT_EQ(lines.size(), 1u);
    // Only the left edge is compared, as the other numbers depend on the font.
    const std::size_t extra = lines[0].find(" extra=(20,");
    ASSERT_NE(extra, std::string::npos) << lines[0];
    dc.end_page();
    // The bar runs the string's width on a row below the baseline (row 50 is the first).
    LONG bar_row = -1;
    // Looks for the first row that is red across the whole advance width. Letters leave gaps, so
    // only the bar can fill a row. If none does, bar_row stays -1 and the check below fails.
    for (LONG y = 50; y < face.background.bottom && bar_row < 0; ++y) {
        bool full = true;
        for (LONG x = 20; x < 20 + face.width; ++x) {
            full = full && pixel_of(page(dc), x, y) == red;
        }
        bar_row = full ? y : -1;
    }
    EXPECT_GE(bar_row, 50);
}

// Both styles together must find the family's own bold oblique file, rather than a regular face
// thickened by the engine.
TEST_F(TextCallsTest, StylesPickTheirFaces) {
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    font_spec font = sans(6);
    font.bold = true;
    font.italic = true;
    const text_face face = dc.text_out(20, 50, "b", font, red);
    EXPECT_EQ(face.family, "DejaVu Sans");
    EXPECT_NE(face.style.find("Bold"), std::string::npos) << face.style;
    EXPECT_FALSE(face.synthetic_bold);
    EXPECT_NE(face.file.find("DejaVuSans-BoldOblique"), std::string::npos) << face.file;
}

// A missing family is not an error: the text is printed in the fallback, and the returned face
// carries the real family and a sentence fit for showing to the user.
TEST_F(TextCallsTest, MissingFamilyFallsBackAndSaysSo) {
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    font_spec font = sans(6);
    font.family = "No Such Family 739";
    const text_face face = dc.text_out(20, 50, "fallback", font, red);
    dc.end_page();
    EXPECT_TRUE(face.fell_back);
    EXPECT_EQ(face.family, "DejaVu Sans");
    EXPECT_EQ(face.note, "font family \"No Such Family 739\" is not installed; the text is drawn "
                         "in DejaVu Sans instead");
    EXPECT_GT(pixels_other_than(page(dc), white), 50);
}

// An empty string still resolves its font, so pixel_size is 25 (6 * 300 / 72), but it has no
// width, and even its background is not sent.
TEST_F(TextCallsTest, EmptyTextDrawsNothingAndBadSizesAreRefused) {
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    const text_face face = dc.text_out(20, 50, "", sans(6), red, blue);
    EXPECT_EQ(face.width, 0);
    EXPECT_EQ(face.pixel_size, 25);
    const struct {
        double points;
        const char* message;
    } cases[] = {
        {0, "text_out: a font size must be a positive number of points"},
        {-3, "text_out: a font size must be a positive number of points"},
        {NAN, "text_out: a font size must be a positive number of points"},
        {1e6, "text_out: a font of 1000000 points at 300 dots per inch cannot be drawn"},
    };
    for (const auto& c : cases) {
        try {
            dc.text_out(20, 50, "x", sans(c.points), red);
            ADD_FAILURE() << "no error for " << c.points;
        } catch (const gdi_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(log(), log_lines{});
}

// Measuring works without a device context, so the resolution is passed by hand and must match the
// page's 300. The cases cover a plain font, kerned pairs in bold, and a fallback, where both sides
// have to choose the same face.
TEST_F(TextCallsTest, MeasuringAgreesWithTheTextDrawn) {
    font_spec bold = sans(9);
    bold.bold = true;
    font_spec missing = sans(6);
    missing.family = "No Such Family 739";
    const struct {
        font_spec font;
        std::string_view text;
    } cases[] = {{sans(6), "Hi there"}, {bold, "Kerning AV"}, {missing, "fallback"}};
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    for (const auto& c : cases) {
        const text_extent extent = measure_text(c.text, c.font, 300);
        const text_face face = dc.text_out(10, 50, c.text, c.font, red, blue);
        EXPECT_EQ(extent.width, face.width) << c.text;
        EXPECT_EQ(extent.family, face.family) << c.text;
        EXPECT_EQ(extent.style, face.style) << c.text;
        EXPECT_EQ(extent.fell_back, face.fell_back) << c.text;
        // Ascent and descent are distances from the baseline at 50, so together they give the top
        // and bottom of the drawn box.
        EXPECT_EQ(face.background.top, 50 - extent.ascent) << c.text;
        EXPECT_EQ(face.background.bottom, 50 + extent.descent) << c.text;
    }
}

// Both functions must apply the same limits; only the call name at the front of the message
// differs.
TEST_F(TextCallsTest, MeasuringRefusesTheSizesTextOutRefuses) {
    const struct {
        double points;
        const char* message;
    } cases[] = {
        {0, "measure_text: a font size must be a positive number of points"},
        {NAN, "measure_text: a font size must be a positive number of points"},
        {1e6, "measure_text: a font of 1000000 points at 300 dots per inch cannot be drawn"},
    };
    for (const auto& c : cases) {
        try {
            measure_text("x", sans(c.points), 300);
            ADD_FAILURE() << "no error for " << c.points;
        } catch (const gdi_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// One string lies below a page 96 pixels high, the other ends well before column 0. Both calls
// return normally and send nothing.
TEST_F(TextCallsTest, TextOutsideThePageIsNotSent) {
    device_context dc = open(text_page());
    dc.start_doc(u"card");
    dc.start_page();
    clear_log();
    dc.text_out(20, 400, "below", sans(6), red);
    dc.text_out(-500, 50, "left", sans(6), red);
    EXPECT_EQ(log(), log_lines{});
}

} // namespace
} // namespace kt739::gdi::test
