// The sinks that write to a descriptor, a file or a device node, through POSIX descriptors.
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "spooler/spooler_control.h"

namespace kt739::spooler {
namespace {

int open_or_throw(const std::string& path, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), path);
    }
    return fd;
}

} // namespace

descriptor_sink::descriptor_sink(int fd, bool owns) : fd_(fd), owns_(owns) {}

descriptor_sink::~descriptor_sink() {
    if (owns_ && fd_ >= 0) {
        ::close(fd_);
    }
}

// One write(2): a short count is passed on as a partial write, for the caller to continue.
std::optional<std::size_t> descriptor_sink::write(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    for (;;) {
        const ssize_t n = ::write(fd_, bytes, count);
        if (n >= 0) {
            return std::size_t(n);
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

file_sink::file_sink(const std::string& path)
    : descriptor_sink(open_or_throw(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), true) {}

device_sink::device_sink(const std::string& path)
    : descriptor_sink(open_or_throw(path, O_WRONLY | O_NOCTTY | O_CLOEXEC, 0), true) {}

} // namespace kt739::spooler
