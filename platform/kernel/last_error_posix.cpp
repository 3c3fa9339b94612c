// On Linux the stand-in's last error is the only one: nothing else keeps it.
#include "kernel/last_error_port.h"

namespace kt739::kernel::port {

void publish_last_error(std::uint32_t) {}

std::uint32_t driver_last_error(std::uint32_t own) {
    return own;
}

} // namespace kt739::kernel::port
