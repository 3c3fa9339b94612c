// The platform's own calls behind the descriptor sinks: opening, writing and closing the C
// runtime's file descriptors (sinks_posix.cpp, sinks_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kt739::spooler::port {

enum class open_mode {
    create_or_truncate,
    existing, // never creates or truncates: a device node, a pipe, a file made before
};

// The file opened for writing in binary mode, not inherited by programs it starts. Throws
// std::system_error naming the path when it cannot be opened.
int open_for_writing(const std::string& path, open_mode mode);
// One write of up to count (more than zero) bytes: how many were taken, nullopt on failure.
std::optional<std::size_t> write_some(int fd, const std::uint8_t* bytes, std::size_t count);
// 0, or the error number of a failed close; the descriptor is closed either way.
int close_descriptor(int fd);
// Standard output's descriptor, set to binary mode.
int standard_output();

} // namespace kt739::spooler::port
