// WritePrinter: hands the caller's bytes to the printer's sink, as its write script allows.
#include <algorithm>

#include "host/kernel.h"
#include "spooler/printer_registry.h"

namespace kt739::spooler::detail {
namespace {

// Carries out one print write: the exported function calls write_printer, which finds the printer,
// counts the call, applies the write script and hands the remaining bytes to the sink. Failures
// set the last error and return FALSE. Writes to one printer run one at a time under write_mutex,
// taken before the state mutex.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

bool scripted_failure(const write_script& script, std::uint64_t call) {
    if (script.fail_call == 0) {
        return false;
    }
    return call == script.fail_call || (script.fail_after && call > script.fail_call);
}

BOOL write_printer(HANDLE hPrinter, const std::uint8_t* bytes, DWORD count, LPDWORD written) {
    const auto state = find_printer(hPrinter);
    if (!state) {
        return fail(ERROR_INVALID_HANDLE);
    }
    std::lock_guard write_lock(state->write_mutex);
    std::shared_ptr<sink> out;
    write_script script;
    std::uint64_t call = 0;
    {
        // Held only while copying, so a slow sink does not block other users of the state; the
        // copied pointer keeps the sink alive meanwhile.
        std::lock_guard lock(state->mutex);
        // Counted before the arguments are checked, so a rejected call uses up a script number
        // too. With script_base 7, the eighth write is call 1.
        call = ++state->writes - state->script_base;
        out = state->out;
        script = state->script;
    }
    if (written == nullptr || (bytes == nullptr && count != 0)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    *written = 0;
    if (scripted_failure(script, call) || !out) {
        return fail(ERROR_WRITE_FAULT);
    }
    if (script.zero_bytes || count == 0) {
        return TRUE;
    }
    const std::size_t offered = std::min<std::size_t>(count, script.max_bytes_per_call);
    const std::optional<std::size_t> taken = out->write(bytes, offered);
    if (!taken) {
        return fail(ERROR_WRITE_FAULT);
    }
    *written = DWORD(std::min(*taken, offered));
    return TRUE;
}

} // namespace
} // namespace kt739::spooler::detail

extern "C" {

KT_EXPORT BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    // No exception may cross the C interface, so one thrown by a sink becomes a write fault with
    // nothing written.
    try {
        return kt739::spooler::detail::write_printer(
            hPrinter, static_cast<const std::uint8_t*>(pBuf), cbBuf, pcWritten);
    } catch (...) {
        if (pcWritten != nullptr) {
            *pcWritten = 0;
        }
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
}

} // extern "C"
