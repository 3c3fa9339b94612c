// The sinks that write to a descriptor, a file or a device, through the C runtime's
// descriptors, always in binary mode so that no line end is rewritten.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <sys/stat.h>
#include <system_error>

#include "spooler/spooler_control.h"

namespace kt739::spooler {
namespace {

int open_or_throw(const std::string& path, int flags) {
    const int fd = ::_wopen(std::filesystem::path(path).c_str(), flags | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), path);
    }
    return fd;
}

} // namespace

descriptor_sink::descriptor_sink(int fd, bool owns) : fd_(fd), owns_(owns) {}

descriptor_sink::~descriptor_sink() {
    if (owns_ && fd_ >= 0) {
        ::_close(fd_);
    }
}

// One write: a short count is passed on as a partial write, for the caller to continue.
std::optional<std::size_t> descriptor_sink::write(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    const int n = ::_write(fd_, bytes, static_cast<unsigned>(count));
    if (n < 0) {
        return std::nullopt;
    }
    return std::size_t(n);
}

file_sink::file_sink(const std::string& path)
    : descriptor_sink(open_or_throw(path, _O_WRONLY | _O_CREAT | _O_TRUNC), true) {}

device_sink::device_sink(const std::string& path)
    : descriptor_sink(open_or_throw(path, _O_WRONLY), true) {}

} // namespace kt739::spooler
