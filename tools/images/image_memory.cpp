// Large buffers mapped on their own, aligned to a 2 MiB page and marked for such pages; small
// ones from the heap.
#include "images/image_memory.h"

#include <cstdlib>
#include <utility>

#include <sys/mman.h>

namespace kt739::tools {
namespace {

constexpr std::size_t large_page = std::size_t{2} << 20;
// Below one large page's worth the heap's memory is as quick.
constexpr std::size_t mapped_from = large_page / 2;
// A terabyte: sizes beyond any machine's memory are refused before an allocator sees them.
constexpr std::size_t largest = std::size_t{1} << 40;

std::size_t round_up(std::size_t size) {
    return (size + large_page - 1) / large_page * large_page;
}

} // namespace

image_buffer::image_buffer(std::size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build keeps every buffer on the heap, where it sees overruns.
    constexpr bool heap_only = true;
#else
    constexpr bool heap_only = false;
#endif
    if (size > largest) {
        return;
    }
    if (heap_only || size < mapped_from) {
        data_ = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
        size_ = data_ != nullptr ? size : 0;
        return;
    }
    // One large page more than needed, then the ends beyond the aligned part given back.
    const std::size_t length = round_up(size);
    void* reserved = mmap(nullptr, length + large_page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        return;
    }
    auto* start = static_cast<std::uint8_t*>(reserved);
    const std::size_t lead =
        (large_page - reinterpret_cast<std::uintptr_t>(start) % large_page) % large_page;
    if (lead != 0) {
        munmap(start, lead);
    }
    munmap(start + lead + length, large_page - lead);
    data_ = start + lead;
    size_ = size;
    mapped_ = length;
    // Only advice: without large pages the mapping works as it is.
    madvise(data_, mapped_, MADV_HUGEPAGE);
}

image_buffer::~image_buffer() {
    release();
}

image_buffer::image_buffer(image_buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

image_buffer& image_buffer::operator=(image_buffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void image_buffer::release() noexcept {
    if (data_ == nullptr) {
        return;
    }
    if (mapped_ != 0) {
        munmap(data_, mapped_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
}

} // namespace kt739::tools
