// One enabled instance of a driver: the engine device, the driver's PDEV with what it answered,
// and the surface the driver enabled for it. A device context holds one, two during a reset.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/device_object.h"
#include "engine/surface_object.h"
#include "gdi/driver_library.h"

namespace kt739::gdi {

// A caller's DEVMODEW with its driver-extra bytes, copied into storage aligned for the record.
// The storage is never shorter than the public record, so a driver reading its fixed fields
// stays inside it.
class devmode_copy {
  public:
    // No bytes: no DEVMODEW. Throws gdi_error when the bytes end before dmSize + dmDriverExtra.
    explicit devmode_copy(std::span<const BYTE> bytes);

    // nullptr when there is none.
    DEVMODEW* get() {
        return words_.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(words_.data());
    }

  private:
    std::vector<std::uint32_t> words_;
};

class device_instance {
  public:
    // Creates the engine device with the driver's hook table, calls DrvEnablePDEV (with the
    // standard pattern handle array), records the PDEV, DEVINFO and GDIINFO in the device and
    // calls DrvCompletePDEV. Throws gdi_error; nothing is left enabled then.
    device_instance(const driver_library& driver, HANDLE printer, DEVMODEW* devmode);
    // disable_surface, then DrvDisablePDEV.
    ~device_instance();
    device_instance(const device_instance&) = delete;
    device_instance& operator=(const device_instance&) = delete;

    // DrvEnableSurface; locks the surface and reads its hook flags and banding mark. Throws
    // gdi_error when the driver returns no surface, one the engine did not make, or one not
    // associated with the instance's device.
    void enable_surface();
    // Unlocks the surface and calls DrvDisableSurface, once.
    void disable_surface() noexcept;
    bool has_surface() const { return pso_ != nullptr; }

    engine::device_object& device() const { return *device_; }
    HDEV hdev() const { return device_->handle(); }
    DHPDEV dhpdev() const { return dhpdev_; }
    const GDIINFO& gdiinfo() const { return device_->gdiinfo(); }
    const DEVINFO& devinfo() const { return device_->devinfo(); }

    HSURF surface() const { return surface_; }
    // The locked surface every hook of the instance receives.
    SURFOBJ* surfobj() const { return pso_; }
    engine::surface_object& surface_object() const { return *surface_object_; }
    SIZEL size() const { return pso_->sizlBitmap; }
    FLONG hooks() const { return hooks_; }
    bool hooks_call(FLONG hook) const { return (hooks_ & hook) != 0; }
    bool banding() const { return banding_; }

    // The driver's function for a hook index, or nullptr.
    template <class Fn> Fn hook(ULONG index) const { return device_->hook_as<Fn>(index); }
    // The same, for a hook the call cannot go without: throws gdi_error naming the call and
    // the hook when the driver has none.
    template <class Fn> Fn required_hook(ULONG index, const char* name, const char* call) const {
        const Fn fn = hook<Fn>(index);
        if (fn == nullptr) {
            throw gdi_error(std::string(call) + ": the driver has no " + name);
        }
        return fn;
    }

  private:
    engine::object_ptr<engine::device_object> device_;
    DHPDEV dhpdev_ = nullptr;
    bool surface_enabled_ = false;
    HSURF surface_ = nullptr;
    SURFOBJ* pso_ = nullptr;
    engine::surface_object* surface_object_ = nullptr;
    FLONG hooks_ = 0;
    bool banding_ = false;
};

} // namespace kt739::gdi
