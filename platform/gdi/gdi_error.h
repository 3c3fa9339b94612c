// The one error type of the front: a driver that cannot be loaded or enabled, a hook that
// answered FALSE, an application call made out of order or with bad arguments.
#pragma once

#include <stdexcept>
#include <string>

#include "host/win32_types.h"

namespace kt739::gdi {

class gdi_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A library that the call needs cannot be loaded: text without the font libraries.
class library_error : public gdi_error {
  public:
    using gdi_error::gdi_error;
};

// "<what> failed (last error N)", with the thread's last error as the hook left it.
std::string failure_message(const std::string& what);
[[noreturn]] void throw_failure(const std::string& what);

} // namespace kt739::gdi
