// The band encoder on a card drawn all over with photo-like content, for every surface mode and
// halftoning method: nanoseconds a pixel and microseconds a card.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>

#include "bench_support.h"
#include "engine/device_object.h"
#include "entry/hook_table.h"
#include "output/encode_band.h"
#include "output/printer_commands.h"
#include "settings/settings_resolution.h"
#include "settings/settings_tables.h"
#include "spooler/spooler_control.h"

namespace {

namespace engine = kt739::engine;
namespace spooler = kt739::spooler;

using kt739::bench::discarding_sink;

// A device instance enabled through the entry points, with its band bitmap drawn all over.
class encoded_card {
  public:
    encoded_card(DWORD color_mode, DWORD color_option, DWORD halftone_mode) {
        DRVDEVMODE s;
        BuildDefaultSettings(&s, nullptr, u"KT739");
        s.Private.ColorMode = color_mode;
        s.Private.ColorOption = color_option;
        s.Private.HalftoneMode = halftone_mode;
        BuildPublicFields(&s, u"KT739");
        spooler::printer_config config;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&s);
        config.devmode.emplace(bytes, bytes + SETTINGS_EXCHANGED_SIZE);
        config.data[SETTINGS_TAIL_VALUE_NAME].assign(bytes + SETTINGS_TAIL_OFFSET,
                                                     bytes + sizeof(s));
        printer_ = spooler::add_printer(config, std::make_shared<discarding_sink>());
        device_ = engine::create_device(std::span<const DRVFN>(HookTable, HOOK_TABLE_ENTRIES));
        GDIINFO gdi;
        DEVINFO dev;
        dhpdev_ = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi), &gdi, sizeof(dev), &dev,
                                device_->handle(), nullptr, printer_);
        device_->set_dhpdev(dhpdev_);
        DrvCompletePDEV(dhpdev_, device_->handle());
        DrvEnableSurface(dhpdev_);
        pdev_ = reinterpret_cast<PDEV*>(dhpdev_);
        WritePageHeader(pdev_);
        paint_photo();
        pdev_->DrawnRects[0] = {0, 0, pdev_->Band.PageWidth - 1, pdev_->Band.PageHeight - 1};
        pdev_->DrawnRectCount = 1;
        pdev_->BandBits = static_cast<BYTE*>(pdev_->BandSurfObj->pvBits);
    }
    ~encoded_card() {
        DrvDisableSurface(dhpdev_);
        DrvDisablePDEV(dhpdev_);
        spooler::remove_printer(printer_);
    }
    encoded_card(const encoded_card&) = delete;
    encoded_card& operator=(const encoded_card&) = delete;

    void encode() {
        EncodeBand(pdev_);
        pdev_->OutputPending = 0;
    }
    double pixels() const { return double(pdev_->Band.PageWidth) * pdev_->Band.PageHeight; }

  private:
    // Smooth shading with grain, as a photograph has; the same in every mode.
    void paint_photo() {
        SURFOBJ& band = *pdev_->BandSurfObj;
        for (LONG y = 0; y < band.sizlBitmap.cy; ++y) {
            BYTE* row = static_cast<BYTE*>(band.pvScan0) + std::ptrdiff_t(y) * band.lDelta;
            for (LONG x = 0; x < band.sizlBitmap.cx; ++x) {
                double shade = 127.5 + 90 * std::sin(x * 0.013) * std::cos(y * 0.011);
                auto gray = BYTE(std::lround(shade) + ((x * 7 + y * 13) % 23) - 11);
                switch (pdev_->SurfaceMode) {
                case 0:
                    if (gray & 0x80) {
                        row[x / 8] |= BYTE(0x80 >> (x % 8));
                    } else {
                        row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
                    }
                    break;
                case 1:
                    row[x] = gray;
                    break;
                default:
                    row[3 * x] = gray;
                    row[3 * x + 1] = BYTE(255 - gray);
                    row[3 * x + 2] = BYTE(gray / 2);
                    break;
                }
            }
        }
    }

    HANDLE printer_ = nullptr;
    engine::object_ptr<engine::device_object> device_;
    DHPDEV dhpdev_ = nullptr;
    PDEV* pdev_ = nullptr;
};

void BM_EncodeBand(benchmark::State& state) {
    const auto color_mode = DWORD(state.range(0));
    const auto halftone_mode = DWORD(state.range(1));
    encoded_card card(color_mode, color_mode == 3 ? 1 : 0, halftone_mode);
    for (auto _ : state) {
        card.encode();
    }
    state.counters["ns_per_pixel"] =
        benchmark::Counter(card.pixels() * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
    state.counters["us_per_card"] = benchmark::Counter(
        1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel("surface mode " + std::to_string(color_mode) + ", halftone mode " +
                   std::to_string(halftone_mode));
}

// Colour modes 0, 1, 2 and 3 (with the BGR palette) give surface modes 0, 1, 2 and 3.
BENCHMARK(BM_EncodeBand)->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);

} // namespace
