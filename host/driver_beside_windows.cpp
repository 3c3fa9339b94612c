// kt739.dll in the program's folder.
#include <windows.h>

#include <vector>

#include "driver_beside.h"

namespace kt739::host {

// Builds the driver's path from the running program's own path, or gives the bare file name when
// Windows reports none.
std::filesystem::path driver_beside_program() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (length == 0) {
            return L"kt739.dll";
        }
        // A truncated path fills the buffer, so only a shorter length is complete.
        if (length < name.size()) {
            return std::filesystem::path(name.data()).parent_path() / L"kt739.dll";
        }
        name.resize(name.size() * 2);
    }
}

} // namespace kt739::host
