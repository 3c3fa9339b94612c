// Output files: written directly to pipes and devices, renamed into place otherwise.
#include "files/output_file.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "base/command_error.h"
#include "files/system_files.h"

namespace kt739::tools {
namespace {

// As many links as the system follows before it gives up.
constexpr int max_links = 40;

command_error cannot_write(const std::filesystem::path& target, const std::error_code& error) {
    return output_error(target.string() + ": cannot write it: " + error.message());
}

command_error cannot_write(const std::filesystem::path& target, int error) {
    return cannot_write(target, std::error_code(error, std::generic_category()));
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
    throw cannot_write(target, std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

bool written_directly(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    return type == std::filesystem::file_type::fifo ||
           type == std::filesystem::file_type::character ||
           type == std::filesystem::file_type::block;
}

} // namespace

output_file::output_file(std::filesystem::path target) : target_(std::move(target)) {
    // The system follows the links itself here, also those of /dev/stdout and /proc.
    if (written_directly(target_)) {
        fd_ = system::open_existing_for_writing(target_);
        if (fd_ < 0) {
            throw cannot_write(target_, errno);
        }
        return;
    }
    destination_ = followed_links(target_);
    // Renaming onto a folder would fail only once the job is done, saying the folder is not
    // empty.
    if (std::error_code error; std::filesystem::is_directory(destination_, error)) {
        throw output_error(target_.string() + ": is a folder; give the name of a file to write");
    }
    try {
        temporary_ = std::make_unique<temporary_file>(destination_.parent_path());
    } catch (const std::system_error& error) {
        throw cannot_write(target_, error.code());
    }
    fd_ = temporary_->descriptor();
    // A temporary file is private; an output file gets the usual permissions.
    system::give_new_file_permissions(fd_);
}

output_file::~output_file() {
    if (owns_ && fd_ >= 0) {
        system::close_file(fd_);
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
        if (const int error = system::close_file(fd)) {
            throw cannot_write(target_, error);
        }
    }
    if (!temporary_) {
        return;
    }
    try {
        temporary_->move_to(destination_);
    } catch (const std::system_error& error) {
        throw cannot_write(target_, error.code());
    }
}

void refuse_input_as_output(const std::filesystem::path& output,
                            const std::vector<std::filesystem::path>& inputs) {
    std::error_code error;
    if (!std::filesystem::exists(output, error)) {
        return;
    }
    for (const std::filesystem::path& input : inputs) {
        if (std::filesystem::equivalent(input, output, error) && !error) {
            throw input_error(output.string() +
                              (input == output
                                   ? ": is an input of the job"
                                   : ": is the input " + input.string() + ", the same file") +
                              "; give another output");
        }
    }
}

} // namespace kt739::tools
