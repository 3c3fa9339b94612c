// Memory for an image's bytes that are written once, end to end: a file read whole, its rows
// inflated. Large buffers lie on the processor's 2 MiB pages where the system gives them (the
// platform's large blocks), so that the kernel maps one page where it would take 512 faults of
// 4 KiB pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kt739::tools {

class image_buffer {
  public:
    image_buffer() noexcept = default;
    // Uninitialised bytes; empty when the memory cannot be had.
    explicit image_buffer(std::size_t size) noexcept;
    ~image_buffer();
    image_buffer(image_buffer&& other) noexcept;
    image_buffer& operator=(image_buffer&& other) noexcept;

    explicit operator bool() const { return data_ != nullptr; }
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

  private:
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false; // a large block of the platform's rather than the heap's
};

} // namespace kt739::tools
