// Helpers for tests that play jobs on an enabled device and read what the printer received.
#pragma once

#include <memory>
#include <vector>

#include "device/device_fixture.h"
#include "spooler/spooler_control.h"

namespace kt739::test {

inline std::vector<std::uint8_t> printed_bytes(const enabled_device& device) {
    auto sink = std::dynamic_pointer_cast<spooler::memory_sink>(
        spooler::get_sink(device.printer().handle()));
    return sink ? sink->bytes() : std::vector<std::uint8_t>{};
}

inline void forget_printed_bytes(const enabled_device& device) {
    auto sink = std::dynamic_pointer_cast<spooler::memory_sink>(
        spooler::get_sink(device.printer().handle()));
    if (sink) {
        sink->clear();
    }
}

// The device surface as the engine hands it to the job hooks.
inline SURFOBJ device_surfobj(const enabled_device& device) {
    SURFOBJ so{};
    so.dhpdev = device.dhpdev();
    return so;
}

inline std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(std::uint8_t(v));
    }
    return out;
}

inline std::vector<std::uint8_t> text_bytes(const char* text) {
    std::vector<std::uint8_t> out;
    for (; *text; ++text) {
        out.push_back(std::uint8_t(*text));
    }
    return out;
}

} // namespace kt739::test
