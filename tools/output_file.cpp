// Temporary files renamed into place.
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "command_error.h"

namespace kt739::tools {

output_file::output_file(std::filesystem::path target) : target_(std::move(target)) {
    std::string pattern = target_.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        throw output_error(target_.string() + ": cannot write it: " + std::strerror(errno));
    }
    temporary_ = name.data();
    // mkstemp makes the file private; an output file gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

output_file::~output_file() {
    if (owns_ && fd_ >= 0) {
        close(fd_);
    }
    if (!committed_) {
        std::remove(temporary_.c_str());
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
            throw output_error(target_.string() + ": cannot write it: " + std::strerror(errno));
        }
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw output_error(target_.string() + ": cannot write it: " + std::strerror(errno));
    }
    committed_ = true;
}

} // namespace kt739::tools
