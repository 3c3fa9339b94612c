// What the program's files and terminal checks ask of the platform, each platform's in a file of
// its own (system_files_posix.cpp, system_files_windows.cpp).
#pragma once

#include <filesystem>
#include <functional>
#include <system_error>

namespace kt739::tools::system {

// A path in the platform's own characters, as its calls take it.
using native_char = std::filesystem::path::value_type;

bool standard_output_is_terminal();
bool standard_error_is_terminal();

// An existing file, pipe or device opened for writing in binary mode, never created: its
// descriptor, or -1 with errno set.
int open_existing_for_writing(const std::filesystem::path& path);
// Gives a file made private the permissions a new file of the user's gets, where there are any.
void give_new_file_permissions(int fd);
// 0, or the error number of a failed close; the descriptor is closed either way.
int close_file(int fd);

// Makes a new file private to the user, open for reading and writing, under the name the
// template gives with its last six characters (XXXXXX) replaced: its descriptor, or -1 with errno
// set.
int make_unique_file(native_char* name_template);
// Removes the file; safe to call in a signal handler.
void remove_file(const native_char* path);
// Renames the file over the target, replacing a file there in one step.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes remove_all run before the program ends by an interrupt, a termination or a hang-up (each
// it was not started ignoring); it may run in a signal handler.
void on_fatal_signals(void (*remove_all)());

// Runs the work with none of those signals handled meanwhile, so that remove_all never comes
// between its steps.
void with_fatal_signals_held(const std::function<void()>& work);

} // namespace kt739::tools::system
