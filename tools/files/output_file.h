// An output file that appears under its name only once it is complete.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "files/temporary_files.h"

namespace kt739::tools {

// The file the target names, its symbolic links followed. A pipe or a device is written
// directly; otherwise a temporary file in its folder is renamed over it by commit(), and removed
// when the object goes without a commit, so a failed or killed run leaves nothing half-written
// under the target's name.
class output_file {
  public:
    // output_error naming the target when it cannot be opened or the temporary file made.
    explicit output_file(std::filesystem::path target);
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // The open file; the object keeps ownership until release_descriptor().
    int descriptor() const { return fd_; }
    // Hands the descriptor to someone who closes it.
    int release_descriptor();
    const std::filesystem::path& target() const { return target_; }
    // Where the bytes go until commit(): the temporary file, or the target written directly.
    const std::filesystem::path& written_path() const {
        return temporary_ ? temporary_->path() : target_;
    }

    // Closes the file (when still owned) and renames it to the target; output_error on failure.
    void commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path destination_; // the target with its links followed
    std::unique_ptr<temporary_file> temporary_;
    int fd_ = -1;
    bool owns_ = true;
};

// input_error "OUTPUT: is an input of the job; give another output" when the output is the same
// file as one of the inputs, naming the input when it has another name or link.
void refuse_input_as_output(const std::filesystem::path& output,
                            const std::vector<std::filesystem::path>& inputs);

} // namespace kt739::tools
