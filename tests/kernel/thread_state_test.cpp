// The thread's last error and the Windows version GetVersionExW reports.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "kernel/kernel_control.h"

namespace {

using namespace kt739::kernel;

// The string is built up to the first null character, so the field has to be terminated, as it is
// after a successful call with the extended record.
std::u16string CsdText(const OSVERSIONINFOEXW& info) {
    return std::u16string(info.szCSDVersion);
}

// A version that a test sets stays with the thread, so it is put back even when an ASSERT leaves
// the test early.
class VersionTest : public ::testing::Test {
  protected:
    void TearDown() override { reset_windows_version(); }
};

TEST(LastErrorTest, IsKeptPerThread) {
    SetLastError(ERROR_MORE_DATA);
    // Starts at a value other than ERROR_SUCCESS, so the check below passes only if the new thread
    // really read a zero last error of its own.
    DWORD seen_by_other = 1;
    DWORD other_after_set = 0;
    std::thread other([&] {
        seen_by_other = GetLastError();
        SetLastError(ERROR_WRITE_FAULT);
        other_after_set = GetLastError();
    });
    other.join();
    EXPECT_EQ(seen_by_other, ERROR_SUCCESS);
    EXPECT_EQ(other_after_set, ERROR_WRITE_FAULT);
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
}

TEST_F(VersionTest, DefaultIsWindows7ServicePack1Workstation) {
    OSVERSIONINFOEXW info;
    std::memset(&info, 0, sizeof(info));
    // The caller's size tells GetVersionExW which record it was given. The short one is 276 bytes:
    // five DWORDs (20) and 128 two-byte characters (256). The extension's three WORDs and two
    // bytes make it 284.
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
    EXPECT_EQ(info.dwOSVersionInfoSize, 284u);
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 7601u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(info.wServicePackMajor, 1);
    EXPECT_EQ(info.wServicePackMinor, 0);
    EXPECT_EQ(CsdText(info), u"Service Pack 1");
}

TEST_F(VersionTest, ShortRecordIsFilledWithoutTouchingTheExtension) {
    OSVERSIONINFOEXW info;
    // A pattern instead of zeros, so that a write past the short record would show. The two-byte
    // field must still read 0xCDCD and the one-byte fields 0xCD.
    std::memset(&info, 0xCD, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.wServicePackMajor, 0xCDCD);
    EXPECT_EQ(info.wProductType, 0xCD);
    EXPECT_EQ(info.wReserved, 0xCD);
}

TEST_F(VersionTest, WrongRecordSizeFails) {
    // Sizes next to 276 and 284 on both sides, a zero and a far larger one: the size must match
    // exactly, not merely be big enough. The major version left at 0 shows that a refused record
    // isn't filled.
    for (const DWORD size : {0u, 275u, 277u, 283u, 285u, 1024u}) {
        OSVERSIONINFOEXW info;
        std::memset(&info, 0, sizeof(info));
        info.dwOSVersionInfoSize = size;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) << size;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << size;
        EXPECT_EQ(info.dwMajorVersion, 0u) << size;
    }
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetVersionExW(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The service pack text is made from the major number: 12 gives "Service Pack 12" and 0 gives an
// empty text.
TEST_F(VersionTest, SetVersionIsReportedAndScriptedFailureFails) {
    windows_version server;
    server.major = 5;
    server.minor = 2;
    server.build = 3790;
    server.product_type = VER_NT_SERVER;
    server.service_pack_major = 12;
    set_windows_version(server);
    OSVERSIONINFOEXW info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 2u);
    EXPECT_EQ(info.dwBuildNumber, 3790u);
    EXPECT_EQ(info.wProductType, VER_NT_SERVER);
    EXPECT_EQ(CsdText(info), u"Service Pack 12");

    server.service_pack_major = 0;
    // The call now fails although the record and its size are valid, with the same error as a
    // wrong size.
    server.fails = true;
    set_windows_version(server);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    server.fails = false;
    set_windows_version(server);
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
    EXPECT_EQ(CsdText(info), u"");
}

// The other thread starts from the default minor version 1, not from the 0 set here, and its own
// change to 2 doesn't come back to this thread. The 99s can't be mistaken for a version that was
// read.
TEST_F(VersionTest, VersionIsKeptPerThread) {
    windows_version vista;
    vista.major = 6;
    vista.minor = 0;
    set_windows_version(vista);
    DWORD other_minor = 99;
    DWORD other_set_minor = 99;
    std::thread other([&] {
        other_minor = current_windows_version().minor;
        windows_version eight;
        eight.minor = 2;
        set_windows_version(eight);
        other_set_minor = current_windows_version().minor;
    });
    other.join();
    EXPECT_EQ(other_minor, 1u);
    EXPECT_EQ(other_set_minor, 2u);
    EXPECT_EQ(current_windows_version().minor, 0u);
    reset_windows_version();
    EXPECT_EQ(current_windows_version().minor, 1u);
}

} // namespace
