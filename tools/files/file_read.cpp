// Reading whole files, with errors that name the file.
#include "files/file_read.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/command_error.h"

namespace kt739::tools {
namespace {

// Pipes grow their buffer from here.
constexpr std::size_t first_read = 64 * 1024;

command_error cannot_read(const std::filesystem::path& path, int error) {
    return input_error(path.string() + ": cannot read it: " + std::strerror(error));
}

const char* refusal(mode_t mode, input_kind kind) {
    if (S_ISREG(mode) || (S_ISFIFO(mode) && kind == input_kind::file_or_pipe)) {
        return nullptr;
    }
    if (S_ISDIR(mode)) {
        return "is a directory";
    }
    if (S_ISFIFO(mode)) {
        return "is a pipe, not a file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "is a device, not a file";
    }
    if (S_ISSOCK(mode)) {
        return "is a socket, not a file";
    }
    return "is not a file";
}

// Closes the descriptor however reading ends.
struct descriptor {
    int fd;
    ~descriptor() { close(fd); }
};

} // namespace

void check_input(const std::filesystem::path& path, input_kind kind) {
    // The path is looked at before it is opened: opening a pipe waits for its writer.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        throw cannot_read(path, errno);
    }
    if (const char* reason = refusal(info.st_mode, kind)) {
        throw input_error(path.string() + ": " + reason);
    }
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path, input_kind kind) {
    check_input(path, kind);
    const descriptor in{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (in.fd < 0 || fstat(in.fd, &info) != 0) {
        throw cannot_read(path, errno);
    }
    // A regular file is read in one call, the read after it seeing its end; a pipe in steps.
    std::vector<std::uint8_t> bytes(S_ISREG(info.st_mode) ? std::size_t(info.st_size) + 1
                                                          : first_read);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t got = read(in.fd, bytes.data() + filled, bytes.size() - filled);
        if (got == 0) {
            break;
        }
        if (got < 0 && errno != EINTR) {
            throw cannot_read(path, errno);
        }
        filled += got > 0 ? std::size_t(got) : 0;
    }
    bytes.resize(filled);
    return bytes;
}

std::string read_file_text(const std::filesystem::path& path, input_kind kind) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(path, kind);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace kt739::tools
