// Libraries loaded with LoadLibraryW, which runs the library's DllMain itself.
#include <windows.h>

#include "gdi/library_loader.h"
#include "kernel/kernel_control.h"

namespace kt739::gdi::loader {

const bool runs_dll_main = true;

void* open(const std::filesystem::path& path, std::string& message) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        message = "LoadLibraryW failed (error " + std::to_string(kernel::driver_last_error()) + ")";
    }
    return reinterpret_cast<void*>(module);
}

void* symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void close(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

} // namespace kt739::gdi::loader
