// An output file that appears under its name only once it is complete.
#pragma once

#include <filesystem>
#include <memory>

#include "temporary_files.h"

namespace kt739::tools {

// A temporary file beside the target, renamed over it by commit(); removed when the object goes
// without a commit, so a failed or killed run leaves nothing half-written under the target's
// name.
class output_file {
  public:
    // output_error naming the target when the temporary file cannot be created.
    explicit output_file(std::filesystem::path target);
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // The open temporary file; the object keeps ownership until release_descriptor().
    int descriptor() const { return fd_; }
    // Hands the descriptor to someone who closes it.
    int release_descriptor();
    const std::filesystem::path& target() const { return target_; }

    // Closes the file (when still owned) and renames it to the target; output_error on failure.
    void commit();

  private:
    std::filesystem::path target_;
    std::unique_ptr<temporary_file> temporary_;
    int fd_ = -1;
    bool owns_ = true;
};

} // namespace kt739::tools
