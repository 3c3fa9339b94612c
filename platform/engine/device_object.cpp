// Device objects and their handles.
#include "engine/device_object.h"

#include "engine/object_registry.h"

namespace kt739::engine {

// Fills a device's hook table, where a later entry for the same index replaces an earlier one, and
// ties its HDEV to its lifetime: create_device registers the object, find_device resolves the
// handle, and the destructor withdraws it.
device_object::device_object(std::span<const DRVFN> hooks) {
    for (const DRVFN& entry : hooks) {
        if (entry.iFunc < device_hook_slots) {
            hooks_[entry.iFunc] = entry.pfn;
        }
    }
}

device_object::~device_object() {
    // Still null when registration in create_device threw, so there is no handle to withdraw.
    if (handle_ != nullptr) {
        unregister_handle(reinterpret_cast<std::uintptr_t>(handle_));
    }
}

object_ptr<device_object> create_device(std::span<const DRVFN> hooks) noexcept {
    object_ptr<device_object> device = make_object<device_object>(hooks);
    if (!device) {
        return nullptr;
    }
    try {
        device->handle_ = handle_cast<HDEV>(register_handle(object_kind::device, device.get()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return device;
}

device_object* find_device(HDEV hdev) noexcept {
    return find_by_handle<device_object>(hdev, object_kind::device);
}

} // namespace kt739::engine
