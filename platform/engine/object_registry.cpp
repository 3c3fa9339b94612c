// The table of live engine objects, shared by every thread.
#include "engine/object_registry.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace kt739::engine {
namespace {

struct entry {
    object_kind kind;
    void* object;
};

struct registry_state {
    std::shared_mutex mutex;
    std::unordered_map<std::uintptr_t, entry> handles;
    std::unordered_map<const void*, entry> records;
    // Handles start well above zero and step by 16 so they never look like small integers a
    // driver might pass by mistake (0, 1, -1) and are never valid addresses.
    std::uintptr_t next_handle = 0x10000;
};

// Never destroyed: objects released by static destructors at exit still find it.
registry_state& state() {
    static registry_state& s = *new registry_state;
    return s;
}

void* lookup(const auto& table, const auto& key, object_kind kind) {
    const auto it = table.find(key);
    if (it == table.end() || it->second.kind != kind) {
        return nullptr;
    }
    return it->second.object;
}

} // namespace

std::uintptr_t register_handle(object_kind kind, void* object) {
    registry_state& s = state();
    std::unique_lock lock(s.mutex);
    const std::uintptr_t handle = s.next_handle;
    s.handles.emplace(handle, entry{kind, object});
    s.next_handle += 0x10;
    return handle;
}

void unregister_handle(std::uintptr_t handle) noexcept {
    registry_state& s = state();
    std::unique_lock lock(s.mutex);
    s.handles.erase(handle);
}

void* find_handle(std::uintptr_t handle, object_kind kind) noexcept {
    if (handle == 0) {
        return nullptr;
    }
    registry_state& s = state();
    std::shared_lock lock(s.mutex);
    return lookup(s.handles, handle, kind);
}

void register_record(const void* record, object_kind kind, void* object) {
    registry_state& s = state();
    std::unique_lock lock(s.mutex);
    s.records.insert_or_assign(record, entry{kind, object});
}

void unregister_record(const void* record) noexcept {
    registry_state& s = state();
    std::unique_lock lock(s.mutex);
    s.records.erase(record);
}

void* find_record(const void* record, object_kind kind) noexcept {
    if (record == nullptr) {
        return nullptr;
    }
    registry_state& s = state();
    std::shared_lock lock(s.mutex);
    return lookup(s.records, record, kind);
}

} // namespace kt739::engine
