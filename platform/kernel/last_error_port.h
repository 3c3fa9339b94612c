// Where else a thread's last error is kept besides the stand-in's own, for a driver that reads
// it through the system's kernel: a file per platform, last_error_posix.cpp or
// last_error_windows.cpp.
#pragma once

#include <cstdint>

namespace kt739::kernel::port {

// Called with every value the stand-in's SetLastError is given.
void publish_last_error(std::uint32_t code);
// The last error a driver reads, given the stand-in's own.
std::uint32_t driver_last_error(std::uint32_t own);

} // namespace kt739::kernel::port
