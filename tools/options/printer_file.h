// Printer files: a printer's registration with the spooler, written as JSON.
#pragma once

#include <filesystem>
#include <string_view>

#include "settings/drvdevmode.h"
#include "spooler/spooler_control.h"

namespace kt739::tools {

// The printer described by the file; input_error naming the file and the property for anything
// it cannot use. The format is in docs/layout.md.
spooler::printer_config read_printer_file(const std::filesystem::path& path);
spooler::printer_config parse_printer_file(std::string_view text, const std::string& name);

// The stored record a printer file's settings describe: the defaults for the printer name with
// the given private fields, the public part rebuilt from them.
DRVDEVMODE stored_settings_for(const std::u16string& printer_name);

} // namespace kt739::tools
