// The printer the program uses when it is given no printer file.
#pragma once

#include "spooler/spooler_control.h"

namespace kt739::tools {

// "KT739" with no stored settings, so the driver's defaults apply, and a print processor that
// can do n-up, reverse order and copies.
spooler::printer_config builtin_printer();

} // namespace kt739::tools
