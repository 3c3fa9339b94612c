// The built-in printer's registration.
#include "options/builtin_printer.h"

#include <cstring>

#include "settings/print_proc_caps.h"

namespace kt739::tools {

spooler::printer_config builtin_printer() {
    spooler::printer_config config;
    config.name = u"KT739";
    config.port = u"USB001";
    config.print_processor = u"winprint";
    // 1, 2, 4, 6, 9 and 16 pages per sheet; reverse order; up to 9999 copies.
    PRINTPROCESSOR_CAPS_1 caps = {1, 0x812B, REVERSE_PRINT, 9999};
    std::vector<std::uint8_t> value(sizeof(caps));
    std::memcpy(value.data(), &caps, sizeof(caps));
    config.data[PRINT_PROC_CAPS_VALUE_NAME] = std::move(value);
    return config;
}

} // namespace kt739::tools
