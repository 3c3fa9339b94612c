// The front's failure messages on Windows name the last error a driver bound to kernel32.dll
// set there itself, as well as one set through the stand-in.
#include <gtest/gtest.h>

#include <string>

#include "gdi/gdi_error.h"
#include "kernel/kernel_control.h"

// The system kernel's own calls, declared here: its header and the driver's types cannot meet.
extern "C" {
__declspec(dllimport) void* __stdcall GetModuleHandleW(const wchar_t* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
}

namespace {

using set_last_error_fn = void(WINAPI*)(DWORD);

// Both sides by their exports: the names alone bind to the library the linker met first.
set_last_error_fn set_last_error_of(const wchar_t* library) {
    return reinterpret_cast<set_last_error_fn>(
        GetProcAddress(GetModuleHandleW(library), "SetLastError"));
}

TEST(FailureMessageWindows, NamesTheLastErrorWhereverTheDriverSetIt) {
    const set_last_error_fn kernel_set = set_last_error_of(L"kernel32.dll");
    const set_last_error_fn stand_in_set = set_last_error_of(L"gdi32.dll");
    ASSERT_NE(kernel_set, nullptr);
    ASSERT_NE(stand_in_set, nullptr);

    stand_in_set(ERROR_INVALID_PARAMETER);
    kernel_set(ERROR_NOT_ENOUGH_MEMORY); // a driver that imports the kernel's own
    EXPECT_EQ(kt739::kernel::driver_last_error(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(kt739::gdi::failure_message("DrvEnablePDEV"), "DrvEnablePDEV failed (last error 8)");

    stand_in_set(ERROR_INSUFFICIENT_BUFFER); // a driver that imports the stand-in's
    EXPECT_EQ(kt739::gdi::failure_message("DrvEnablePDEV"),
              "DrvEnablePDEV failed (last error 122)");
}

} // namespace
