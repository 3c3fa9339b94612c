// Where the program finds the driver library it loads.
#pragma once

#include <filesystem>
#include <string>

namespace kt739::tools {

// The first of: the path given (--driver), $KT739_DRIVER, libkt739.so next to the program or in
// ../driver beside it (the build tree), and the library the program was built with.
std::filesystem::path find_driver(const std::string& given);

} // namespace kt739::tools
