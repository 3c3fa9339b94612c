// Enabling and disabling one driver instance in the order the platform uses: PDEV, completion,
// surface; surface, PDEV.
#include "gdi/device_instance.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "engine/brush_object.h"
#include "gdi/scope_guard.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::gdi {
namespace {

// Checks and copies a caller's DEVMODEW, then carries one driver instance through its life.
// Construction creates the engine device, gets a PDEV from the driver and records the answers in
// the device before completing it. enable_surface then asks for a surface, checks it against the
// engine and locks it; teardown runs the other way. Failures on the way up leave as gdi_error.
constexpr std::size_t size_fields_end = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

} // namespace

devmode_copy::devmode_copy(std::span<const BYTE> bytes) {
    if (bytes.empty()) {
        return;
    }
    if (bytes.size() < size_fields_end) {
        throw gdi_error("a DEVMODEW of " + std::to_string(bytes.size()) +
                        " bytes ends before its dmSize and dmDriverExtra");
    }
    WORD size = 0;
    WORD extra = 0;
    // The bytes may start at any address, so the two fields are copied out rather than read
    // through a DEVMODEW pointer.
    std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof(size));
    std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof(extra));
    // A dmSize of 220 with a dmDriverExtra of 100 needs 320 bytes: 319 throw, while bytes past 320
    // are accepted and copied too.
    if (bytes.size() < std::size_t{size} + extra) {
        throw gdi_error("a DEVMODEW of " + std::to_string(bytes.size()) +
                        " bytes is shorter than its dmSize + dmDriverExtra (" +
                        std::to_string(std::size_t{size} + extra) + ")");
    }
    // Rounds up to whole words: 221 bytes take (221 + 3) / 4 = 56. The zero fill covers whatever a
    // short record leaves out.
    const std::size_t stored = std::max(bytes.size(), sizeof(DEVMODEW));
    words_.assign((stored + sizeof(std::uint32_t) - 1) / sizeof(std::uint32_t), 0);
    std::memcpy(words_.data(), bytes.data(), bytes.size());
}

device_instance::device_instance(const driver_library& driver, HANDLE printer, DEVMODEW* devmode)
    : device_(engine::create_device(driver.hooks())) {
    if (!device_) {
        throw gdi_error("out of memory creating the engine device");
    }
    const auto enable_pdev =
        required_hook<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV, "DrvEnablePDEV", "enable");
    const auto complete_pdev =
        required_hook<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV, "DrvCompletePDEV", "enable");
    // These results are dropped: asking now makes a missing hook fail before a PDEV exists, and
    // lets later calls, including those in the destructor, use hook without a null test.
    required_hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV, "DrvDisablePDEV", "enable");
    required_hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface, "DrvEnableSurface", "enable");
    required_hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface, "DrvDisableSurface", "enable");

    std::array<HSURF, engine::HS_DDI_MAX> patterns{};
    GDIINFO gdiinfo{};
    DEVINFO devinfo{};
    SetLastError(ERROR_SUCCESS);
    dhpdev_ =
        enable_pdev(devmode, nullptr, static_cast<ULONG>(patterns.size()), patterns.data(),
                    sizeof(gdiinfo), &gdiinfo, sizeof(devinfo), &devinfo, hdev(), nullptr, printer);
    if (dhpdev_ == nullptr) {
        throw_failure("DrvEnablePDEV");
    }
    device_->set_dhpdev(dhpdev_);
    device_->set_devinfo(devinfo);
    device_->set_gdiinfo(gdiinfo);
    complete_pdev(dhpdev_, hdev());
}

device_instance::~device_instance() {
    disable_surface();
    hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dhpdev_);
}

void device_instance::enable_surface() {
    SetLastError(ERROR_SUCCESS);
    const HSURF surface = hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dhpdev_);
    if (surface == nullptr) {
        throw_failure("DrvEnableSurface");
    }
    surface_enabled_ = true;
    // From here the driver has a surface to disable, so each throw below must undo it;
    // surface_enabled_ is already set because disable_surface tests it.
    undo_on_failure disable([this] { disable_surface(); });
    engine::surface_object* object = engine::find_surface(surface);
    if (object == nullptr) {
        throw gdi_error("DrvEnableSurface returned a surface the engine did not make");
    }
    // The hooks find their PDEV through the surface, which only the association gives it.
    if (object->device() != hdev()) {
        throw gdi_error("DrvEnableSurface returned a surface not associated with its device");
    }
    pso_ = EngLockSurface(surface);
    if (pso_ == nullptr) {
        throw_failure("locking the surface DrvEnableSurface returned");
    }
    surface_ = surface;
    surface_object_ = object;
    hooks_ = object->hooks();
    banding_ = object->banding();
    disable.dismiss();
}

// pso_ and surface_enabled_ are tested apart because enabling can fail after the driver made its
// surface but before the lock. Both are reset, so a second call does nothing.
void device_instance::disable_surface() noexcept {
    if (pso_ != nullptr) {
        EngUnlockSurface(pso_);
        pso_ = nullptr;
    }
    surface_ = nullptr;
    surface_object_ = nullptr;
    if (surface_enabled_) {
        surface_enabled_ = false;
        hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dhpdev_);
    }
}

} // namespace kt739::gdi
