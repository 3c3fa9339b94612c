// Large blocks as mappings of their own, aligned to a 2 MiB page and marked for such pages.
#include <cstdint>

#include <sys/mman.h>

#include "kernel/large_block_port.h"

namespace kt739::kernel::port {
namespace {

constexpr std::size_t large_page = std::size_t{2} << 20;

// The sanitizer build keeps every block on the heap, where it sees overruns.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool heap_only = true;
#else
constexpr bool heap_only = false;
#endif

// The mapping's length: whole large pages.
std::size_t mapped_length(std::size_t bytes) {
    return (bytes + large_page - 1) / large_page * large_page;
}

} // namespace

void* map_large_block(std::size_t bytes) noexcept {
    const std::size_t length = mapped_length(bytes);
    if (heap_only || length < bytes || length + large_page < length) {
        return nullptr;
    }
    // One large page more than needed, then the ends beyond the aligned part given back.
    void* reserved = mmap(nullptr, length + large_page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        return nullptr;
    }
    auto* start = static_cast<std::uint8_t*>(reserved);
    const std::size_t lead =
        (large_page - reinterpret_cast<std::uintptr_t>(start) % large_page) % large_page;
    if (lead != 0) {
        munmap(start, lead);
    }
    munmap(start + lead + length, large_page - lead);
    // Only advice: without large pages the mapping works as it is.
    madvise(start + lead, length, MADV_HUGEPAGE);
    return start + lead;
}

void unmap_large_block(void* block, std::size_t bytes) noexcept {
    munmap(block, mapped_length(bytes));
}

} // namespace kt739::kernel::port
