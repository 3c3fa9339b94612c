// Whole jobs through the front and the built driver: id cards with their text in 24-bit colour,
// and cards filled with a gradient in the eight-bit palette mode; one card and ten cards timed
// in the same iteration, so the ratio of a ten-card job to a one-card job comes from one run.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "bench_support.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"

namespace {

namespace gdi = kt739::gdi;

using kt739::bench::discarding_printer;

struct text_line {
    std::string_view text;
    double points;
    bool bold;
    LONG y;
};

// The text of an id card: a title, a name, a department and the card's details.
constexpr std::array<text_line, 8> card_text = {{
    {"KT739 WORKS", 11, true, 60},
    {"Staff identity card", 7, false, 120},
    {"Alex Example", 12, true, 760},
    {"Printer Engineering", 8, false, 840},
    {"Member No. 004721-93", 7, false, 900},
    {"Valid to 12/2031", 7, false, 940},
    {"Access: Levels 1, 2, 4", 7, false, 980},
    {"If found, please return", 6, false, 1010},
}};

void draw_text_card(gdi::device_context& dc) {
    for (const text_line& line : card_text) {
        gdi::font_spec font;
        font.points = line.points;
        font.bold = line.bold;
        dc.text_out(24, line.y, line.text, font, 0x000000);
    }
}

// A full-card horizontal gradient between two blues, as a card's background might be.
void draw_gradient_card(gdi::device_context& dc) {
    const SIZEL size = dc.surface_size();
    const gdi::gradient_vertex ends[] = {{0, 0, 0x6F3010}, {size.cx, size.cy, 0xA85A2F}};
    const GRADIENT_RECT mesh[] = {{0, 1}};
    dc.gradient_fill(ends, mesh, gdi::gradient_direction::horizontal);
}

// One job of `cards` pages on a new device context; its seconds.
template <class Draw>
double job_seconds(const gdi::driver_library& driver, const discarding_printer& printer, int cards,
                   Draw&& draw) {
    const auto start = std::chrono::steady_clock::now();
    gdi::device_context dc(driver, printer.handle());
    dc.start_doc(u"bench");
    for (int card = 0; card < cards; ++card) {
        dc.start_page();
        draw(dc);
        dc.end_page();
    }
    dc.end_doc();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// Each iteration plays a one-card job and a ten-card job; reports both, in milliseconds, and
// their ratio.
template <class Draw> void one_and_ten(benchmark::State& state, DWORD color_mode, Draw&& draw) {
    const gdi::driver_library driver(KT739_DRIVER_PATH);
    const discarding_printer printer(color_mode);
    double one = 0;
    double ten = 0;
    for (auto _ : state) {
        const double one_card = job_seconds(driver, printer, 1, draw);
        const double ten_cards = job_seconds(driver, printer, 10, draw);
        state.SetIterationTime(one_card + ten_cards);
        one += one_card;
        ten += ten_cards;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["one_card_ms"] = one * 1e3 / runs;
    state.counters["ten_cards_ms"] = ten * 1e3 / runs;
    state.counters["ten_to_one"] = ten / one;
}

// Eight lines of text on each card, four fonts among them, in 24-bit colour (ColorMode 3).
void BM_TextCardJob(benchmark::State& state) {
    one_and_ten(state, 3, draw_text_card);
}

// A card-sized gradient on each card in the eight-bit palette mode (ColorMode 1).
void BM_GradientCardJob(benchmark::State& state) {
    one_and_ten(state, 1, draw_gradient_card);
}

BENCHMARK(BM_TextCardJob)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_GradientCardJob)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
