// The front's failure messages on Windows name the last error a driver bound to kernel32.dll
// set there itself, as well as one set through the stand-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "gdi/gdi_error.h"
#include "kernel/kernel_control.h"

namespace {

template <class Fn> Fn exported(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(FailureMessageWindows, NamesTheLastErrorWhereverTheDriverSetIt) {
    // Both sides by their exports: the names alone bind to the library the linker met first.
    const auto kernel_set =
        exported<void(WINAPI*)(DWORD)>(GetModuleHandleW(L"kernel32.dll"), "SetLastError");
    const HMODULE stand_in = LoadLibraryW(L"gdi32.dll");
    ASSERT_NE(stand_in, nullptr);
    const auto stand_in_set = exported<void(WINAPI*)(DWORD)>(stand_in, "SetLastError");
    ASSERT_NE(kernel_set, nullptr);
    ASSERT_NE(stand_in_set, nullptr);

    stand_in_set(ERROR_INVALID_PARAMETER);
    kernel_set(ERROR_NOT_ENOUGH_MEMORY); // a driver that imports the kernel's own
    EXPECT_EQ(kt739::kernel::driver_last_error(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(kt739::gdi::failure_message("DrvEnablePDEV"), "DrvEnablePDEV failed (last error 8)");

    stand_in_set(ERROR_INSUFFICIENT_BUFFER); // a driver that imports the stand-in's
    EXPECT_EQ(kt739::gdi::failure_message("DrvEnablePDEV"),
              "DrvEnablePDEV failed (last error 122)");
    FreeLibrary(stand_in);
}

} // namespace
