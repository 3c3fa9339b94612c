// Test and program controls of the kernel stand-in: allocation accounting, fault injection and
// the Windows version that GetVersionExW reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/kernel.h"

namespace kt739::kernel {

// Every allocation the platform hands out goes through these two, so that one counter sees
// them all and one switch can make them fail. allocate returns nullptr on an injected failure
// or when memory runs out; it never throws. release answers whether the block was live: null
// and pointers it never handed out are ignored.
void* allocate(std::size_t bytes, bool zero_fill);
bool release(void* block);

// Blocks handed out and not yet released, over the whole process.
std::size_t live_allocations();
// Allocations attempted since the process started (failed ones included).
std::uint64_t allocation_attempts();

// Fail only the nth allocation from now (1 is the next one). A new fault replaces the previous
// one; 0 clears it.
void fail_nth_allocation(std::uint64_t n);
// Fail the nth allocation from now and every one after it.
void fail_allocations_from(std::uint64_t n);
// Fail every allocation of more than `bytes` bytes (0 lifts the limit); stands for a machine
// that cannot hold a large bitmap.
void fail_allocations_larger_than(std::size_t bytes);
// Fail only the next `count` allocations of more than `bytes` bytes, then lift the limit; stands
// for a machine on which a caller that keeps asking for smaller blocks gets one in the end.
void fail_next_allocations_larger_than(std::size_t bytes, std::uint64_t count);
void clear_allocation_faults();

struct windows_version {
    DWORD major = 6;
    DWORD minor = 1;
    DWORD build = 7601;
    DWORD platform_id = VER_PLATFORM_WIN32_NT;
    BYTE product_type = VER_NT_WORKSTATION;
    WORD service_pack_major = 1; // also named in szCSDVersion when not 0
    WORD service_pack_minor = 0;
    WORD suite_mask = 0x0100; // a single-user terminal services workstation
    bool fails = false;       // GetVersionExW answers FALSE
};

// The version GetVersionExW reports on the calling thread; per thread so tests can differ.
void set_windows_version(const windows_version& version);
void reset_windows_version();
windows_version current_windows_version();

// The calling thread's last error as the driver left it: the stand-in's, which on Windows is the
// system kernel's too, where a driver bound to kernel32.dll sets it itself.
DWORD driver_last_error();

} // namespace kt739::kernel
