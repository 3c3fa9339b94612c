// Eight-bit landscape pages cut into vertical strips: each band's blocks land in the printer's
// frame exactly where the unbanded page puts the same dots.
#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <vector>

#include "device/device_fixture.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"
#include "printer/raster.h"
#include "printer/stream.h"

namespace {

using kt739::test::printer_storing;
using kt739::test::settings_with;
using kt739::test::test_printer;
namespace gdi = kt739::gdi;
namespace printer = kt739::printer;
namespace kernel = kt739::kernel;

constexpr LONG kPageWidth = 1027; // a landscape card at 305 dpi: 1027 x 648 dots

// Larger than every block allocated before the band bitmap, smaller than the bitmap of a strip
// when a page is cut into fewer than six.
constexpr std::size_t kBandBitmapFloor = 100000;

// A corner of the leftmost strip, a bar across every strip, and the far corner of the rightmost
// strip (exclusive right and bottom).
const RECTL kRects[] = {{0, 0, 180, 90}, {150, 250, 900, 420}, {860, 560, 1027, 648}};

struct printed_page {
    std::vector<std::uint8_t> stream;
    LONG bands = 0;
};

// The three rectangles on one landscape eight-bit page. The first `refusals` band bitmaps the
// driver asks for are refused, so it settles on a page of refusals + 1 strips.
printed_page print_page(const gdi::driver_library& driver, DWORD landscape_rotation,
                        std::uint64_t refusals) {
    DRVDEVMODE s = settings_with(1, 2, landscape_rotation);
    s.Private.Rotation = 0; // as the driver resolves landscape
    test_printer printer(printer_storing(s));
    printed_page printed;
    {
        kernel::fail_next_allocations_larger_than(kBandBitmapFloor, refusals);
        gdi::device_context dc(driver, printer.handle());
        kernel::clear_allocation_faults();
        const LONG strip = dc.surface_size().cx;
        printed.bands = dc.banding() ? (kPageWidth + strip - 1) / strip : 1;
        dc.start_doc(u"card");
        dc.start_page();
        for (const RECTL& r : kRects) {
            dc.fill_rect(r, 0x000000);
        }
        dc.end_page();
        dc.end_doc();
    }
    auto sink = std::dynamic_pointer_cast<kt739::spooler::memory_sink>(
        kt739::spooler::get_sink(printer.handle()));
    printed.stream = sink->bytes();
    return printed;
}

printer::dot_image printed_frame(const std::vector<std::uint8_t>& stream) {
    printer::document document = printer::parse_stream(stream);
    EXPECT_EQ(document.pages.size(), 1u);
    return printer::rasterize_frame(document.pages.at(0),
                                    printer::card_geometry(printer::orientation::landscape));
}

std::size_t differing_dots(const printer::dot_image& a, const printer::dot_image& b) {
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.dots.size() && i < b.dots.size(); ++i) {
        differ += a.dots[i] != b.dots[i];
    }
    return differ;
}

struct BandedCase {
    DWORD landscape_rotation;
    LONG bands;
};

class BandedLandscapePage : public testing::TestWithParam<BandedCase> {};

TEST_P(BandedLandscapePage, PrintsTheSameDotsAsTheUnbandedPage) {
    const BandedCase& c = GetParam();
    gdi::driver_library driver(KT739_DRIVER_PATH);
    const printed_page unbanded = print_page(driver, c.landscape_rotation, 0);
    const printed_page banded = print_page(driver, c.landscape_rotation, c.bands - 1);
    ASSERT_EQ(unbanded.bands, 1);
    ASSERT_EQ(banded.bands, c.bands);

    const printer::dot_image expected = printed_frame(unbanded.stream);
    LONG area = 0;
    for (const RECTL& r : kRects) {
        area += (r.right - r.left) * (r.bottom - r.top);
    }
    EXPECT_EQ(std::accumulate(expected.dots.begin(), expected.dots.end(), 0L), area);
    EXPECT_NE(banded.stream, unbanded.stream); // the bar is cut at every strip's edge
    const printer::dot_image got = printed_frame(banded.stream);
    ASSERT_EQ(got.dots.size(), expected.dots.size());
    EXPECT_EQ(differing_dots(got, expected), 0u);
}

INSTANTIATE_TEST_SUITE_P(StripsFromTheRightAndFromTheLeft, BandedLandscapePage,
                         testing::Values(BandedCase{0, 2}, BandedCase{0, 3}, BandedCase{0, 4},
                                         BandedCase{0, 5}, BandedCase{0, 6}, BandedCase{1, 2},
                                         BandedCase{1, 3}, BandedCase{1, 4}, BandedCase{1, 5},
                                         BandedCase{1, 6}),
                         [](const testing::TestParamInfo<BandedCase>& info) {
                             return "Rotation" + std::to_string(info.param.landscape_rotation) +
                                    "Bands" + std::to_string(info.param.bands);
                         });

} // namespace
