// Temporary files renamed into place.
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "command_error.h"

namespace kt739::tools {
namespace {

command_error cannot_write(const std::filesystem::path& target, int error) {
    return output_error(target.string() + ": cannot write it: " + std::strerror(error));
}

} // namespace

output_file::output_file(std::filesystem::path target) : target_(std::move(target)) {
    try {
        // Created in the target's own directory because a rename cannot cross filesystems.
        temporary_ = std::make_unique<temporary_file>(target_.parent_path());
    } catch (const std::system_error& error) {
        throw cannot_write(target_, error.code().value());
    }
    fd_ = temporary_->descriptor();
    // A temporary file is private; an output file gets the usual permissions.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives the
    // file mode 0644.
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

output_file::~output_file() {
    if (owns_ && fd_ >= 0) {
        close(fd_);
    }
}

int output_file::release_descriptor() {
    // From here commit() only renames, so whoever took the descriptor must have finished writing
    // first.
    owns_ = false;
    return fd_;
}

void output_file::commit() {
    if (owns_ && fd_ >= 0) {
        const int fd = fd_;
        // Cleared before the close, so that the destructor does not close the number again when
        // the throw below unwinds.
        fd_ = -1;
        if (close(fd) != 0) {
            throw cannot_write(target_, errno);
        }
    }
    try {
        temporary_->move_to(target_);
    } catch (const std::system_error& error) {
        throw cannot_write(target_, error.code().value());
    }
}

} // namespace kt739::tools
