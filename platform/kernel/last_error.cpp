// The calling thread's last error.
#include "kernel/kernel_control.h"

namespace {
thread_local DWORD last_error = ERROR_SUCCESS;
}

extern "C" {

KT_EXPORT void WINAPI SetLastError(DWORD dwErrCode) {
    last_error = dwErrCode;
}

KT_EXPORT DWORD WINAPI GetLastError(void) {
    return last_error;
}

} // extern "C"
