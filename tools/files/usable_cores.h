// How many processors the program may run on, each platform's way in a file of its own
// (usable_cores_posix.cpp, usable_cores_windows.cpp).
#pragma once

#include <cstddef>

namespace kt739::tools::system {

// The processors of the process's affinity mask where the platform keeps one (so that a
// program started under taskset sees only the cores it was given), otherwise those of the
// machine; at least 1.
std::size_t usable_cores();

} // namespace kt739::tools::system
