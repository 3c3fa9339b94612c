// Loading a driver library by its exports, enabling it and keeping its hook table.
#include "gdi/driver_library.h"

#include <string>

#include "gdi/library_loader.h"
#include "gdi/scope_guard.h"
#include "host/kernel.h"

namespace kt739::gdi {
namespace {

// Loads a driver library, takes it through attach and enable, and answers lookups in its hook
// table. The constructor finds the four exports through resolve before calling any of them, then
// pairs attach and enable with undos that run if a later step throws. Only at the end are the
// undos dismissed and the pointers kept that the destructor calls.
template <class Fn> Fn resolve(void* handle, const char* name, const std::string& prefix) {
    void* address = loader::symbol(handle, name);
    if (address == nullptr) {
        throw gdi_error(prefix + "missing export " + name);
    }
    return reinterpret_cast<Fn>(address);
}

} // namespace

void driver_library::closer::operator()(void* handle) const noexcept {
    loader::close(handle);
}

driver_library::driver_library(const std::filesystem::path& path) : path_(path) {
    const std::string prefix = "driver " + path.string() + ": ";
    std::string message;
    handle_.reset(loader::open(path, message));
    if (!handle_) {
        throw gdi_error(prefix + "cannot be loaded: " + message);
    }
    void* handle = handle_.get();
    const auto dll_main = resolve<PFN_DllMain>(handle, "DllMain", prefix);
    const auto enable = resolve<PFN_DrvEnableDriver>(handle, "DrvEnableDriver", prefix);
    const auto query = resolve<PFN_DrvQueryDriverInfo>(handle, "DrvQueryDriverInfo", prefix);
    const auto disable = resolve<PFN_DrvDisableDriver>(handle, "DrvDisableDriver", prefix);

    // The library's handle stands for its module instance. Where the platform's loader runs
    // DllMain itself, it has already been attached, and a refusal failed the load.
    const auto instance = reinterpret_cast<HINSTANCE>(handle);
    // The last error is cleared before each call whose failure message quotes it, so an older code
    // cannot show up there.
    SetLastError(ERROR_SUCCESS);
    if (!loader::runs_dll_main && !dll_main(instance, DLL_PROCESS_ATTACH, nullptr)) {
        throw_failure(prefix + "DllMain (process attach)");
    }
    // Declared before disable_again, so on a throw it runs after it: the driver is disabled first,
    // then detached, and handle_ closes the library last.
    undo_on_failure detach([&] {
        if (!loader::runs_dll_main) {
            dll_main(instance, DLL_PROCESS_DETACH, nullptr);
        }
    });

    DRVENABLEDATA enabled{};
    SetLastError(ERROR_SUCCESS);
    if (!enable(front_engine_version, sizeof(enabled), &enabled)) {
        throw_failure(prefix + "DrvEnableDriver");
    }
    undo_on_failure disable_again([&] { disable(); });
    if (enabled.pdrvfn == nullptr || enabled.c == 0) {
        throw gdi_error(prefix + "DrvEnableDriver handed out no hook table");
    }
    // The entries are copied, so lookups do not depend on the driver's own array staying
    // unchanged.
    hooks_.assign(enabled.pdrvfn, enabled.pdrvfn + enabled.c);
    driver_version_ = enabled.iDriverVersion;

    DWORD user_mode = 0;
    DWORD needed = 0;
    SetLastError(ERROR_SUCCESS);
    if (!query(DRVQUERY_USERMODE, &user_mode, sizeof(user_mode), &needed)) {
        throw_failure(prefix + "DrvQueryDriverInfo (user mode)");
    }
    if (user_mode != 1) {
        throw gdi_error(prefix + "does not run in user mode (DrvQueryDriverInfo answered " +
                        std::to_string(user_mode) + ")");
    }
    disable_again.dismiss();
    detach.dismiss();
    dll_main_ = dll_main;
    disable_driver_ = disable;
}

// handle_ is released only after this body, so the library is still loaded for both calls.
driver_library::~driver_library() {
    disable_driver_();
    if (!loader::runs_dll_main) {
        dll_main_(reinterpret_cast<HINSTANCE>(handle_.get()), DLL_PROCESS_DETACH, nullptr);
    }
}

// Scans in table order, so the first entry wins if an index appears twice.
PFN driver_library::hook(ULONG index) const {
    for (const DRVFN& entry : hooks_) {
        if (entry.iFunc == index) {
            return entry.pfn;
        }
    }
    return nullptr;
}

void* driver_library::symbol(const char* name) const {
    return loader::symbol(handle_.get(), name);
}

} // namespace kt739::gdi
