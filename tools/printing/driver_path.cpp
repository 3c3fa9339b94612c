// Locating the driver library.
#include "printing/driver_path.h"

#include <cstdlib>
#include <system_error>

namespace kt739::tools {
namespace {

constexpr const char* library_name = "libkt739.so";

// Reads the link to the running executable, so the result does not depend on the current
// directory. An empty path on failure makes find_driver skip the neighbours.
std::filesystem::path program_directory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace

std::filesystem::path find_driver(const std::string& given) {
    if (!given.empty()) {
        return given;
    }
    // A variable set to nothing counts as unset.
    if (const char* variable = std::getenv("KT739_DRIVER"); variable != nullptr && *variable) {
        return variable;
    }
    const std::filesystem::path directory = program_directory();
    if (!directory.empty()) {
        // For a program in /b/tools this tries /b/tools/libkt739.so, then /b/driver/libkt739.so.
        for (const std::filesystem::path& candidate :
             {directory / library_name, directory.parent_path() / "driver" / library_name}) {
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error)) {
                return candidate;
            }
        }
    }
    return KT739_DEFAULT_DRIVER;
}

} // namespace kt739::tools
