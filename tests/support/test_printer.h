// Fixtures shared by the driver's tests: a registered stand-in printer and settings records.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "kernel/kernel_control.h"
#include "settings/settings_tables.h"
#include "spooler/spooler_control.h"

namespace kt739::test {

// A printer registered for the life of the object.
class test_printer {
  public:
    explicit test_printer(spooler::printer_config config = {})
        : name_(config.name), handle_(spooler::add_printer(std::move(config))) {}
    ~test_printer() { spooler::remove_printer(handle_); }
    test_printer(const test_printer&) = delete;
    test_printer& operator=(const test_printer&) = delete;

    HANDLE handle() const { return handle_; }
    const WCHAR* name() const { return name_.c_str(); }

  private:
    std::u16string name_;
    HANDLE handle_;
};

inline DRVDEVMODE default_settings(const WCHAR* printer_name = u"KT739") {
    DRVDEVMODE settings;
    BuildDefaultSettings(&settings, nullptr, printer_name);
    return settings;
}

// The stored form of a record: its public part with driver-extra bytes, and its tail.
inline std::vector<std::uint8_t> exchanged_bytes(const DRVDEVMODE& settings) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&settings);
    return {bytes, bytes + SETTINGS_EXCHANGED_SIZE};
}

inline std::vector<std::uint8_t> tail_bytes(const DRVDEVMODE& settings) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&settings);
    return {bytes + SETTINGS_TAIL_OFFSET, bytes + sizeof(DRVDEVMODE)};
}

// A printer whose spooler holds the given record as its stored settings.
inline spooler::printer_config printer_storing(const DRVDEVMODE& settings) {
    spooler::printer_config config;
    config.devmode = exchanged_bytes(settings);
    config.data[SETTINGS_TAIL_VALUE_NAME] = tail_bytes(settings);
    return config;
}

// Sets the reported Windows version for the life of the object.
class windows_version_scope {
  public:
    explicit windows_version_scope(const kernel::windows_version& version) {
        kernel::set_windows_version(version);
    }
    ~windows_version_scope() { kernel::reset_windows_version(); }
};

} // namespace kt739::test
