// Messages of the front's errors.
#include "gdi/gdi_error.h"

#include "kernel/kernel_control.h"

namespace kt739::gdi {

std::string failure_message(const std::string& what) {
    return what + " failed (last error " + std::to_string(kernel::driver_last_error()) + ")";
}

void throw_failure(const std::string& what) {
    throw gdi_error(failure_message(what));
}

} // namespace kt739::gdi
