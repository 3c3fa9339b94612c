// Vectors for buffers that are written whole before they are read: growing them leaves the new
// elements as the memory holds them, with no pass of zeros first.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kt739::tools {

template <typename T> struct uninitialized_allocator : std::allocator<T> {
    template <typename U> struct rebind { using other = uninitialized_allocator<U>; };

    uninitialized_allocator() = default;
    template <typename U> uninitialized_allocator(const uninitialized_allocator<U>&) noexcept {}

    // An element made without a value is default-initialised: left as it is, for bytes.
    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

template <typename T> using uninitialized_vector = std::vector<T, uninitialized_allocator<T>>;

} // namespace kt739::tools
