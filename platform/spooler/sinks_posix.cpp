// The descriptor sinks' calls on POSIX systems.
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "spooler/descriptor_files.h"

namespace kt739::spooler::port {

// These functions turn errno into an exception, nullopt or a returned number, and an open or write
// interrupted by a signal is started again.
int open_for_writing(const std::string& path, open_mode mode) {
    // O_NOCTTY keeps a terminal device opened by path from becoming the process's controlling
    // terminal.
    const int flags =
        mode == open_mode::create_or_truncate ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_NOCTTY;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), path);
    }
    return fd;
}

std::optional<std::size_t> write_some(int fd, const std::uint8_t* bytes, std::size_t count) {
    for (;;) {
        const ssize_t n = ::write(fd, bytes, count);
        // A short write returns at once: 4096 taken of 10000 leaves 5904 for the caller.
        if (n >= 0) {
            return std::size_t(n);
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

// Not retried on EINTR: the descriptor is gone whatever close(2) answers.
int close_descriptor(int fd) {
    return ::close(fd) == 0 ? 0 : errno;
}

int standard_output() {
    return STDOUT_FILENO;
}

} // namespace kt739::spooler::port
