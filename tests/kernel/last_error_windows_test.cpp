// The kernel stand-in's last error on Windows: every value it is given reaches the system
// kernel's last error too, which a driver linked against kernel32.dll reads after a spooler call.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

template <class Fn> Fn exported(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(LastErrorWindows, StandInsValueIsTheKernelsToo) {
    // The stand-in's gdi32.dll as a driver finds it (this program imports nothing from it), and
    // both sides by their exports: the names alone would bind to the library the linker met first.
    const HMODULE stand_in = LoadLibraryW(L"gdi32.dll");
    ASSERT_NE(stand_in, nullptr);
    const auto stand_in_set = exported<void(WINAPI*)(DWORD)>(stand_in, "SetLastError");
    const auto stand_in_get = exported<DWORD(WINAPI*)()>(stand_in, "GetLastError");
    const auto kernel_get =
        exported<DWORD(WINAPI*)()>(GetModuleHandleW(L"kernel32.dll"), "GetLastError");
    ASSERT_NE(stand_in_set, nullptr);
    ASSERT_NE(stand_in_get, nullptr);
    ASSERT_NE(kernel_get, nullptr);
    for (const DWORD code :
         {DWORD(ERROR_INSUFFICIENT_BUFFER), DWORD(ERROR_FILE_NOT_FOUND), DWORD(0)}) {
        stand_in_set(code);
        EXPECT_EQ(kernel_get(), code);
        EXPECT_EQ(stand_in_get(), code);
    }
    FreeLibrary(stand_in);
}

} // namespace
