// Decoding PNG and JPEG images straight into bitmaps the front can draw from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gdi/bitmap.h"

namespace kt739::tools {

// Larger images are refused before any pixel is decoded.
constexpr std::uint64_t max_image_pixels = 64'000'000;

enum class file_kind { png, jpeg, other };

// By the file's first bytes.
file_kind sniff_file(std::span<const std::uint8_t> bytes);

// What a file given where text was wanted is, by its first bytes, when it is one of the images
// or printer streams the program reads and writes: "a PNG image", "a JPEG image" or "a printer
// stream"; nothing otherwise.
std::optional<std::string_view> binary_input_kind(std::string_view text);

struct decoded_image {
    // Top-down, 24 bits per pixel with red in the low byte (a PAL_RGB palette); with an alpha
    // channel 32 bits per pixel, alpha in the high byte and the colours premultiplied by it.
    gdi::bitmap pixels;
    bool has_alpha = false;

    SIZEL size() const { return pixels.view().size(); }
};

// input_error naming `name` for a corrupt or truncated image, an image above the size limit
// or bytes that are neither PNG nor JPEG.
decoded_image decode_image(std::span<const std::uint8_t> bytes, const std::string& name);
decoded_image read_image(const std::filesystem::path& path);

} // namespace kt739::tools
