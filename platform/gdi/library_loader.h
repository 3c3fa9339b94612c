// The operating system's loader of shared libraries, one file per platform: opening a library
// by its path, finding its exports, closing it.
#pragma once

#include <filesystem>
#include <string>

namespace kt739::gdi::loader {

// Whether opening a library runs its DllMain (process attach) and closing it the detach, as
// the platform's own loader does; where it does not, the front calls DllMain itself.
extern const bool runs_dll_main;

// The library's handle, which also stands for its module instance; nullptr when it cannot be
// loaded, with the loader's reason in message.
void* open(const std::filesystem::path& path, std::string& message);
// An export of the library; nullptr when it has none.
void* symbol(void* handle, const char* name);
void close(void* handle);

} // namespace kt739::gdi::loader
