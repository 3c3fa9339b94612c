// Row compression of a card's packed rows (81 bytes x 1027 rows) and each halftoning method on
// gray rows of the card's 648 pixels, in nanoseconds per pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench_support.h"
#include "output/halftone.h"
#include "settings/settings_tables.h"
#include "spooler/spooler_control.h"
#include "surface/band_surface.h"

namespace {

using namespace kt739::bench;

constexpr LONG card_row_bytes = (card_width + 7) / 8;
constexpr double card_pixels = double(card_width) * card_height;

// What a card looks like to the encoder, one gray value a pixel: a photograph (smooth shading
// with grain) in the upper half, white margins, and lines of black text below it.
std::vector<LONG> card_gray() {
    std::vector<LONG> gray(std::size_t(card_width) * card_height, 255);
    std::mt19937 rng(739);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (LONG y = 0; y < card_height; ++y) {
        for (LONG x = 0; x < card_width; ++x) {
            LONG g = 255;
            if (y >= 40 && y < 560 && x >= 40 && x < 608) {
                double shade = 128 + 90 * std::sin(x / 41.0) * std::cos(y / 57.0) + (x - y) / 12.0;
                g = LONG(std::clamp(shade + grain(rng), 1.0, 254.0));
            } else if (y >= 600 && y < 990 && x >= 40 && x < 608 && (y - 600) % 48 < 30) {
                g = ((x / 7 + y / 5) % 5 < 2) ? 0 : 255; // glyph strokes
            }
            gray[std::size_t(y) * card_width + std::size_t(x)] = g;
        }
    }
    return gray;
}

// A device record set up as the surface and page header leave it for the encoder: halftone
// buffers, the output buffer in the work area, and a printer that discards what it is sent.
class bench_record {
  public:
    explicit bench_record(LONG threshold) {
        kt739::spooler::printer_config config;
        config.name = u"KT739 bench";
        printer_ = kt739::spooler::add_printer(config, std::make_shared<discarding_sink>());
        pdev = static_cast<PDEV*>(GlobalAlloc(GPTR, sizeof(PDEV)));
        pdev->HeadTag = PDEV_TAG;
        pdev->RecordSize = sizeof(PDEV);
        pdev->TailTag = PDEV_TAG;
        BuildDefaultSettings(&pdev->Settings, nullptr, u"KT739 bench");
        pdev->SettingsPtr = &pdev->Settings;
        pdev->Settings.Private.Threshold = threshold;
        const DWORD sizes[HALFTONE_BUFFER_COUNT] = {0, 15000, 15000, 15000, 500};
        for (int i = 0; i < HALFTONE_BUFFER_COUNT; ++i) {
            if (sizes[i] != 0) {
                pdev->HalftoneBuffers[i] = static_cast<BYTE*>(GlobalAlloc(GPTR, sizes[i]));
                pdev->HalftoneBufferLengths[i] = sizes[i];
            }
        }
        pdev->GrayRow = reinterpret_cast<LONG*>(pdev->HalftoneBuffers[GRAY_ROW_BUFFER]);
        pdev->PackedRow = pdev->HalftoneBuffers[PACKED_ROW_BUFFER];
        pdev->RowPixels = card_width;
        pdev->RowBytes = card_row_bytes;
        pdev->OutputCapacity = 0xF800;
        pdev->WorkBuffers[OUTPUT_BUFFER_INDEX] = static_cast<BYTE*>(GlobalAlloc(GPTR, 0xF800));
        pdev->Printer = printer_;
    }
    ~bench_record() {
        GlobalFree(pdev->WorkBuffers[OUTPUT_BUFFER_INDEX]);
        for (BYTE* buffer : pdev->HalftoneBuffers) {
            GlobalFree(buffer);
        }
        GlobalFree(pdev);
        kt739::spooler::remove_printer(printer_);
    }
    bench_record(const bench_record&) = delete;
    bench_record& operator=(const bench_record&) = delete;

