// The calling thread's last error, also handed to the system's kernel where it keeps one.
#include "kernel/kernel_control.h"
#include "kernel/last_error_port.h"

namespace {
thread_local DWORD last_error = ERROR_SUCCESS;
}

extern "C" {

KT_EXPORT void WINAPI SetLastError(DWORD dwErrCode) {
    last_error = dwErrCode;
    kt739::kernel::port::publish_last_error(dwErrCode);
}

KT_EXPORT DWORD WINAPI GetLastError(void) {
    return last_error;
}

} // extern "C"

DWORD kt739::kernel::driver_last_error() {
    return port::driver_last_error(last_error);
}
