// Reading whole files, with errors that name the file.
#include "file_read.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "command_error.h"

namespace kt739::tools {

// Opens a file at its end to learn its size, then rewinds and reads it in one go; the text reader
// builds on the byte reader, so both fail alike.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        throw input_error(path.string() + ": cannot read it: " + std::strerror(errno));
    }
    const std::streamoff size = in.tellg();
    // tellg gives -1 when it fails, which must not become a vector size.
    if (size < 0) {
        throw input_error(path.string() + ": cannot read it: it has no size");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // Reading fewer bytes than measured counts as failure, so no partial content is returned.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        throw input_error(path.string() + ": cannot read it: " + std::strerror(errno));
    }
    return bytes;
}

std::string read_file_text(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace kt739::tools
