// Temporary files that are removed however the program ends: with their owner, at exit, or by
// the handlers of SIGINT, SIGTERM and SIGHUP before the program dies by that signal.
#pragma once

#include <filesystem>

namespace kt739::tools {

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (each the program was not started
// ignoring) and the removal at exit. Call once, first in main.
void install_temporary_file_cleanup();

// A new file under a short name of its own (".kt739-" and six characters) in a folder, kept in
// the registry the handlers remove from until it is moved into place or removed with the object.
class temporary_file {
  public:
    // Makes the file in the folder (the current one when empty), open for reading and writing
    // at descriptor(), private to the user. std::system_error when it cannot be made.
    explicit temporary_file(const std::filesystem::path& folder);
    // Removes the file unless it was moved into place. The descriptor is the caller's to close.
    ~temporary_file();
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;

    int descriptor() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // Renames the file over the target, replacing a file there in one step. std::system_error
    // when that fails; the file then stays temporary.
    void move_to(const std::filesystem::path& target);

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    struct temporary_entry* entry_ =
        nullptr; // the registry's record of the path, while the file is temporary
};

} // namespace kt739::tools
