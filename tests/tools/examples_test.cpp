// The examples and the built-in sample printed through the real driver and checked through the
// decoder's page view; a layout's stream against the same calls made directly through the front.
#include <hb.h>

#include <cmath>
#include <set>

#include "barcode_reading.h"
#include "commands/demo_command.h"
#include "gdi/bitmap.h"
#include "gdi/device_context.h"
#include "merge/data_merge.h"
#include "tools_test_support.h"

namespace kt739::tools::test {
namespace {

const std::filesystem::path examples = std::filesystem::path(KT739_SOURCE_DIR) / "examples";

std::vector<std::uint8_t> print_example(const std::string& name,
                                        const settings_options& options = {},
                                        std::optional<dither_method> dither = {}) {
    layout l = read_layout_file(examples / name);
    if (dither) {
        set_job_dither(l.cards, *dither);
    }
    return print_bytes(l.cards, options);
}

// Printed dots in a box given in millimetres.
double density_mm(const printer::dot_image& page, double left, double top, double right,
                  double bottom) {
    const auto dot = [](double mm) { return long(std::lround(mm * 305 / 25.4)); };
    return density(page, dot(left), dot(top), dot(right), dot(bottom));
}

TEST(Examples, SampleCardShowsBandPhotoTextAndStamp) {
    const auto page = page_view(print_example("id-card.json"), printer::orientation::portrait);
    // The dark band, less the white logo and lettering.
    EXPECT_GT(density_mm(page, 0, 0, 54, 15), 0.7);
    EXPECT_LT(density_mm(page, 0, 15.5, 54, 18), 0.01);
    // The photo frame's left edge, half a millimetre wide.
    EXPECT_GT(density_mm(page, 11.6, 20, 11.9, 56), 0.95);
    // The photo's dark jacket at its bottom, its light backdrop at its top corners, each
    // dithered to its tone.
    EXPECT_GT(density_mm(page, 14, 52, 20, 55), 0.65);
    EXPECT_LT(density_mm(page, 14, 52, 20, 55), 0.9);
    EXPECT_GT(density_mm(page, 13, 20, 17, 23), 0.05);
    EXPECT_LT(density_mm(page, 13, 20, 17, 23), 0.3);
    // Name, number, rotated stamp.
    EXPECT_GT(density_mm(page, 10, 59, 44, 63), 0.1);
    EXPECT_GT(density_mm(page, 6, 72, 30, 75), 0.05);
    EXPECT_GT(density_mm(page, 33, 75, 49, 84), 0.1);
}

TEST(Examples, DemoPrintsTheSampleCardItself) {
    const std::vector<std::uint8_t> demo = print_bytes(sample_layout().cards, {}, sample_images());
    const auto from_files = print_bytes(read_layout_file(examples / "id-card.json").cards, {});
    EXPECT_EQ(demo, from_files);
}

TEST(Examples, LandscapeCardIsLaidOutAcrossTheCard) {
    const auto page = page_view(print_example("landscape.json"), printer::orientation::landscape);
    ASSERT_EQ(page.width, 1027u);
    EXPECT_GT(density_mm(page, 0, 20, 22, 40), 0.95);
    // The white ring of the logo, dark within.
    EXPECT_LT(density_mm(page, 5, 10, 6.5, 12), 0.05);
    EXPECT_GT(density_mm(page, 10, 10, 12, 12), 0.95);
    // The thick rule under the club's name.
    EXPECT_GT(density_mm(page, 27, 10.8, 80, 11.2), 0.95);
    EXPECT_LT(density_mm(page, 27, 12, 80, 14.5), 0.01);
}

TEST(Examples, StaffCardsCodesReadBackInEveryColorMode) {
    scratch_folder folder;
    for (const int mode : {0, 1, 3}) {
        SCOPED_TRACE("ColorMode " + std::to_string(mode));
        const std::vector<std::string> read =
            read_back(folder, print_example("staff-card.json", color_mode_options(folder, mode)));
        EXPECT_EQ(std::set<std::string>(read.begin(), read.end()),
                  (std::set<std::string>{"QR-Code:https://staff.example.org/0739-0042",
                                         "CODE-128:0739-2025-0042"}));
    }
}

TEST(Examples, VisitorMergePrintsEachRowWithItsPhotoAndCodes) {
    scratch_folder folder;
    const std::vector<card> cards =
        merge_files(examples / "visitors.json", examples / "visitors.csv", std::nullopt);
    ASSERT_EQ(cards.size(), 3u);
    const std::vector<std::string> passes = {"V-0614-001", "V-0614-002", "V-0615-001"};
    std::set<double> photos; // each row's photo, by its share of dots
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(cards[i].where);
        const std::vector<std::uint8_t> bytes = print_bytes({cards[i]}, {});
        const std::vector<std::string> read = read_back(folder, bytes);
        EXPECT_EQ(std::set<std::string>(read.begin(), read.end()),
                  (std::set<std::string>{"QR-Code:https://visit.example.org/" + passes[i],
                                         "CODE-128:" + passes[i]}));
        const auto page = page_view(bytes, printer::orientation::portrait);
        // The photo keeps its tones: neither blank nor solid.
        const double photo = density_mm(page, 4.5, 16.5, 23.5, 40.5);
        EXPECT_GT(photo, 0.15);
        EXPECT_LT(photo, 0.85);
        photos.insert(photo);
    }
    EXPECT_EQ(photos.size(), 3u);
}

TEST(Examples, PhotoCardFillsTheWholeCard) {
    const auto page = page_view(print_example("photo-card.json"), printer::orientation::portrait);
    // The dark jacket at the bottom on both sides of the collar, the light backdrop over the
    // top, each dithered to its tone.
    EXPECT_GT(density_mm(page, 2, 82, 12, 85), 0.65);
    EXPECT_GT(density_mm(page, 42, 82, 52, 85), 0.65);
    EXPECT_LT(density_mm(page, 2, 82, 12, 85), 0.9);
    EXPECT_GT(density_mm(page, 0, 0, 54, 5), 0.05);
    EXPECT_LT(density_mm(page, 0, 0, 54, 5), 0.3);
}

TEST(Examples, BadgeIsPrintedTwice) {
    const std::vector<std::uint8_t> bytes = print_example("badge.json");
    const printer::document document = printer::parse_stream(bytes);
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(document.pages[0].copies, 2);
    const auto page = page_view(bytes, printer::orientation::portrait);
    // The frame's rounded corner leaves the card's corner blank; the name is large and bold.
    EXPECT_LT(density_mm(page, 1, 1, 1.8, 1.8), 0.01);
    EXPECT_GT(density_mm(page, 1.1, 40, 1.4, 50), 0.95);
    EXPECT_GT(density_mm(page, 12, 24, 42, 30), 0.3);
    // "Speaker" is white on its black background.
    EXPECT_GT(density_mm(page, 18, 42.5, 36, 46), 0.5);
}

TEST(Examples, EventBadgeTextFitsItsBoxes) {
    const auto page = page_view(print_example("event-badge.json"), printer::orientation::portrait);
    // The event's name runs up the black strip in white; the shrunk and wrapped name and the
    // wrapped title stay inside their width; the turned label is white on its black box.
    EXPECT_GT(density_mm(page, 0, 5, 9, 80), 0.6);
    EXPECT_LT(density_mm(page, 0, 5, 9, 80), 0.95);
    EXPECT_GT(density_mm(page, 12, 6, 51, 18), 0.1);
    EXPECT_EQ(density_mm(page, 51.5, 0, 54, 60), 0.0);
    EXPECT_GT(density_mm(page, 26, 63, 36, 66), 0.35);
}

TEST(Examples, PrinterFileSettingsAreUsed) {
    settings_options options;
    options.printer_file = (examples / "printer.json").string();
    // The photo's gray levels handed to the driver, whose halftoning the printer file sets.
    const std::vector<std::uint8_t> stored =
        print_example("photo-card.json", options, dither_method::printer);
    const std::vector<std::uint8_t> plain =
        print_example("photo-card.json", {}, dither_method::printer);
    // Its accumulating halftone dithers the backdrop that the default threshold leaves white.
    EXPECT_GT(density_mm(page_view(stored, printer::orientation::portrait), 0, 0, 54, 5), 0.1);
    EXPECT_NE(stored, plain);
}

TEST(Job, CopyCountsFollowEachCardAndReturnToTheSettings) {
    const layout l =
        parse_layout("{\"cards\": [{\"copies\": 3, \"elements\": []}, {\"elements\": []}, "
                     "{\"copies\": 5, \"elements\": []}]}",
                     "copies.json", {});
    settings_options options;
    options.copies = 2;
    const printer::document document = printer::parse_stream(print_bytes(l.cards, options));
    ASSERT_EQ(document.pages.size(), 3u);
    EXPECT_TRUE(document.job_header);
    EXPECT_EQ(document.pages[0].copies, 3);
    EXPECT_EQ(document.pages[1].copies, 2);
    EXPECT_EQ(document.pages[2].copies, 5);
}

TEST(Job, CardsOfBothOrientationsShareOneDocument) {
    const layout l = parse_layout(
        "{\"cards\": [{\"elements\": [{\"type\": \"rect\", \"x\": 0, \"y\": 0, \"width\": 80, "
        "\"height\": 5}], \"orientation\": \"landscape\"}, {\"elements\": [{\"type\": \"rect\", "
        "\"x\": 0, \"y\": 0, \"width\": 5, \"height\": 80}]}]}",
        "mixed.json", {});
    const std::vector<std::uint8_t> bytes = print_bytes(l.cards, {});
    const printer::document document = printer::parse_stream(bytes);
    ASSERT_EQ(document.pages.size(), 2u);
    const auto first = page_view(bytes, printer::orientation::landscape, 0);
    const auto second = page_view(bytes, printer::orientation::portrait, 1);
    EXPECT_GT(density_mm(first, 1, 1, 79, 4), 0.99);
    EXPECT_GT(density_mm(second, 1, 1, 4, 79), 0.99);
}

// The calls an application makes for the layout below, in device dots at 305 dpi.
void draw_directly(gdi::device_context& dc, const gdi::bitmap& photo) {
    dc.paint(engine::region(RECTL{60, 60, 180, 120}), 0x8F3F1F);
    dc.line(60, 240, 540, 300, 0x000000);
    gdi::path ring;
    ring.ellipse(300 + 2, 360 + 2, 420 - 2, 480 - 2);
    dc.stroke_path(ring, 0x000000, gdi::pen{4});
    const gdi::gradient_vertex corners[] = {{0, 600, 0x000000}, {648, 660, 0xFFFFFF}};
    const GRADIENT_RECT mesh[] = {{0, 1}};
    dc.gradient_fill(corners, mesh, gdi::gradient_direction::horizontal);
    dc.stretch_blt(RECTL{60, 700, 260, 800}, photo.whole());
    // The element's y is the top of the line; glyph output takes the baseline, and the glyphs
    // stand where HarfBuzz puts them, each origin rounded to the nearest dot.
    const gdi::font_spec font{"DejaVu Sans", 10};
    const gdi::font_info face = dc.describe_font(font);
    hb_blob_t* blob = hb_blob_create_from_file(face.file.c_str());
    hb_face_t* shaping_face = hb_face_create(blob, unsigned(face.face_index));
    hb_font_t* shaping_font = hb_font_create(shaping_face);
    hb_font_set_scale(shaping_font, int(face.pixel_size) * 64, int(face.pixel_size) * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, "Hello", -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(shaping_font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<engine::glyph_step> steps;
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        const LONG here = std::lround(60 + pen);
        pen += positions[i].x_advance / 64.0;
        steps.push_back({glyphs[i].codepoint, LONG(std::lround(60 + pen)) - here, 0});
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(shaping_font);
    hb_face_destroy(shaping_face);
    hb_blob_destroy(blob);
    dc.glyph_out(60, 900 + face.ascent, steps, font, 0x000000);
}

TEST(Job, TheProgramAddsNothingToTheFrontsCalls) {
    const scratch_folder folder;
    write_half_black_png(folder / "half.png");
    const std::string layout =
        one_card("{\"type\": \"rect\", " + dot_rect(60, 60, 120, 60) +
                 ", \"fill\": \"#1f3f8f\"}, "
                 "{\"type\": \"line\", \"x1\": \"60dot\", \"y1\": \"240dot\", \"x2\": \"540dot\", "
                 "\"y2\": \"300dot\"}, "
                 "{\"type\": \"ellipse\", " +
                 dot_rect(300, 360, 120, 120) +
                 ", \"stroke\": \"#000000\", \"stroke_width\": \"4dot\"}, "
                 "{\"type\": \"gradient\", " +
                 dot_rect(0, 600, 648, 60) +
                 "}, "
                 "{\"type\": \"image\", \"src\": \"half.png\", \"fit\": \"stretch\", " +
                 dot_rect(60, 700, 200, 100) +
                 "}, "
                 "{\"type\": \"text\", \"text\": \"Hello\", \"x\": \"60dot\", \"y\": \"900dot\"}");
    const std::vector<std::uint8_t> from_layout =
        print_layout(layout, options_with({"HalftoneMode=4"}), folder.path());

    const printer_setup printer(options_with({"HalftoneMode=4"}));
    const auto sink = std::make_shared<spooler::memory_sink>();
    spooler::set_sink(printer.handle(), sink);
    {
        const gdi::driver_library driver(driver_path());
        gdi::device_context dc(driver, printer.handle(), printer.devmode());
        const decoded_image photo = read_image(folder / "half.png");
        dc.start_doc(u"test");
        dc.start_page();
        draw_directly(dc, photo.pixels());
        dc.end_page();
        dc.end_doc();
    }
    EXPECT_EQ(from_layout, sink->bytes());
}

} // namespace
} // namespace kt739::tools::test
