// Shared pieces of the engine tests: a fixture that checks every allocation is given back, and
// owning wrappers for engine handles.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/engine_objects.h"
#include "host/engine.h"
#include "kernel/kernel_control.h"

namespace kt739::engine::test {

// Each test must leave the kernel's live allocation count where it found it.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kernel::clear_allocation_faults();
        live_at_start_ = kernel::live_allocations();
    }
    void TearDown() override {
        kernel::clear_allocation_faults();
        EXPECT_EQ(kernel::live_allocations(), live_at_start_) << "an engine allocation leaked";
    }
    std::size_t live_at_start_ = 0;
};

using surface_handle = owned_surface;
using palette_handle = owned_palette;

inline HSURF as_surface(HBITMAP hbm) {
    return reinterpret_cast<HSURF>(hbm);
}

inline surface_handle make_bitmap(LONG cx, LONG cy, LONG stride, ULONG format,
                                  FLONG fl = BMF_TOPDOWN, void* bits = nullptr) {
    return surface_handle(as_surface(EngCreateBitmap(SIZEL{cx, cy}, stride, format, fl, bits)));
}

inline palette_handle make_indexed_palette(std::initializer_list<ULONG> colours) {
    std::vector<ULONG> copy(colours);
    return palette_handle(
        EngCreatePalette(PAL_INDEXED, static_cast<ULONG>(copy.size()), copy.data(), 0, 0, 0));
}

} // namespace kt739::engine::test

// RECTL is a global record, so its comparison and printing for assertions live beside it.
inline bool operator==(const RECTL& a, const RECTL& b) {
    return kt739::engine::same_rect(a, b);
}

inline std::ostream& operator<<(std::ostream& os, const RECTL& r) {
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
