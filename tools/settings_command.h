// `kt739 settings`: the resolved settings record of a printer, every field.
#pragma once

#include <ostream>

#include "settings/drvdevmode.h"

namespace kt739::tools {

// Resolves the settings of the built-in printer as a device instance would.
DRVDEVMODE resolve_builtin_settings();
void print_settings(std::ostream& out, const DRVDEVMODE& settings);

} // namespace kt739::tools
