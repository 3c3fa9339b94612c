// The Windows version GetVersionExW reports, settable per thread.
#include <cstring>

#include "kernel/kernel_control.h"

namespace kt739::kernel {
namespace {

// Answers GetVersionExW from a per-thread record that the set and reset functions replace whole,
// so one thread's setting never shows on another. The call checks the size the caller declares,
// fills the longest form of the answer locally, the service pack also spelled out as text, and
// copies back just the declared bytes.
thread_local windows_version thread_version;

// "Service Pack N" into the record's 128-character text; empty without a service pack.
void write_service_pack_text(WCHAR* text, WORD service_pack) {
    text[0] = 0;
    if (service_pack == 0) {
        return;
    }
    constexpr char16_t prefix[] = u"Service Pack ";
    std::size_t n = 0;
    for (; prefix[n] != 0; ++n) {
        text[n] = prefix[n];
    }
    // A WORD is at most 65535, so five digits are enough. They are produced lowest first and read
    // back from the end: 12 is held as '2', '1' and written as "12".
    char16_t digits[5];
    std::size_t count = 0;
    for (unsigned value = service_pack; value != 0; value /= 10) {
        digits[count++] = char16_t(u'0' + value % 10);
    }
    while (count != 0) {
        text[n++] = digits[--count];
    }
    text[n] = 0;
}

} // namespace

void set_windows_version(const windows_version& version) {
    thread_version = version;
}

void reset_windows_version() {
    thread_version = windows_version{};
}

windows_version current_windows_version() {
    return thread_version;
}

} // namespace kt739::kernel

extern "C" {

KT_EXPORT BOOL WINAPI GetVersionExW(OSVERSIONINFOW* lpVersionInformation) {
    using kt739::kernel::thread_version;
    if (lpVersionInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    const bool extended = size == sizeof(OSVERSIONINFOEXW);
    // The size field is the only sign of which record was passed, so it must equal one of the two
    // exactly. A thread set to fail reports the same error as a wrong size.
    if ((!extended && size != sizeof(OSVERSIONINFOW)) || thread_version.fails) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Built whole, then copied: the caller's record is only as long as its size says.
    OSVERSIONINFOEXW answer;
    std::memset(&answer, 0, sizeof(answer));
    answer.dwOSVersionInfoSize = size;
    answer.dwMajorVersion = thread_version.major;
    answer.dwMinorVersion = thread_version.minor;
    answer.dwBuildNumber = thread_version.build;
    answer.dwPlatformId = thread_version.platform_id;
    kt739::kernel::write_service_pack_text(answer.szCSDVersion, thread_version.service_pack_major);
    answer.wServicePackMajor = thread_version.service_pack_major;
    answer.wServicePackMinor = thread_version.service_pack_minor;
    answer.wSuiteMask = thread_version.suite_mask;
    answer.wProductType = thread_version.product_type;
    // The short record is the leading part of the extended one, so for it the copy ends before the
    // numeric service pack fields.
    std::memcpy(lpVersionInformation, &answer, size);
    return TRUE;
}

} // extern "C"
