// Memory for engine objects: every block the engine makes for a caller comes from the kernel's
// counted allocator, so tests see it in the live count and can make it fail.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "kernel/kernel_control.h"

namespace kt739::engine {

// A standard allocator over the kernel's counter. A refused allocation throws std::bad_alloc;
// the engine's C entry points catch it and report ERROR_NOT_ENOUGH_MEMORY.
template <class T> struct kernel_allocator {
    using value_type = T;

    kernel_allocator() noexcept = default;
    template <class U> kernel_allocator(const kernel_allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        void* block = kernel::allocate(n * sizeof(T), false);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { kernel::release(block); }

    template <class U> bool operator==(const kernel_allocator<U>&) const noexcept { return true; }
};

// A vector whose storage counts as the caller's allocation.
template <class T> using engine_vector = std::vector<T, kernel_allocator<T>>;

// Destroys an object made by make_object and gives its block back to the kernel.
template <class T> void delete_object(T* object) noexcept {
    if (object != nullptr) {
        object->~T();
        kernel::release(object);
    }
}

struct object_deleter {
    template <class T> void operator()(T* object) const noexcept { delete_object(object); }
};

// Owning pointer to an engine object in kernel-counted memory.
template <class T> using object_ptr = std::unique_ptr<T, object_deleter>;

// Builds a T in a kernel block; nullptr when the kernel refuses the block or the constructor
// runs out of memory.
template <class T, class... Args> object_ptr<T> make_object(Args&&... args) noexcept {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    void* block = kernel::allocate(sizeof(T), false);
    if (block == nullptr) {
        return nullptr;
    }
    try {
        return object_ptr<T>(new (block) T(std::forward<Args>(args)...));
    } catch (const std::bad_alloc&) {
        kernel::release(block);
        return nullptr;
    }
}

} // namespace kt739::engine
