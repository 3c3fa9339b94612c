// libkt739.so beside the program, or in the build tree's driver folder beside the program's.
#include <system_error>

#include "driver_beside.h"

namespace kt739::host {

std::filesystem::path driver_beside_program() {
    constexpr const char* library_name = "libkt739.so";
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path beside = program.parent_path() / library_name;
    const std::filesystem::path built =
        program.parent_path().parent_path() / "driver" / library_name;
    if (!std::filesystem::is_regular_file(beside, error) &&
        std::filesystem::is_regular_file(built, error)) {
        return built;
    }
    return beside;
}

} // namespace kt739::host
