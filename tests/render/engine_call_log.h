// A record of the engine services the driver's hooks call and with what arguments. The render
// test program is linked with the driver's calls to these services wrapped (see
// tests/CMakeLists.txt): each wrapper writes the call into the active log, then calls the real
// engine service, so the hooks still draw for real.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace kt739::test {

enum class engine_service {
    bit_blt,
    copy_bits,
    stretch_blt,
    stretch_blt_rop,
    plg_blt,
    text_out,
    create_bitmap,
    associate_surface,
    lock_surface,
    unlock_surface,
    delete_surface,
    get_glyphs,
};

struct engine_call {
    engine_service service;
    // The call written out with its arguments in the service's order: objects by the names
    // the log was given ("null" for none, "unnamed" for others), points and rectangles by
    // value, modes by name, raster operations and mixes in hex.
    std::string text;
    SURFOBJ* target = nullptr;                   // the drawing services' destination
    ULONG mode = 0;                              // the stretch and parallelogram services' mode
    const COLORADJUSTMENT* adjustment = nullptr; // the same services' colour adjustment
};

// Records the wrapped services' calls from its construction to its destruction. One log at a
// time, on the thread that made it: the render tests call the hooks on one thread.
class engine_call_log {
  public:
    engine_call_log();
    ~engine_call_log();
    engine_call_log(const engine_call_log&) = delete;
    engine_call_log& operator=(const engine_call_log&) = delete;

    // The name an object, handle or record is written as. A bitmap created while the log is
    // active is named "temporary", and so is the SURFOBJ it is locked as.
    void name(const void* object, std::string name) { names_[object] = std::move(name); }
    std::string name_of(const void* object) const;

    void record(engine_call call) { calls_.push_back(std::move(call)); }
    const std::vector<engine_call>& calls() const { return calls_; }
    std::vector<std::string> transcript() const;
    std::size_t count(engine_service service) const;

    // The active log, or nullptr.
    static engine_call_log* active();

  private:
    std::map<const void*, std::string> names_;
    std::vector<engine_call> calls_;
};

} // namespace kt739::test
