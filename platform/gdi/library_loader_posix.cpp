// Libraries loaded with dlopen: symbols bound at once and kept local to the library.
#include <dlfcn.h>

#include "gdi/library_loader.h"

namespace kt739::gdi::loader {

const bool runs_dll_main = false;

void* open(const std::filesystem::path& path, std::string& message) {
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        message = text != nullptr ? text : "unknown loader error";
    }
    return handle;
}

void* symbol(void* handle, const char* name) {
    dlerror();
    return dlsym(handle, name);
}

void close(void* handle) {
    dlclose(handle);
}

} // namespace kt739::gdi::loader
