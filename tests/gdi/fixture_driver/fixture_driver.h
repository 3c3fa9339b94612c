// The test-only driver that the front's tests load: its options, carried as the driver-extra
// bytes of a DEVMODEW, and the extra exports through which a test reads what it received.
#pragma once

#include <cstring>
#include <vector>

#include "host/ddi_types.h"

namespace kt739::fixture {

constexpr DWORD options_marker = 0x46495854;
constexpr ULONG no_failing_hook = 0xFFFFFFFF;
// The escape the fixture answers: it copies its input to its output and returns the count.
constexpr ULONG echo_escape = 0x1000;
// Every drawing hook the fixture has.
constexpr FLONG all_hooks = HOOK_BITBLT | HOOK_PAINT | HOOK_COPYBITS | HOOK_LINETO |
                            HOOK_STRETCHBLT | HOOK_PLGBLT | HOOK_ALPHABLEND | HOOK_TRANSPARENTBLT |
                            HOOK_GRADIENTFILL | HOOK_FILLPATH | HOOK_STROKEPATH |
                            HOOK_STROKEANDFILLPATH | HOOK_TEXTOUT;

struct options {
    DWORD marker = options_marker;
    LONG page_width = 64;
    LONG page_height = 96;
    // The page is cut into this many horizontal bands; more than one marks the surface for
    // banding.
    ULONG bands = 1;
    // The hook flags the surface is associated with.
    FLONG hooks = HOOK_BITBLT | HOOK_PAINT | HOOK_COPYBITS | HOOK_LINETO;
    // 1: the surface is an engine bitmap of the page, which the engine draws into for the
    // calls it does not hook; 0: a device surface of one band, drawn into a band bitmap.
    ULONG engine_managed = 0;
    // The index of a hook that answers FALSE with ERROR_GEN_FAILURE.
    ULONG failing_hook = no_failing_hook;
};

// A DEVMODEW carrying the options as its driver-extra bytes.
inline std::vector<BYTE> devmode_with(const options& chosen) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + sizeof(options), 0);
    DEVMODEW header{};
    header.dmSize = sizeof(DEVMODEW);
    header.dmDriverExtra = sizeof(options);
    std::memcpy(bytes.data(), &header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(DEVMODEW), &chosen, sizeof(chosen));
    return bytes;
}

// Extra exports, found with dlsym. The log holds one line per call received, in order:
// the hook's name, "#n" for the instance (numbered from 1 since the log was last reset) and
// its key arguments.
extern "C" {
using log_fn = const char* (*)();           // fixture_log: the lines, each ending in '\n'
using reset_log_fn = void (*)();            // fixture_reset_log: empties it, numbers from 1
using clear_log_fn = void (*)();            // fixture_clear_log: empties it
using page_fn = const SURFOBJ* (*)(DHPDEV); // fixture_page: the page printed so far
}

} // namespace kt739::fixture
