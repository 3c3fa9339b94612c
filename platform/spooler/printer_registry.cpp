// Registration of printers by handle, and the controls tests and the program use on them.
#include "spooler/printer_registry.h"

#include <unordered_map>

namespace kt739::spooler {
namespace detail {
namespace {

// Maps handles to shared printer states and lets callers change or read a state while printing
// calls use it. The registry's mutex guards just the map; each state has its own mutex for its
// contents. A control looks the state up, which releases the registry's lock, and then takes the
// state's lock, so the two are not held together. An unknown handle makes a setter do nothing and
// a getter return null or 0.
struct registry {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<printer_state>> printers;
    // Handles start away from 0 and small integers so a stray value rarely names a printer.
    std::uintptr_t next_id = 0x7390001;
};

registry& printers() {
    // Never destroyed, so destructors that run at exit can still look printers up.
    static registry& r = *new registry;
    return r;
}

// Folds ASCII letters only: 'a' (97) becomes 'A' (65), while accented letters stay distinct.
char16_t fold(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

} // namespace

// The shared pointer keeps the state alive for a caller still using it after remove_printer has
// dropped it from the map.
std::shared_ptr<printer_state> find_printer(HANDLE printer) {
    registry& r = printers();
    std::lock_guard lock(r.mutex);
    const auto found = r.printers.find(reinterpret_cast<std::uintptr_t>(printer));
    return found == r.printers.end() ? nullptr : found->second;
}

bool same_value_name(const std::u16string& a, const char16_t* b) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        // The test for b's end comes first, so b is never read past its terminator.
        if (b[i] == 0 || fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    // Rejects a longer b: "Dev" matches the start of "DevMode", but b[3] is 'M'.
    return b[i] == 0;
}

} // namespace detail

namespace {

// Empty bytes count as no stored DEVMODEW, so GetPrinterW then answers a null pDevMode rather than
// a zeroed record.
void normalize_devmode(std::optional<std::vector<std::uint8_t>>& devmode) {
    if (devmode && devmode->empty()) {
        devmode.reset();
    }
}

// Names differing only in ASCII case are one value, as GetPrinterDataW looks them up.
void erase_value(printer_config& config, const std::u16string& name) {
    std::erase_if(config.data, [&](const auto& value) {
        return detail::same_value_name(value.first, name.c_str());
    });
}

} // namespace

HANDLE add_printer(printer_config config, std::shared_ptr<sink> out) {
    auto state = std::make_shared<detail::printer_state>();
    normalize_devmode(config.devmode);
    state->config = std::move(config);
    state->out = out ? std::move(out) : std::make_shared<memory_sink>();
    detail::registry& r = detail::printers();
    std::lock_guard lock(r.mutex);
    const std::uintptr_t id = r.next_id;
    // Ids only move forward, 0x7390001 and then 0x7390005, so a removed printer's handle is not
    // given to the next one.
    r.next_id += 4;
    r.printers.emplace(id, std::move(state));
    return reinterpret_cast<HANDLE>(id);
}

void remove_printer(HANDLE printer) {
    detail::registry& r = detail::printers();
    std::lock_guard lock(r.mutex);
    r.printers.erase(reinterpret_cast<std::uintptr_t>(printer));
}

void set_sink(HANDLE printer, std::shared_ptr<sink> out) {
    if (auto state = detail::find_printer(printer)) {
        std::lock_guard lock(state->mutex);
        state->out = std::move(out);
    }
}

std::shared_ptr<sink> get_sink(HANDLE printer) {
    if (auto state = detail::find_printer(printer)) {
        std::lock_guard lock(state->mutex);
        return state->out;
    }
    return nullptr;
}

void set_stored_devmode(HANDLE printer, std::optional<std::vector<std::uint8_t>> devmode) {
    if (auto state = detail::find_printer(printer)) {
        normalize_devmode(devmode);
        std::lock_guard lock(state->mutex);
        state->config.devmode = std::move(devmode);
    }
}

void set_printer_data(HANDLE printer, const std::u16string& name, std::vector<std::uint8_t> bytes) {
    if (auto state = detail::find_printer(printer)) {
        std::lock_guard lock(state->mutex);
        // Erasing first replaces a value stored under another spelling: setting "MODEL" after
        // "Model" leaves one entry, named "MODEL".
        erase_value(state->config, name);
        state->config.data.emplace(name, std::move(bytes));
    }
}

void remove_printer_data(HANDLE printer, const std::u16string& name) {
    if (auto state = detail::find_printer(printer)) {
        std::lock_guard lock(state->mutex);
        erase_value(state->config, name);
    }
}

void set_write_script(HANDLE printer, write_script script) {
    if (auto state = detail::find_printer(printer)) {
        std::lock_guard lock(state->mutex);
        state->script = script;
        // Notes the write count at which this script was installed; both change under one lock, so
        // they stay a pair.
        state->script_base = state->writes;
    }
}

void fail_get_printer_call(HANDLE printer, std::uint64_t n) {
    if (auto state = detail::find_printer(printer)) {
        std::lock_guard lock(state->mutex);
        // Turns "nth from now" into a call number: after 3 calls, n = 2 stores 5. A stored 0
        // matches no call, since get_printer counts up before comparing.
        state->get_printer_fault_at = n == 0 ? 0 : state->get_printer_calls + n;
    }
}

std::uint64_t write_calls(HANDLE printer) {
    if (auto state = detail::find_printer(printer)) {
        std::lock_guard lock(state->mutex);
        return state->writes;
    }
    return 0;
}

std::uint64_t get_printer_calls(HANDLE printer) {
    if (auto state = detail::find_printer(printer)) {
        std::lock_guard lock(state->mutex);
        return state->get_printer_calls;
    }
    return 0;
}

} // namespace kt739::spooler
