// The device object behind an HDEV: one per enabled driver instance, made by the front. It keeps
// what the engine needs to call back into the driver: the hook table, the instance's dhpdev and
// what DrvEnablePDEV answered (DEVINFO with its default palette, GDIINFO).
#pragma once

#include <array>
#include <span>

#include "engine/engine_memory.h"
#include "host/ddi_hooks.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// Hook table slots kept per device; hook indices at or above this are ignored.
constexpr ULONG device_hook_slots = 128;

class device_object {
  public:
    // Copies the driver's hook table (as DrvEnableDriver handed it out).
    explicit device_object(std::span<const DRVFN> hooks);
    ~device_object();
    device_object(const device_object&) = delete;
    device_object& operator=(const device_object&) = delete;

    HDEV handle() const { return handle_; }

    // The driver's instance, once DrvEnablePDEV has answered; surfaces associated with this
    // device report it in their SURFOBJ.
    DHPDEV dhpdev() const { return dhpdev_; }
    void set_dhpdev(DHPDEV dhpdev) { dhpdev_ = dhpdev; }

    // The driver's function for a hook index, or nullptr when it has none.
    PFN hook(ULONG index) const { return index < device_hook_slots ? hooks_[index] : nullptr; }
    // The same, typed: hook_as<PFN_DrvDitherColor>(INDEX_DrvDitherColor).
    template <class Fn> Fn hook_as(ULONG index) const {
        // Through the generic function type, the one cast between function types that is
        // meant to round-trip.
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(hook(index)));
    }

    // What DrvEnablePDEV filled in.
    const DEVINFO& devinfo() const { return devinfo_; }
    void set_devinfo(const DEVINFO& info) { devinfo_ = info; }
    const GDIINFO& gdiinfo() const { return gdiinfo_; }
    void set_gdiinfo(const GDIINFO& info) { gdiinfo_ = info; }
    // The device's default palette (DEVINFO hpalDefault); nullptr before it is known.
    HPALETTE palette() const { return devinfo_.hpalDefault; }

  private:
    friend object_ptr<device_object> create_device(std::span<const DRVFN> hooks) noexcept;

    HDEV handle_ = nullptr;
    DHPDEV dhpdev_ = nullptr;
    std::array<PFN, device_hook_slots> hooks_{};
    DEVINFO devinfo_{};
    GDIINFO gdiinfo_{};
};

// A device with a fresh HDEV; nullptr when memory runs out. The front owns it and destroys it
// after the driver's instance is disabled.
object_ptr<device_object> create_device(std::span<const DRVFN> hooks) noexcept;

// The device behind an HDEV the engine gave out, or nullptr for any other value.
device_object* find_device(HDEV hdev) noexcept;

} // namespace kt739::engine
