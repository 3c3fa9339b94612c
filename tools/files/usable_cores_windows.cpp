// The processors of the process on Windows: those of its affinity mask.
#include "files/usable_cores.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

namespace kt739::tools::system {

std::size_t usable_cores() {
    DWORD_PTR process = 0;
    DWORD_PTR machine = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &machine) && process != 0) {
        return std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace kt739::tools::system
