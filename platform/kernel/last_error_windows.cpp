// On Windows the system's kernel keeps a last error per thread too, and a driver built against
// kernel32.dll reads that one (after GetPrinterW's size probe, say): the stand-in's values are
// written through to it. The stand-in defines SetLastError itself, so the kernel's is reached
// through its export rather than by name.
#include <windows.h>

#include "kernel/last_error_port.h"

namespace kt739::kernel::port {

void publish_last_error(std::uint32_t code) {
    using set_last_error_fn = void(WINAPI*)(DWORD);
    static const auto set = reinterpret_cast<set_last_error_fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetLastError")));
    if (set != nullptr) {
        set(code);
    }
}

} // namespace kt739::kernel::port