    PDEV* pdev = nullptr;

  private:
    HANDLE printer_ = nullptr;
};

// Times each iteration (one card) and reports ns_per_pixel and us_per_card.
template <class Card> void per_card(benchmark::State& state, Card&& card) {
    const double seconds = timed_seconds(state, card);
    const double cards = static_cast<double>(state.iterations());
    state.counters["ns_per_pixel"] = seconds * 1e9 / (cards * card_pixels);
    state.counters["us_per_card"] = seconds * 1e6 / cards;
}

// Packed rows of the sample card as the ordered dither leaves them, or all blank.
std::vector<BYTE> card_packed_rows(bool blank) {
    std::vector<BYTE> rows(std::size_t(card_row_bytes) * card_height, 0);
    if (blank) {
        return rows;
    }
    const std::vector<LONG> gray = card_gray();
    bench_record record(128);
    for (LONG y = 0; y < card_height; ++y) {
        std::memcpy(record.pdev->GrayRow, &gray[std::size_t(y) * card_width],
                    card_width * sizeof(LONG));
        HalftoneRowOrdered(record.pdev, HalftoneMatrixA);
        std::memcpy(&rows[std::size_t(y) * card_row_bytes], record.pdev->PackedRow, card_row_bytes);
    }
    return rows;
}

// CompressRow alone over a whole card, row by row; range(0) 1 is a blank card.
void BM_CompressRowCard(benchmark::State& state) {
    const std::vector<BYTE> rows = card_packed_rows(state.range(0) == 1);
    std::vector<BYTE> out(CompressedRowLimit(card_row_bytes));
    std::uint64_t total = 0;
    per_card(state, [&] {
        for (LONG y = 0; y < card_height; ++y) {
            total +=
                CompressRow(&rows[std::size_t(y) * card_row_bytes], out.data(), card_row_bytes);
        }
    });
    benchmark::DoNotOptimize(total);
}

// One method over every row of the card: the gray row is filled as the encoder fills it (a copy
// of 648 values, measured on its own by BM_GrayRowFill), then halftoned, compressed and
// written to the output buffer, which is flushed to the discarding printer when it fills.
template <class Method> void halftone_card(benchmark::State& state, Method method) {
    const std::vector<LONG> gray = card_gray();
    bench_record record(LONG(state.range(0)));
    per_card(state, [&] {
        for (LONG y = 0; y < card_height; ++y) {
            std::memcpy(record.pdev->GrayRow, &gray[std::size_t(y) * card_width],
                        card_width * sizeof(LONG));
            benchmark::DoNotOptimize(method(record.pdev));
        }
    });
}

void BM_HalftoneThreshold(benchmark::State& state) {
    halftone_card(state, [](PDEV* pdev) { return HalftoneRowThreshold(pdev); });
}
void BM_HalftoneOrderedA(benchmark::State& state) {
    halftone_card(state, [](PDEV* pdev) { return HalftoneRowOrdered(pdev, HalftoneMatrixA); });
}
void BM_HalftoneOrderedB(benchmark::State& state) {
    halftone_card(state, [](PDEV* pdev) { return HalftoneRowOrdered(pdev, HalftoneMatrixB); });
}
void BM_HalftoneAccumulate(benchmark::State& state) {
    halftone_card(state, [](PDEV* pdev) { return HalftoneRowAccumulate(pdev); });
}
// The gray row fill alone, the part of the figures above that is not halftoning.
void BM_GrayRowFill(benchmark::State& state) {
    halftone_card(state, [](PDEV* pdev) { return pdev->GrayRow[0]; });
}

BENCHMARK(BM_CompressRowCard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_HalftoneThreshold)->Arg(128)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_HalftoneOrderedA)->Arg(128)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_HalftoneOrderedB)->Arg(128)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_HalftoneAccumulate)
    ->Arg(128)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(BM_GrayRowFill)->Arg(128)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
