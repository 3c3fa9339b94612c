// How engine services report a failure: the last error set and FALSE answered.
#pragma once

#include "host/kernel.h"

namespace kt739::engine {

inline BOOL fail(DWORD error) noexcept {
    SetLastError(error);
    return FALSE;
}

} // namespace kt739::engine
