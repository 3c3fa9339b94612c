// Loading the driver once for every job.
#include "app_context.h"

namespace kt739::app {

const gdi::driver_library& app_context::driver() {
    std::call_once(loaded_, [this] { driver_ = std::make_unique<gdi::driver_library>(path_); });
    return *driver_;
}

} // namespace kt739::app
