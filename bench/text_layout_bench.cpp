// The program's text: a badge of wrapped, shrunk, turned and plain texts printed through the
// driver as jobs of one and of ten cards, the ratio of the two from the same run; and one
// name laid out with the job's fonts against fonts asked for anew each time.
#include <chrono>
#include <memory>
#include <string>

#include "bench_support.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"
#include "layout/layout_reader.h"
#include "options/settings_options.h"
#include "printing/driver_path.h"
#include "printing/print_job.h"
#include "text/text_layout.h"

namespace kt739::bench {
namespace {

const std::string badge_elements =
    R"({"type": "text", "text": "Maximiliane Oberhausen-Wittgenstein", "x": 12, "y": 6,
        "width": 39, "height": 12, "fit": "shrink", "size": 20, "bold": true},
       {"type": "text", "text": "Head of Colour Management and Print Quality Assurance",
        "x": 12, "y": 20, "width": 39, "size": 9},
       {"type": "text", "text": "Hall B\nTue 10:30 Room 2\nWed 14:00 Room 5", "x": 12,
        "y": 38, "size": 8},
       {"type": "text", "text": "CARD PRINTING SUMMIT", "x": 2.5, "y": 83, "rotate": -90,
        "size": 11, "bold": true},
       {"type": "text", "text": "SPEAKER", "x": 19, "y": 68, "rotate": -20, "size": 14},
       {"type": "text", "text": "AVATAR Wavy Tokyo", "x": 12, "y": 78, "size": 9,
        "italic": true})";

std::string cards_of(int count) {
    std::string cards;
    for (int i = 0; i < count; ++i) {
        cards += std::string(i == 0 ? "" : ", ") + R"({"elements": [)" + badge_elements + "]}";
    }
    return R"({"cards": [)" + cards + "]}";
}

double job_seconds(const gdi::driver_library& driver, const tools::printer_setup& printer,
                   const tools::layout& layout) {
    const tools::image_loader images;
    const auto start = std::chrono::steady_clock::now();
    tools::print_cards(driver, printer, layout.cards, u"bench", images);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration prints a one-card job and a ten-card job; ten_over_one is their ratio
// (10 if nothing carried over from card to card).
void BM_BadgeJobTenOverOne(benchmark::State& state) {
    const tools::printer_setup printer(tools::settings_options{});
    spooler::set_sink(printer.handle(), std::make_shared<discarding_sink>());
    const gdi::driver_library driver(tools::find_driver(""));
    const tools::layout one = tools::parse_layout(cards_of(1), "bench.json", {});
    const tools::layout ten = tools::parse_layout(cards_of(10), "bench.json", {});
    double one_seconds = 0;
    double ten_seconds = 0;
    timed_seconds(state, [&] {
        one_seconds += job_seconds(driver, printer, one);
        ten_seconds += job_seconds(driver, printer, ten);
    });
    state.counters["ms_one_card_job"] = one_seconds * 1e3 / double(state.iterations());
    state.counters["ms_ten_card_job"] = ten_seconds * 1e3 / double(state.iterations());
    state.counters["ten_over_one"] = ten_seconds / one_seconds;
}
BENCHMARK(BM_BadgeJobTenOverOne)->UseManualTime()->Unit(benchmark::kMillisecond);

// A name shaped and measured with the job's fonts (range(0) 1) or with fonts asked of the front
// and opened for shaping anew each time (0), as a program without a job cache would.
void BM_LayOutName(benchmark::State& state) {
    const tools::printer_setup printer(tools::settings_options{});
    const gdi::driver_library driver(tools::find_driver(""));
    gdi::device_context dc(driver, printer.handle(), printer.devmode());
    tools::text_setting setting;
    setting.font.points = 14;
    setting.wrap_width = 400;
    tools::text_fonts kept;
    timed_seconds(state, [&] {
        tools::text_fonts fresh;
        return tools::lay_out_text(dc, state.range(0) == 1 ? kept : fresh,
                                   "Maximiliane Oberhausen-Wittgenstein", setting)
            .lines.size();
    });
}
BENCHMARK(BM_LayOutName)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kt739::bench
