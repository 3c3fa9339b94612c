// The process-wide allocation counter: every block the platform hands out, its fault injection,
// and the global memory services built on it.
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "kernel/kernel_control.h"
#include "kernel/large_block_port.h"

namespace kt739::kernel {
namespace {

// Requests above this are refused as the 32-bit platform would, before malloc sees them.
constexpr std::size_t largest_block = 0x7FFFFFFF;

enum class fault_mode { none, once, from_then_on };

struct allocation_state {
    std::mutex mutex;
    // Every live block, with its size when it is one of map_large_block's, else 0.
    std::unordered_map<void*, std::size_t> live;
    std::uint64_t attempts = 0;
    fault_mode mode = fault_mode::none;
    std::uint64_t fault_at = 0;         // attempt number the fault fires at
    std::size_t size_limit = 0;         // blocks larger than this fail; 0: no limit
    std::uint64_t size_faults_left = 0; // refusals before the limit lifts; 0: it never does
};

// Never destroyed, so blocks released by other objects' destructors at exit still find it.
allocation_state& state() {
    static allocation_state& s = *new allocation_state;
    return s;
}

bool fault_fires(const allocation_state& s, std::uint64_t attempt) {
    switch (s.mode) {
    case fault_mode::once:
        return attempt == s.fault_at;
    case fault_mode::from_then_on:
        return attempt >= s.fault_at;
    case fault_mode::none:
        break;
    }
    return false;
}

bool refused_by_size(allocation_state& s, std::size_t bytes) {
    if (s.size_limit == 0 || bytes <= s.size_limit) {
        return false;
    }
    if (s.size_faults_left != 0 && --s.size_faults_left == 0) {
        s.size_limit = 0;
    }
    return true;
}

void set_fault(fault_mode mode, std::uint64_t n) {
    allocation_state& s = state();
    std::lock_guard lock(s.mutex);
    s.mode = n == 0 ? fault_mode::none : mode;
    s.fault_at = s.attempts + n;
}

void set_size_limit(std::size_t bytes, std::uint64_t refusals) {
    allocation_state& s = state();
    std::lock_guard lock(s.mutex);
    s.size_limit = bytes;
    s.size_faults_left = refusals;
}

} // namespace

void* allocate(std::size_t bytes, bool zero_fill) {
    allocation_state& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (fault_fires(s, ++s.attempts) || bytes > largest_block || refused_by_size(s, bytes)) {
            return nullptr;
        }
    }
    // A zero-byte request still gets a block of its own, so it can be told apart and freed.
    const std::size_t size = bytes == 0 ? 1 : bytes;
    void* block = size >= port::large_block_bytes ? port::map_large_block(size) : nullptr;
    const bool large = block != nullptr;
    if (!large) {
        block = zero_fill ? std::calloc(1, size) : std::malloc(size);
    }
    if (block == nullptr) {
        return nullptr;
    }
    try {
        std::lock_guard lock(s.mutex);
        s.live.emplace(block, large ? size : 0);
    } catch (const std::bad_alloc&) {
        if (large) {
            port::unmap_large_block(block, size);
        } else {
            std::free(block);
        }
        return nullptr;
    }
    return block;
}

bool release(void* block) {
    if (block == nullptr) {
        return false;
    }
    allocation_state& s = state();
    std::size_t mapped_size = 0;
    {
        std::lock_guard lock(s.mutex);
        const auto entry = s.live.find(block);
        if (entry == s.live.end()) {
            return false;
        }
        mapped_size = entry->second;
        s.live.erase(entry);
    }
    if (mapped_size != 0) {
        port::unmap_large_block(block, mapped_size);
    } else {
        std::free(block);
    }
    return true;
}

std::size_t live_allocations() {
    allocation_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.live.size();
}

std::uint64_t allocation_attempts() {
    allocation_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.attempts;
}

void fail_nth_allocation(std::uint64_t n) {
    set_fault(fault_mode::once, n);
}

void fail_allocations_from(std::uint64_t n) {
    set_fault(fault_mode::from_then_on, n);
}

void fail_allocations_larger_than(std::size_t bytes) {
    set_size_limit(bytes, 0);
}

void fail_next_allocations_larger_than(std::size_t bytes, std::uint64_t count) {
    set_size_limit(count == 0 ? 0 : bytes, count);
}

void clear_allocation_faults() {
    set_fault(fault_mode::none, 0);
    fail_allocations_larger_than(0);
}

} // namespace kt739::kernel

extern "C" {

KT_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    // Only fixed memory exists here: the handle is the block's address.
    if ((uFlags & ~GMEM_ZEROINIT) != GMEM_FIXED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* block = kt739::kernel::allocate(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return block;
}

KT_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (hMem == nullptr || kt739::kernel::release(hMem)) {
        return nullptr;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
}

} // extern "C"
