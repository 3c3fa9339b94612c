// Output files: written directly to pipes and devices, renamed into place otherwise.
#include "files/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/command_error.h"

namespace kt739::tools {
namespace {

// As many links as the system follows before it gives up with ELOOP.
constexpr int max_links = 40;

command_error cannot_write(const std::filesystem::path& target, int error) {
    return output_error(target.string() + ": cannot write it: " + std::strerror(error));
}

// The path with the links that make up its last part followed, so that renaming over it
// replaces the file the link points to and keeps the link.
std::filesystem::path followed_links(const std::filesystem::path& target) {
    std::filesystem::path path = target;
    for (int links = 0; links < max_links; ++links) {
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) {
            return path;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw cannot_write(target, ELOOP);
}

bool written_directly(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 &&
           (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode));
}

} // namespace

output_file::output_file(std::filesystem::path target) : target_(std::move(target)) {
    // The system follows the links itself here, also those of /dev/stdout and /proc.
    if (written_directly(target_)) {
        fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            throw cannot_write(target_, errno);
        }
        return;
    }
    destination_ = followed_links(target_);
    try {
        temporary_ = std::make_unique<temporary_file>(destination_.parent_path());
    } catch (const std::system_error& error) {
        throw cannot_write(target_, error.code().value());
    }
    fd_ = temporary_->descriptor();
    // A temporary file is private; an output file gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

output_file::~output_file() {
    if (owns_ && fd_ >= 0) {
        close(fd_);
    }
}

int output_file::release_descriptor() {
    owns_ = false;
    return fd_;
}

void output_file::commit() {
    if (owns_ && fd_ >= 0) {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) {
            throw cannot_write(target_, errno);
        }
    }
    if (!temporary_) {
        return;
    }
    try {
        temporary_->move_to(destination_);
    } catch (const std::system_error& error) {
        throw cannot_write(target_, error.code().value());
    }
}

void refuse_input_as_output(const std::filesystem::path& output,
                            const std::vector<std::filesystem::path>& inputs) {
    struct stat out {};
    if (stat(output.c_str(), &out) != 0) {
        return;
    }
    for (const std::filesystem::path& input : inputs) {
        struct stat in {};
        if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            throw input_error(output.string() +
                              (input == output
                                   ? ": is an input of the job"
                                   : ": is the input " + input.string() + ", the same file") +
                              "; give another output");
        }
    }
}

} // namespace kt739::tools
