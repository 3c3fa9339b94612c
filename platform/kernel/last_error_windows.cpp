// On Windows the system's kernel keeps a last error per thread too, and a driver built against
// kernel32.dll reads that one (after GetPrinterW's size probe, say): the stand-in's values are
// written through to it, and read back from it for the front's messages, which then show what a
// driver bound to kernel32.dll set. The stand-in defines SetLastError and GetLastError itself, so
// the kernel's are reached through their exports rather than by name.
#include <windows.h>

#include "kernel/last_error_port.h"

namespace kt739::kernel::port {
namespace {

template <class Fn> Fn kernel_export(const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

} // namespace

void publish_last_error(std::uint32_t code) {
    static const auto set = kernel_export<void(WINAPI*)(DWORD)>("SetLastError");
    if (set != nullptr) {
        set(code);
    }
}

// The kernel's value is the stand-in's as well, unless the driver set it there itself.
std::uint32_t driver_last_error(std::uint32_t own) {
    static const auto get = kernel_export<DWORD(WINAPI*)()>("GetLastError");
    return get != nullptr ? get() : own;
}

} // namespace kt739::kernel::port
