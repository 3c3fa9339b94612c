// Writing dot images as one-bit PNG files.
#pragma once

#include <filesystem>

#include "printer/raster.h"

namespace kt739::tools {

// The image as a one-bit grayscale PNG, a printed dot black, written to a temporary file that
// is renamed to `path` once whole. output_error naming the file when it cannot be written.
void write_dot_png(const std::filesystem::path& path, const printer::dot_image& image);

} // namespace kt739::tools
