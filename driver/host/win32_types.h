// Basic Win32 types, calling convention, handles, geometry records and error codes.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the callee pops its arguments, so a declaration without this would unbalance
// the stack; 64-bit Windows has one convention and needs no keyword.
#define APIENTRY __stdcall
#else
#define APIENTRY
#endif
#define WINAPI APIENTRY

#if defined(_WIN32)
#define KT_EXPORT
#else
// Keeps a symbol exported even when the build hides symbols by default.
#define KT_EXPORT __attribute__((visibility("default")))
#endif

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint16_t USHORT;
typedef std::int16_t SHORT;
// Fixed at 32 bits because unsigned long is 64 bits on 64-bit Linux, which would change every
// record's layout.
typedef std::uint32_t DWORD;
typedef std::uint32_t ULONG;
typedef std::int32_t LONG;
typedef std::int32_t INT;
typedef std::uint32_t UINT;
typedef std::int32_t BOOL;
typedef std::uint32_t FLONG;
// Wide enough to hold a pointer, so its size follows the build, unlike ULONG.
typedef std::uintptr_t ULONG_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::size_t SIZE_T;
typedef void* PVOID;
typedef void* LPVOID;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef ULONG* PULONG;

// A UTF-16 code unit on every build, never Linux's 32-bit wchar_t.
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* PWSTR;

typedef void* HANDLE;
// A pointer to a struct never defined here: it converts to HANDLE implicitly, but a HANDLE needs a
// cast to become one.
typedef struct HINSTANCE__* HINSTANCE;
typedef HANDLE HGLOBAL;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECTL* PRECTL;

struct POINTL {
    LONG x;
    LONG y;
};
typedef POINTL* PPOINTL;

struct SIZEL {
    LONG cx;
    LONG cy;
};

// Win32 error codes the driver reports or receives.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BAD_DRIVER_LEVEL = 119;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_INVALID_LEVEL = 124;

// Stops the build if a type change would shift these layouts.
static_assert(sizeof(WCHAR) == 2);
static_assert(sizeof(RECTL) == 16);
static_assert(sizeof(POINTL) == 8);
static_assert(sizeof(SIZEL) == 8);
