// Files compiled into the program: the built-in sample card's layout and images.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kt739::tools {

struct embedded_file {
    std::string_view name; // the file's name in examples/
    std::span<const std::uint8_t> bytes;
};

std::span<const embedded_file> embedded_files();

// The file of that name, or nullptr.
inline const embedded_file* find_embedded(std::string_view name) {
    for (const embedded_file& file : embedded_files()) {
        if (file.name == name) {
            return &file;
        }
    }
    return nullptr;
}

} // namespace kt739::tools
