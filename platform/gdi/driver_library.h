// A printer graphics driver loaded from a shared library the way the platform's loader does it:
// by its four exports, with the hook table it hands out kept for the device contexts.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "gdi/gdi_error.h"
#include "host/ddi_hooks.h"
#include "host/ddi_types.h"

namespace kt739::gdi {

// The engine version the front announces to DrvEnableDriver.
constexpr ULONG front_engine_version = DDI_DRIVER_VERSION_NT5_01;

class driver_library {
  public:
    // Opens the library, resolves DllMain, DrvEnableDriver, DrvQueryDriverInfo and
    // DrvDisableDriver, calls DllMain (attach), DrvEnableDriver (engine version 0x30100) and
    // DrvQueryDriverInfo (user mode, which must answer TRUE with the DWORD 1). Throws gdi_error
    // naming the library and the step that failed; nothing stays loaded then.
    explicit driver_library(const std::filesystem::path& path);
    // DrvDisableDriver, DllMain (detach), then the library is closed. Every device context
    // made from it must be gone by then.
    ~driver_library();
    driver_library(const driver_library&) = delete;
    driver_library& operator=(const driver_library&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // What DrvEnableDriver reported.
    ULONG driver_version() const { return driver_version_; }
    // A copy of the hook table DrvEnableDriver handed out, in the driver's order.
    std::span<const DRVFN> hooks() const { return hooks_; }
    // The driver's function for a hook index; nullptr when the table has none.
    PFN hook(ULONG index) const;
    template <class Fn> Fn hook_as(ULONG index) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(hook(index)));
    }
    // Any other symbol the library exports; nullptr when it has none.
    void* symbol(const char* name) const;

  private:
    struct closer {
        void operator()(void* handle) const noexcept;
    };

    std::filesystem::path path_;
    std::unique_ptr<void, closer> handle_;
    PFN_DllMain dll_main_ = nullptr;
    PFN_DrvDisableDriver disable_driver_ = nullptr;
    ULONG driver_version_ = 0;
    std::vector<DRVFN> hooks_;
};

} // namespace kt739::gdi
