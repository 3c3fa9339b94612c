// A device instance enabled through the driver's real entry points on a stand-in printer.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "device/pdev.h"
#include "engine/device_object.h"
#include "entry/hook_table.h"
#include "settings/settings_resolution.h"
#include "support/test_printer.h"

namespace kt739::test {

// Takes an instance through its life in the order the engine uses: enable, hand the results to the
// device object, complete, and on destruction surface before instance. A failed enable does not
// throw; it leaves pdev() null, so tests check that first.
class enabled_device {
  public:
    explicit enabled_device(const DRVDEVMODE& stored, DEVMODEW* caller = nullptr)
        : printer_(printer_storing(stored)),
          device_(engine::create_device(std::span<const DRVFN>(HookTable, HOOK_TABLE_ENTRIES))) {
        dhpdev_ = DrvEnablePDEV(caller, nullptr, 0, nullptr, sizeof(gdiinfo_), &gdiinfo_,
                                sizeof(devinfo_), &devinfo_, device_->handle(), nullptr,
                                printer_.handle());
        if (dhpdev_ != nullptr) {
            device_->set_dhpdev(dhpdev_);
            device_->set_devinfo(devinfo_);
            device_->set_gdiinfo(gdiinfo_);
            DrvCompletePDEV(dhpdev_, device_->handle());
        }
    }
    ~enabled_device() {
        if (dhpdev_ != nullptr) {
            if (surface_enabled_) {
                DrvDisableSurface(dhpdev_);
            }
            DrvDisablePDEV(dhpdev_);
        }
    }
    // A copy would disable the same instance a second time.
    enabled_device(const enabled_device&) = delete;
    enabled_device& operator=(const enabled_device&) = delete;

    HSURF enable_surface() {
        // Set before the call and whatever it returns, so DrvDisableSurface also runs after a
        // failed enable and the leak checks cover that path.
        surface_enabled_ = true;
        return DrvEnableSurface(dhpdev_);
    }

    PDEV* pdev() const { return reinterpret_cast<PDEV*>(dhpdev_); }
    DHPDEV dhpdev() const { return dhpdev_; }
    HDEV hdev() const { return device_->handle(); }
    const GDIINFO& gdiinfo() const { return gdiinfo_; }
    const DEVINFO& devinfo() const { return devinfo_; }
    const test_printer& printer() const { return printer_; }

  private:
    test_printer printer_;
    engine::object_ptr<engine::device_object> device_;
    DHPDEV dhpdev_ = nullptr;
    GDIINFO gdiinfo_{};
    DEVINFO devinfo_{};
    bool surface_enabled_ = false;
};

inline DRVDEVMODE settings_with(DWORD color_mode, DWORD orientation, DWORD landscape_rotation = 0) {
    DRVDEVMODE s = default_settings();
    s.Private.ColorMode = color_mode;
    s.Private.Orientation = orientation;
    s.Private.LandscapeRotation = landscape_rotation;
    // Runs once the three private fields have their values. Tests that change more private fields
    // on the result do not run it again, so the public part then still reflects the state at this
    // point.
    BuildPublicFields(&s, u"KT739");
    return s;
}

} // namespace kt739::test
