// Messages of the front's errors.
#include "gdi/gdi_error.h"

#include "host/kernel.h"

namespace kt739::gdi {

std::string failure_message(const std::string& what) {
    return what + " failed (last error " + std::to_string(GetLastError()) + ")";
}

void throw_failure(const std::string& what) {
    throw gdi_error(failure_message(what));
}

} // namespace kt739::gdi
