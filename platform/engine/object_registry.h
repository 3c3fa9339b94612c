// The engine's table of live objects: what each handle it gave out, and each DDI record it
// lent (SURFOBJ, CLIPOBJ, XLATEOBJ, ...), stands for. Anything the engine receives is looked up
// here first, so a foreign or deleted handle is refused instead of followed.
#pragma once

#include <cstdint>
#include <new>

#include "engine/engine_memory.h"

namespace kt739::engine {

enum class object_kind : std::uint8_t {
    surface,
    palette,
    device,
    clip,
    xlate,
    brush,
    path,
    string,
    font,
    xform,
};

// Makes a fresh handle value for an object. Values are never reused, so a deleted handle stays
// invalid for good; they are small numbers, never addresses, so a handle cannot be followed.
// Throws std::bad_alloc when the table cannot grow.
std::uintptr_t register_handle(object_kind kind, void* object);
void unregister_handle(std::uintptr_t handle) noexcept;
// The object behind a handle of that kind, or nullptr.
void* find_handle(std::uintptr_t handle, object_kind kind) noexcept;

// Records the address of a DDI record the engine lends out as belonging to an object.
// Throws std::bad_alloc when the table cannot grow.
void register_record(const void* record, object_kind kind, void* object);
void unregister_record(const void* record) noexcept;
// The object that lent the record at that address, or nullptr.
void* find_record(const void* record, object_kind kind) noexcept;

// Typed forms of the lookups above.
template <class T, class H> T* find_by_handle(H handle, object_kind kind) noexcept {
    return static_cast<T*>(find_handle(reinterpret_cast<std::uintptr_t>(handle), kind));
}
template <class T> T* find_by_record(const void* record, object_kind kind) noexcept {
    return static_cast<T*>(find_record(record, kind));
}
template <class H> H handle_cast(std::uintptr_t value) noexcept {
    return reinterpret_cast<H>(value);
}

// The object with its DDI record (object.*record) registered as belonging to it; nullptr when
// the object was not made or the table cannot grow, the object then being destroyed.
template <class T, class Record>
object_ptr<T> with_record(object_ptr<T> object, Record T::*record, object_kind kind) noexcept {
    if (!object) {
        return nullptr;
    }
    try {
        register_record(&(object.get()->*record), kind, object.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return object;
}

} // namespace kt739::engine
