// Shared pieces of the front's tests: the fixture driver loaded for each test, a stand-in
// printer, the fixture's call log and page image, and a check that no engine allocation leaks.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pixel_access.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"
#include "gdi/fixture_driver/fixture_driver.h"
#include "kernel/kernel_control.h"
#include "support/test_printer.h"

namespace kt739::gdi::test {

using log_lines = std::vector<std::string>;

inline log_lines split_lines(const char* text) {
    log_lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The fixture's log, read through its extra exports.
inline log_lines read_log(fixture::log_fn log) {
    return split_lines(log());
}

// Colour index of a pixel of an engine bitmap's SURFOBJ.
inline ULONG pixel_of(const SURFOBJ* pso, LONG x, LONG y) {
    return engine::bitmap_view::of(*pso)->pixel(x, y);
}

// Pixels in which two page images of the same size differ.
inline LONG differing_pixels(const SURFOBJ* a, const SURFOBJ* b) {
    LONG differing = 0;
    for (LONG y = 0; y < a->sizlBitmap.cy; ++y) {
        for (LONG x = 0; x < a->sizlBitmap.cx; ++x) {
            differing += pixel_of(a, x, y) != pixel_of(b, x, y) ? 1 : 0;
        }
    }
    return differing;
}

// Pixels of a page image that are not the colour.
inline LONG pixels_other_than(const SURFOBJ* pso, ULONG colour) {
    LONG count = 0;
    for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
        for (LONG x = 0; x < pso->sizlBitmap.cx; ++x) {
            count += pixel_of(pso, x, y) != colour ? 1 : 0;
        }
    }
    return count;
}

// The fixture hooking every drawing call, its page in the given number of bands.
inline fixture::options all_hooked(ULONG bands = 1) {
    fixture::options chosen;
    chosen.hooks = fixture::all_hooks;
    chosen.bands = bands;
    return chosen;
}

// An engine-managed page that hooks blits only: the other calls are drawn by the engine.
inline fixture::options engine_drawn() {
    fixture::options chosen;
    chosen.engine_managed = 1;
    chosen.hooks = HOOK_BITBLT;
    return chosen;
}

class FrontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kernel::clear_allocation_faults();
        live_at_start_ = kernel::live_allocations();
        driver_.emplace(KT739_FIXTURE_DRIVER_PATH);
        log_ = reinterpret_cast<fixture::log_fn>(driver_->symbol("fixture_log"));
        reset_log_ = reinterpret_cast<fixture::reset_log_fn>(driver_->symbol("fixture_reset_log"));
        clear_log_ = reinterpret_cast<fixture::clear_log_fn>(driver_->symbol("fixture_clear_log"));
        page_ = reinterpret_cast<fixture::page_fn>(driver_->symbol("fixture_page"));
        ASSERT_NE(log_, nullptr);
        ASSERT_NE(reset_log_, nullptr);
        ASSERT_NE(clear_log_, nullptr);
        ASSERT_NE(page_, nullptr);
        reset_log_();
    }
    void TearDown() override {
        driver_.reset();
        EXPECT_EQ(kernel::live_allocations(), live_at_start_) << "an engine allocation leaked";
    }

    const driver_library& driver() const { return *driver_; }
    HANDLE printer() const { return printer_.handle(); }
    device_context open(const fixture::options& chosen = {}) const {
        return device_context(*driver_, printer_.handle(), fixture::devmode_with(chosen));
    }

    log_lines log() const { return read_log(log_); }
    // The lines logged since the last reset that start with the prefix.
    log_lines log_of(std::string_view prefix) const {
        log_lines kept;
        for (const std::string& line : log()) {
            if (line.starts_with(prefix)) {
                kept.push_back(line);
            }
        }
        return kept;
    }
    // Forgets the calls logged so far and numbers the next instance 1 (when none is alive).
    void restart_log() const { reset_log_(); }
    // Forgets the calls logged so far; instances keep their numbers.
    void clear_log() const { clear_log_(); }
    // The image the fixture printed for the instance's last page.
    const SURFOBJ* page(const device_context& dc) const { return page_(dc.dhpdev()); }

  private:
    std::size_t live_at_start_ = 0;
    kt739::test::test_printer printer_;
    std::optional<driver_library> driver_;
    fixture::log_fn log_ = nullptr;
    fixture::reset_log_fn reset_log_ = nullptr;
    fixture::clear_log_fn clear_log_ = nullptr;
    fixture::page_fn page_ = nullptr;
};

} // namespace kt739::gdi::test
