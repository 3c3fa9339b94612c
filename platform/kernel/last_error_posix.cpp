// On Linux the stand-in's last error is the only one: nothing else keeps it.
#include "kernel/last_error_port.h"

namespace kt739::kernel::port {

void publish_last_error(std::uint32_t) {}

} // namespace kt739::kernel::port
