// The sub-commands' command line, read before PAPPL's main loop takes it.
#pragma once

#include <string>
#include <vector>

namespace kt739::app {

// PAPPL's sub-commands that act on one printer take -u as that printer's URI. Given the
// system's URI (the one `add -u` takes) and the printer's name with -d, the system is asked
// for the printer's URI, which takes the place of the system's. Other command lines come back
// as they are. Throws std::invalid_argument when the system has no printer of that name or
// cannot be asked.
std::vector<std::string> with_printer_uri(std::vector<std::string> words);

} // namespace kt739::app
