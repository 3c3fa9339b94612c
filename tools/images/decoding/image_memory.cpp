// Large buffers from the platform's large blocks, small ones (and large ones where the platform
// has no large blocks to give) from the heap.
#include "images/decoding/image_memory.h"

#include <cstdlib>
#include <utility>

#include "kernel/large_block_port.h"

namespace kt739::tools {
namespace {

// A terabyte: sizes beyond any machine's memory are refused before an allocator sees them.
constexpr std::size_t largest = std::size_t{1} << 40;

} // namespace

image_buffer::image_buffer(std::size_t size) noexcept {
    if (size > largest) {
        return;
    }
    if (size >= kernel::port::large_block_bytes) {
        data_ = static_cast<std::uint8_t*>(kernel::port::map_large_block(size));
        mapped_ = data_ != nullptr;
    }
    if (data_ == nullptr) {
        data_ = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    }
    size_ = data_ != nullptr ? size : 0;
}

image_buffer::~image_buffer() {
    release();
}

image_buffer::image_buffer(image_buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

image_buffer& image_buffer::operator=(image_buffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void image_buffer::release() noexcept {
    if (data_ == nullptr) {
        return;
    }
    if (mapped_) {
        kernel::port::unmap_large_block(data_, size_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
}

} // namespace kt739::tools
