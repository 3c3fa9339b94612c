// The program's errors: what the person can act on, and the exit status that goes with it; and
// its warnings.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/text.h"

namespace kt739::tools {

enum class exit_status : int {
    ok = 0,
    usage = 1,         // the command line is wrong
    bad_input = 2,     // a file or value the person gave cannot be used
    output_failed = 3, // the printer, the spooler or the output refused
};

class command_error : public std::runtime_error {
  public:
    command_error(exit_status status, const std::string& message)
        : std::runtime_error(message), status_(status), message_(message) {}
    exit_status status() const noexcept { return status_; }
    // The whole message; what() ends at a NUL that quoted input may hold.
    const std::string& message() const noexcept { return message_; }

  private:
    exit_status status_;
    std::string message_;
};

inline command_error usage_error(const std::string& message) {
    return command_error(exit_status::usage, message);
}
inline command_error input_error(const std::string& message) {
    return command_error(exit_status::bad_input, message);
}
inline command_error output_error(const std::string& message) {
    return command_error(exit_status::output_failed, message);
}

// "kt739: warning: MESSAGE" on standard error, the message made printable.
inline void warn_on_stderr(const std::string& message) {
    std::fprintf(stderr, "kt739: warning: %s\n", printable(message).c_str());
}

} // namespace kt739::tools
