// Shared pieces of the benchmarks: the card's size in pixels, locked engine bitmaps, a sink and a
// printer that throw away what they are sent, and the manually timed loop the figures are taken
// with.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

#include "host/engine.h"
#include "settings/settings_resolution.h"
#include "settings/settings_tables.h"
#include "spooler/spooler_control.h"

namespace kt739::bench {

constexpr LONG card_width = 648;
constexpr LONG card_height = 1027;

// The bitmap format of 1, 8 or 24 bits per pixel.
inline ULONG format_of(std::int64_t bits) {
    return bits == 1 ? BMF_1BPP : bits == 8 ? BMF_8BPP : BMF_24BPP;
}

// A locked, zeroed top-down engine bitmap, released with its handle; the card's size unless
// told otherwise.
class locked_bitmap {
  public:
    locked_bitmap(LONG width, LONG height, std::int64_t bits) {
        const LONG stride = static_cast<LONG>(((width * bits + 31) / 32) * 4);
        handle_ = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{width, height}, stride, format_of(bits), BMF_TOPDOWN, nullptr));
        so_ = EngLockSurface(handle_);
    }
    explicit locked_bitmap(std::int64_t bits) : locked_bitmap(card_width, card_height, bits) {}
    ~locked_bitmap() {
        EngUnlockSurface(so_);
        EngDeleteSurface(handle_);
    }
    locked_bitmap(const locked_bitmap&) = delete;
    locked_bitmap& operator=(const locked_bitmap&) = delete;

    SURFOBJ* so() const { return so_; }

  private:
    HSURF handle_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

// Takes every byte and keeps none, so the spooler costs next to nothing.
class discarding_sink final : public spooler::sink {
  public:
    std::optional<std::size_t> write(const std::uint8_t*, std::size_t count) override {
        return count;
    }
};

// A printer that stores the settings: the exchanged record and its tail, as the driver keeps them.
inline spooler::printer_config printer_storing(const DRVDEVMODE& s) {
    spooler::printer_config config;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&s);
    config.devmode.emplace(bytes, bytes + SETTINGS_EXCHANGED_SIZE);
    config.data[SETTINGS_TAIL_VALUE_NAME].assign(bytes + SETTINGS_TAIL_OFFSET, bytes + sizeof(s));
    return config;
}

// A registered printer that stores the settings of a colour mode and discards what it is sent.
class discarding_printer {
  public:
    explicit discarding_printer(DWORD color_mode) {
        DRVDEVMODE s;
        BuildDefaultSettings(&s, nullptr, u"KT739");
        s.Private.ColorMode = color_mode;
        BuildPublicFields(&s, u"KT739");
        handle_ = spooler::add_printer(printer_storing(s), std::make_shared<discarding_sink>());
    }
    ~discarding_printer() { spooler::remove_printer(handle_); }
    discarding_printer(const discarding_printer&) = delete;
    discarding_printer& operator=(const discarding_printer&) = delete;

    HANDLE handle() const { return handle_; }

  private:
    HANDLE handle_ = nullptr;
};

// Runs the benchmark's iterations, timing each call on its own (a result it returns is kept
// from the optimizer) and reporting that time as the iteration's; returns the seconds in all.
template <class Call> double timed_seconds(benchmark::State& state, Call&& call) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if constexpr (std::is_void_v<std::invoke_result_t<Call&>>) {
            call();
        } else {
            benchmark::DoNotOptimize(call());
        }
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds += took.count();
    }
    return seconds;
}

} // namespace kt739::bench
