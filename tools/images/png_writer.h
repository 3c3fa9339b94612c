// Writing dot images as one-bit PNG files, or PNG bytes in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "files/output_file.h"
#include "printer/raster.h"

namespace kt739::tools {

// The image as a one-bit grayscale PNG, a printed dot black, written into the output file's
// temporary and closed; the caller commits it. output_error naming the file's target when it
// cannot be written.
void write_dot_png(output_file& out, const printer::dot_image& image);
// The same PNG's bytes; output_error when the image is empty or libpng fails.
std::vector<std::uint8_t> encode_dot_png(const printer::dot_image& image);

} // namespace kt739::tools
