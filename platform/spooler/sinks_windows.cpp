// The descriptor sinks' calls on Windows, through the C runtime's descriptors, always in binary
// mode so that no line end is rewritten.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <sys/stat.h>
#include <system_error>

#include "spooler/descriptor_files.h"

namespace kt739::spooler::port {

int open_for_writing(const std::string& path, open_mode mode) {
    const int flags =
        mode == open_mode::create_or_truncate ? _O_WRONLY | _O_CREAT | _O_TRUNC : _O_WRONLY;
    const int fd = ::_wopen(std::filesystem::path(path).c_str(), flags | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), path);
    }
    return fd;
}

// The runtime takes an unsigned count: a larger write is passed on as a partial one.
std::optional<std::size_t> write_some(int fd, const std::uint8_t* bytes, std::size_t count) {
    const int n = ::_write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
    if (n < 0) {
        return std::nullopt;
    }
    return std::size_t(n);
}

int close_descriptor(int fd) {
    return ::_close(fd) == 0 ? 0 : errno;
}

int standard_output() {
    const int fd = ::_fileno(stdout);
    ::_setmode(fd, _O_BINARY);
    return fd;
}

} // namespace kt739::spooler::port
