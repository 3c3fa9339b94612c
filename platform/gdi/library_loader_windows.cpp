// Libraries loaded with LoadLibraryW, which runs the library's DllMain itself.
#include <windows.h>

#include "gdi/library_loader.h"

namespace kt739::gdi::loader {
namespace {

// The kernel's last error for this thread. The platform stand-in defines GetLastError itself,
// so the kernel's is reached through its export rather than by name.
DWORD kernel_last_error() {
    using get_last_error_fn = DWORD(WINAPI*)();
    const auto get = reinterpret_cast<get_last_error_fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetLastError")));
    return get != nullptr ? get() : 0;
}

} // namespace

const bool runs_dll_main = true;

void* open(const std::filesystem::path& path, std::string& message) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        message = "LoadLibraryW failed (error " + std::to_string(kernel_last_error()) + ")";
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
