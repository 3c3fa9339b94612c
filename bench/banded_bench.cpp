// A banded eight-bit card job through the driver: a page of many filled, stroked and outlined
// curved shapes and lines of text, recorded and played once per band, with the band bitmap held
// small enough (by refusing the driver's first requests for it) that the page prints in 1, 2 or 5
// strips. Microseconds a page end (where the page is played); the argument is the band count
// less one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_support.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"
#include "gdi/path.h"
#include "kernel/kernel_control.h"

namespace {

namespace gdi = kt739::gdi;
namespace kernel = kt739::kernel;

using kt739::bench::discarding_printer;

// Larger than every block the driver allocates before its band bitmap, smaller than the bitmap
// of a strip of a card cut into fewer than six.
constexpr std::size_t kBandBitmapFloor = 100000;

// Ellipses and rounded rectangles across the card, filled, outlined with a wide pen, and both;
// a line of text under each.
void draw_page(gdi::device_context& dc) {
    const gdi::font_spec font{.family = "DejaVu Sans", .points = 9};
    const gdi::pen wide{.width = 5};
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 5; ++column) {
            const double x = 12 + column * 200.0;
            const double y = 10 + row * 80.0;
            gdi::path shape;
            shape.ellipse(x, y, x + 170, y + 150)
                .rounded_rectangle(x + 30, y + 20, x + 140, y + 130, 24, 24);
            switch ((row + column) % 3) {
            case 0:
                dc.fill_path(shape, 0x336699, gdi::fill_mode::winding);
                break;
            case 1:
                dc.stroke_path(shape, 0x993366, wide);
                break;
            default:
                dc.stroke_and_fill_path(shape, 0x202020, wide, 0x66cc99, gdi::fill_mode::winding);
                break;
            }
            dc.text_out(static_cast<LONG>(x), static_cast<LONG>(y + 70),
                        "Card holder " + std::to_string(row * 5 + column) + " - valid 2031", font,
                        0x000000);
        }
    }
}

void BM_BandedShapesAndText(benchmark::State& state) {
    const gdi::driver_library driver(KT739_DRIVER_PATH);
    const discarding_printer printer(1); // the eight-bit palette mode
    // The first refusals band bitmaps the driver asks for are refused, so it settles on a page
    // of refusals + 1 strips.
    const std::int64_t refusals = state.range(0);
    kernel::fail_next_allocations_larger_than(kBandBitmapFloor,
                                              static_cast<std::uint64_t>(refusals));
    gdi::device_context dc(driver, printer.handle());
    kernel::clear_allocation_faults();
    if (dc.banding() != (refusals > 0)) {
        state.SkipWithError("the driver did not band the page as asked");
        return;
    }
    const SIZEL band = dc.surface_size();
    state.counters["band_rows"] = band.cy;
    state.counters["band_columns"] = band.cx;
    dc.start_doc(u"bench");
    double seconds = 0;
    for (auto _ : state) {
        dc.start_page();
        draw_page(dc);
        // Only the banded replay is timed: the page's calls are played when it ends.
        const auto start = std::chrono::steady_clock::now();
        dc.end_page();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds += took.count();
    }
    dc.end_doc();
    state.counters["us_per_page_end"] = seconds * 1e6 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_BandedShapesAndText)->Arg(0)->Arg(1)->Arg(4)->UseManualTime();

} // namespace
