// What a barcode adds to a card: the same card printed through the driver without one, with a
// QR code and with a Code 128 barcode, each sized to a box, in each ColorMode; and per card of a
// job, each card with its own data, for every symbology.
#include <time.h>

#include <array>
#include <memory>
#include <string>

#include "bench_support.h"
#include "gdi/driver_library.h"
#include "layout/layout_reader.h"
#include "options/settings_options.h"
#include "printing/driver_path.h"
#include "printing/print_job.h"

namespace kt739::bench {
namespace {

const std::string card_elements =
    R"({"type": "gradient", "x": 0, "y": 0, "width": 54, "height": 12},
       {"type": "text", "text": "Alex Example", "x": 27, "y": 16, "size": 9, "bold": true},
       {"type": "rect", "x": 4, "y": 16, "width": 20, "height": 25, "fill": "#d8dde6"})";

const std::string qr_code =
    R"(, {"type": "barcode", "symbology": "qr", "data": "https://staff.example.org/0739-0042",
          "x": 27, "y": 25, "width": 23, "height": 23})";
const std::string code_128 =
    R"(, {"type": "barcode", "symbology": "code128", "data": "0739-2025-0042",
          "x": 2, "y": 62, "width": 50, "height": 18})";

std::string card_with(const std::string& extra) {
    return R"({"cards": [{"elements": [)" + card_elements + extra + "]}]}";
}

// The card printed as one job in the ColorMode of the benchmark's argument. The job's wall time
// includes waiting for the driver's band threads; its CPU time is what a barcode adds.
void print_card(benchmark::State& state, const std::string& extra) {
    tools::settings_options options;
    options.assignments = {"ColorMode=" + std::to_string(state.range(0))};
    const tools::printer_setup printer(options);
    spooler::set_sink(printer.handle(), std::make_shared<discarding_sink>());
    const gdi::driver_library driver(tools::find_driver(""));
    const tools::layout layout = tools::parse_layout(card_with(extra), "bench.json", {});
    const tools::image_loader images;
    timed_seconds(state,
                  [&] { tools::print_cards(driver, printer, layout.cards, u"bench", images); });
}

void BM_CardWithoutBarcode(benchmark::State& state) {
    print_card(state, "");
}
void BM_CardWithQrCode(benchmark::State& state) {
    print_card(state, qr_code);
}
void BM_CardWithCode128(benchmark::State& state) {
    print_card(state, code_128);
}

// Reading the layout encodes each barcode once to check its data.
void BM_ReadCardWithQrCodeAndCode128(benchmark::State& state) {
    const std::string json = card_with(qr_code + code_128);
    timed_seconds(state, [&] { return tools::parse_layout(json, "bench.json", {}).cards.size(); });
}

struct symbology_case {
    const char* symbology;
    const char* data; // the card's number follows
    const char* box;
};

// The last case draws no barcode: the cards' cost without one.
constexpr std::array<symbology_case, 10> symbology_cases = {{
    {"code128", "0739-2025-00", R"("x": 2, "y": 62, "width": 50, "height": 18)"},
    {"code39", "0739-20", R"("x": 2, "y": 62, "width": 50, "height": 18)"},
    {"ean13", "40063813339", R"("x": 2, "y": 62, "width": 50, "height": 18)"},
    {"upca", "0360002914", R"("x": 2, "y": 62, "width": 50, "height": 18)"},
    {"interleaved2of5", "0739202", R"("x": 2, "y": 62, "width": 50, "height": 18)"},
    {"qr", "https://staff.example.org/0739-004", R"("x": 27, "y": 25, "width": 23, "height": 23)"},
    {"datamatrix", "0739-2025-004", R"("x": 27, "y": 25, "width": 23, "height": 23)"},
    {"pdf417", "0739-2025-004", R"("x": 2, "y": 62, "width": 50, "height": 18)"},
    {"aztec", "0739-2025-004", R"("x": 27, "y": 25, "width": 23, "height": 23)"},
    {nullptr, nullptr, nullptr},
}};

constexpr int cards_a_job = 20;

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A job of cards each with its own barcode data, in ColorMode 0. The counters are per card:
// the process's CPU (the driver's band threads included) and the wall time.
void BM_CardsWithBarcode(benchmark::State& state) {
    const symbology_case& c = symbology_cases[std::size_t(state.range(0))];
    state.SetLabel(c.symbology ? c.symbology : "none");
    std::string json = R"({"cards": [)";
    for (int i = 0; i < cards_a_job; ++i) {
        json += std::string(i == 0 ? "" : ", ") + R"({"elements": [)" + card_elements;
        if (c.symbology) {
            json += std::string(R"(, {"type": "barcode", "symbology": ")") + c.symbology +
                    R"(", "data": ")" + c.data + std::to_string(i % 10) + "\", " + c.box + "}";
        }
        json += "]}";
    }
    json += "]}";
    tools::settings_options options;
    options.assignments = {"ColorMode=0"};
    const tools::printer_setup printer(options);
    spooler::set_sink(printer.handle(), std::make_shared<discarding_sink>());
    const gdi::driver_library driver(tools::find_driver(""));
    const tools::layout layout = tools::parse_layout(json, "bench.json", {});
    const tools::image_loader images;
    double cpu = 0;
    const double wall = timed_seconds(state, [&] {
        const double start = process_cpu_seconds();
        tools::print_cards(driver, printer, layout.cards, u"bench", images);
        cpu += process_cpu_seconds() - start;
    });
    const double cards = double(state.iterations()) * cards_a_job;
    state.counters["cpu_ms_per_card"] = cpu * 1e3 / cards;
    state.counters["ms_per_card"] = wall * 1e3 / cards;
}

BENCHMARK(BM_CardWithoutBarcode)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardWithQrCode)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardWithCode128)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsWithBarcode)
    ->DenseRange(0, int(symbology_cases.size()) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCardWithQrCodeAndCode128)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kt739::bench
