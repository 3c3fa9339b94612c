// The spooler stand-in's registered printers, shared by its services and its controls.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "spooler/spooler_control.h"

namespace kt739::spooler::detail {

struct printer_state {
    std::mutex mutex; // guards every field below
    printer_config config;
    std::shared_ptr<sink> out;
    write_script script;
    std::uint64_t script_base = 0; // write_calls when the script was set
    std::uint64_t writes = 0;
    std::uint64_t get_printer_calls = 0;
    std::uint64_t get_printer_fault_at = 0; // 0: no injected failure
    std::mutex write_mutex;                 // one WritePrinter at a time reaches the sink
};

// The printer a handle names, or nullptr.
std::shared_ptr<printer_state> find_printer(HANDLE printer);

// Case-insensitive equality of value names, folding ASCII letters only.
bool same_value_name(const std::u16string& a, const char16_t* b);

} // namespace kt739::spooler::detail
