// The classification of the running Windows version that several settings and capability
// answers depend on.
#include "settings/spooler_queries.h"

#include <cstring>

#include "host/host.h"

namespace {

// Wildcard for a table column, the largest DWORD, so that it cannot be confused with the small
// numbers the rows compare.
constexpr DWORD ANY = 0xFFFFFFFF;

struct PlatformEntry {
    DWORD Major;
    DWORD Minor;
    DWORD PlatformId;
    DWORD ProductType;
    // Callers compare this code by size against a threshold, so renumbering a row can change which
    // behaviour its Windows version gets.
    LONG Code;
};

// First match wins; a version that matches no row is unknown.
constexpr PlatformEntry PLATFORM_TABLE[] = {
    {3, ANY, ANY, ANY, 101},
    {4, ANY, VER_PLATFORM_WIN32_NT, ANY, 102},
    {4, ANY, VER_PLATFORM_WIN32_WINDOWS, ANY, 2},
    {5, 0, ANY, ANY, 103},
    {5, 1, ANY, ANY, 104},
    {5, 2, ANY, VER_NT_WORKSTATION, 201},
    {5, 2, ANY, VER_NT_DOMAIN_CONTROLLER, 105},
    {5, 2, ANY, VER_NT_SERVER, 105},
    {6, 0, ANY, VER_NT_WORKSTATION, 106},
    {6, 0, ANY, VER_NT_DOMAIN_CONTROLLER, 107},
    {6, 0, ANY, VER_NT_SERVER, 107},
    {6, 1, ANY, VER_NT_WORKSTATION, 108},
    {6, 2, ANY, VER_NT_WORKSTATION, 109},
};

constexpr LONG PLATFORM_UNKNOWN = -1;

BOOL Matches(DWORD wanted, DWORD actual) {
    return wanted == ANY || wanted == actual;
}

} // namespace

LONG GetPlatformCode() {
    OSVERSIONINFOEXW version;
    memset(&version, 0, sizeof(version));
    // GetVersionExW uses this size to tell the extended structure from the shorter one. Without
    // the extended form wProductType would not be filled in, and the rows that tell workstations
    // from servers could not match.
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) {
        return PLATFORM_UNKNOWN;
    }
    for (const PlatformEntry& entry : PLATFORM_TABLE) {
        // All four columns must agree. Version 5.2 on a domain controller passes the 5.0 and 5.1
        // rows and the workstation row and yields 105, while 6.1 on a server matches no row and
        // yields -1.
        if (Matches(entry.Major, version.dwMajorVersion) &&
            Matches(entry.Minor, version.dwMinorVersion) &&
            Matches(entry.PlatformId, version.dwPlatformId) &&
            Matches(entry.ProductType, version.wProductType)) {
            return entry.Code;
        }
    }
    return PLATFORM_UNKNOWN;
}
