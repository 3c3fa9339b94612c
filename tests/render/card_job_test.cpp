// Whole cards through the front and the built driver library: every kind of drawing call an
// application makes reaches the printer, in every colour mode and both orientations.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device/device_fixture.h"
#include "gdi/bitmap.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"
#include "gdi/path.h"
#include "output/job_fixture.h"
#include "printer/raster.h"
#include "printer/stream.h"

namespace {

using kt739::test::printed_bytes;
using kt739::test::printer_storing;
using kt739::test::settings_with;
using kt739::test::test_printer;
namespace gdi = kt739::gdi;
namespace printer = kt739::printer;
namespace kernel = kt739::kernel;

constexpr ULONG kBlack = 0x000000;
constexpr ULONG kWhite = 0xFFFFFF;

struct Box {
    LONG left, top, right, bottom; // exclusive right and bottom
    bool contains(LONG x, LONG y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The card's elements, where each lies on a portrait page (a landscape page uses the same
// places, all of which fit its 1027 x 648 dots too).
const Box kImage = {20, 20, 148, 116};
const Box kText = {20, 125, 450, 215}; // 14 points at 305 dpi: 59 dots from ascent to descent
const Box kGradient = {20, 260, 300, 300};
const Box kEllipse = {350, 20, 450, 120};
const Box kFrame = {460, 20, 620, 120};
const Box kLine = {20, 330, 400, 331};
const Box kBar = {20, 500, 200, 530}; // across the edge of an eight-bit page's two bands

gdi::bitmap make_photo() {
    gdi::bitmap photo = gdi::bitmap::rgb({64, 48}, BMF_24BPP);
    auto view = photo.view();
    for (LONG y = 0; y < 48; ++y) {
        for (LONG x = 0; x < 64; ++x) {
            BYTE shade = BYTE((x * 4 + y * 2) % 256);
            view.set_pixel(x, y, ULONG(shade) | ULONG(BYTE(255 - shade)) << 8 | 0x40u << 16);
        }
    }
    return photo;
}

void draw_card(gdi::device_context& dc, const gdi::bitmap& photo) {
    dc.stretch_blt({kImage.left, kImage.top, kImage.right, kImage.bottom},
                   photo.area({0, 0, 64, 48}));
    gdi::font_spec font;
    font.points = 14;
    dc.text_out(kText.left, kText.top + 60, "KT739 card", font, kBlack); // the baseline
    gdi::gradient_vertex ends[] = {{kGradient.left, kGradient.top, kWhite},
                                   {kGradient.right, kGradient.bottom, kBlack}};
    GRADIENT_RECT mesh[] = {{0, 1}};
    dc.gradient_fill(ends, mesh, gdi::gradient_direction::horizontal);
    gdi::path ellipse;
    ellipse.ellipse(kEllipse.left, kEllipse.top, kEllipse.right, kEllipse.bottom);
    dc.fill_path(ellipse, kBlack);
    gdi::path frame;
    frame.rectangle(kFrame.left + 2, kFrame.top + 2, kFrame.right - 2, kFrame.bottom - 2);
    gdi::pen pen;
    pen.width = 3;
    dc.stroke_path(frame, kBlack, pen);
    dc.line(kLine.left, kLine.top, kLine.right, kLine.top, kBlack);
    dc.fill_rect({kBar.left, kBar.top, kBar.right, kBar.bottom}, kBlack);
}

// The page as designed, from the decoded stream: one-bit and eight-bit landscape pages are
// sent a quarter turn from the page, so their frame is turned back.
printer::dot_image decoded_page(const std::vector<std::uint8_t>& stream, DWORD color_mode,
                                DWORD orientation, DWORD landscape_rotation) {
    printer::document document = printer::parse_stream(stream);
    EXPECT_EQ(document.pages.size(), 1u);
    bool landscape = orientation == 2;
    auto geometry = printer::card_geometry(landscape ? printer::orientation::landscape
                                                     : printer::orientation::portrait);
    if (!landscape || color_mode >= 2) {
        return printer::render_page(document.pages[0], geometry);
    }
    printer::dot_image frame = printer::rasterize_frame(document.pages[0], geometry);
    printer::dot_image page{1027, 648, std::vector<std::uint8_t>(1027 * 648)};
    for (std::size_t y = 0; y < 648; ++y) {
        for (std::size_t x = 0; x < 1027; ++x) {
            std::size_t u = landscape_rotation == 0 ? y : 647 - y;
            std::size_t v = landscape_rotation == 0 ? 1026 - x : x;
            page.dots[y * 1027 + x] = frame.at(u, v);
        }
    }
    return page;
}

double dot_share(const printer::dot_image& page, const Box& box) {
    std::size_t dots = 0;
    for (LONG y = box.top; y < box.bottom; ++y) {
        for (LONG x = box.left; x < box.right; ++x) {
            dots += page.at(std::size_t(x), std::size_t(y));
        }
    }
    return double(dots) / double((box.right - box.left) * (box.bottom - box.top));
}

struct CardCase {
    DWORD color_mode;
    DWORD color_option;
    DWORD orientation;
    DWORD landscape_rotation;
};

class CardJob : public testing::TestWithParam<CardCase> {};

TEST_P(CardJob, EveryElementReachesThePrinterAndNothingElse) {
    const CardCase& c = GetParam();
    std::size_t live = kernel::live_allocations();
    {
        gdi::driver_library driver(KT739_DRIVER_PATH);
        DRVDEVMODE s = settings_with(c.color_mode, c.orientation, c.landscape_rotation);
        s.Private.ColorOption = c.color_option;
        s.Private.Rotation = c.orientation == 2 ? 0 : 1; // as the driver resolves landscape
        test_printer printer(printer_storing(s));
        gdi::bitmap photo = make_photo();
        {
            gdi::device_context dc(driver, printer.handle());
            dc.start_doc(u"card");
            dc.start_page();
            draw_card(dc, photo);
            dc.end_page();
            dc.end_doc();
        }
        auto stream = kt739::spooler::get_sink(printer.handle());
        auto bytes = std::dynamic_pointer_cast<kt739::spooler::memory_sink>(stream)->bytes();
        printer::dot_image page =
            decoded_page(bytes, c.color_mode, c.orientation, c.landscape_rotation);

        EXPECT_GT(dot_share(page, {kEllipse.left + 30, kEllipse.top + 30, kEllipse.right - 30,
                                   kEllipse.bottom - 30}),
                  0.99);
        EXPECT_GT(dot_share(page, kBar), 0.99);
        EXPECT_GT(dot_share(page, kLine), 0.9);
        // The frame's 3-dot pen is centred on the rectangle 2 dots inside the box.
        EXPECT_GT(
            dot_share(page, {kFrame.left + 4, kFrame.top + 1, kFrame.right - 4, kFrame.top + 3}),
            0.99);
        EXPECT_LT(dot_share(page, {kFrame.left + 10, kFrame.top + 10, kFrame.right - 10,
                                   kFrame.bottom - 10}),
                  0.01);
        EXPECT_GT(dot_share(page, kText), 0.02);
        EXPECT_GT(dot_share(page, kImage), 0.05);
        // The gradient runs from white to black: its dark end carries more dots.
        Box light = {kGradient.left, kGradient.top, kGradient.left + 40, kGradient.bottom};
        Box dark = {kGradient.right - 40, kGradient.top, kGradient.right, kGradient.bottom};
        EXPECT_LT(dot_share(page, light), 0.2);
        EXPECT_GT(dot_share(page, dark), 0.8);
        // Nothing prints away from the elements.
        const Box elements[] = {kImage, kText, kGradient, kEllipse, kFrame, kLine, kBar};
        std::size_t stray = 0;
        for (LONG y = 0; y < LONG(page.height); ++y) {
            for (LONG x = 0; x < LONG(page.width); ++x) {
                bool inside = false;
                for (const Box& b : elements) {
                    inside = inside ||
                             Box{b.left - 2, b.top - 2, b.right + 2, b.bottom + 2}.contains(x, y);
                }
                stray += !inside && page.at(std::size_t(x), std::size_t(y));
            }
        }
        EXPECT_EQ(stray, 0u);
    }
    EXPECT_EQ(kernel::live_allocations(), live);
}

INSTANTIATE_TEST_SUITE_P(Cases, CardJob,
                         testing::Values(CardCase{0, 0, 1, 0}, CardCase{0, 0, 2, 0},
                                         CardCase{0, 0, 2, 1}, CardCase{1, 0, 1, 0},
                                         CardCase{1, 0, 2, 0}, CardCase{2, 0, 1, 0},
                                         CardCase{2, 0, 2, 0}, CardCase{3, 0, 1, 0},
                                         CardCase{3, 1, 2, 0}));

// An eight-bit page that has to be banded (its one-band bitmap cannot be had) prints the same
// card as the unbanded page.
TEST(CardJob, ABandedEightBitPageGivesTheSameCard) {
    gdi::driver_library driver(KT739_DRIVER_PATH);
    gdi::bitmap photo = make_photo();
    std::vector<std::uint8_t> streams[2];
    for (int banded = 0; banded < 2; ++banded) {
        test_printer printer(printer_storing(settings_with(1, 1)));
        if (banded) {
            kernel::fail_allocations_larger_than(600000);
        }
        gdi::device_context dc(driver, printer.handle());
        kernel::clear_allocation_faults();
        EXPECT_EQ(dc.banding(), banded == 1);
        dc.start_doc(u"card");
        dc.start_page();
        draw_card(dc, photo);
        dc.end_page();
        dc.end_doc();
        auto sink = kt739::spooler::get_sink(printer.handle());
        streams[banded] = std::dynamic_pointer_cast<kt739::spooler::memory_sink>(sink)->bytes();
    }
    printer::dot_image unbanded = decoded_page(streams[0], 1, 1, 0);
    printer::dot_image banded = decoded_page(streams[1], 1, 1, 0);
    EXPECT_NE(streams[0], streams[1]); // the blocks are cut at the band's edge
    EXPECT_EQ(unbanded.dots, banded.dots);
}

} // namespace

namespace {

// One card job through the front; answers whether it ran to its end.
bool play_card(const gdi::driver_library& driver, HANDLE printer, const gdi::bitmap& photo) {
    try {
        gdi::device_context dc(driver, printer);
        dc.start_doc(u"card");
        dc.start_page();
        draw_card(dc, photo);
        dc.end_page();
        dc.end_doc();
        return true;
    } catch (const std::exception&) { // the front's error or its own memory running out
        return false;
    }
}

// Every allocation of a whole card job made to fail in turn: the job fails or completes, never
// crashes, and leaves nothing allocated; the printer gets a prefix of a valid stream or the
// whole card.
TEST(CardJob, SurvivesEachAllocationFailingInTurn) {
    gdi::driver_library driver(KT739_DRIVER_PATH);
    gdi::bitmap photo = make_photo();
    for (DWORD mode : {0u, 1u, 3u}) {
        test_printer printer(printer_storing(settings_with(mode, 1)));
        auto sink = std::dynamic_pointer_cast<kt739::spooler::memory_sink>(
            kt739::spooler::get_sink(printer.handle()));
        std::uint64_t before = kernel::allocation_attempts();
        ASSERT_TRUE(play_card(driver, printer.handle(), photo));
        std::uint64_t allocations = kernel::allocation_attempts() - before;
        const std::vector<std::uint8_t> good = sink->bytes();
        for (std::uint64_t n = 1; n <= allocations; ++n) {
            sink->clear();
            std::size_t live = kernel::live_allocations();
            kernel::fail_nth_allocation(n);
            play_card(driver, printer.handle(), photo);
            kernel::clear_allocation_faults();
            ASSERT_EQ(kernel::live_allocations(), live) << "mode " << mode << " allocation " << n;
            const std::vector<std::uint8_t> got = sink->bytes();
            bool prefix = got.size() <= good.size() && std::equal(got.begin(), got.end(), good.begin());
            if (!prefix) {
                EXPECT_NO_THROW(printer::parse_stream(got)) << "allocation " << n;
            }
        }
    }
}

} // namespace
