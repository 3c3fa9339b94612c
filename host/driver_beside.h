// The driver library the host loads when it is given none: the platform's driver file beside
// the program. Each platform has its file, driver_beside_posix.cpp or driver_beside_windows.cpp.
#pragma once

#include <filesystem>

namespace kt739::host {

std::filesystem::path driver_beside_program();

} // namespace kt739::host
