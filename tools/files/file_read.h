// Reading whole files, with errors that name the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kt739::tools {

// What an input may be: a regular file, or one or a pipe read once to its end (a named pipe,
// a process substitution, /dev/stdin when that is a pipe).
enum class input_kind { file, file_or_pipe };

// input_error "FILE: is a directory" (a pipe, a device, a socket) when the path names something
// other than the kind allows, "FILE: cannot read it: reason" when there is nothing to read.
void check_input(const std::filesystem::path& path, input_kind kind = input_kind::file);

// The whole input, checked as above; input_error "FILE: cannot read it: reason" when reading
// it fails.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path,
                                          input_kind kind = input_kind::file);
std::string read_file_text(const std::filesystem::path& path, input_kind kind = input_kind::file);

} // namespace kt739::tools
