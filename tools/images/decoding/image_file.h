// Decoding PNG and JPEG images straight into bitmaps the front can draw from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gdi/bitmap.h"
#include "images/decoding/image_rows.h"

namespace kt739::tools {

// Larger images are refused before any pixel is decoded.
constexpr std::uint64_t max_image_pixels = 64'000'000;

enum class file_kind { png, jpeg, other };

// By the file's first bytes.
file_kind sniff_file(std::span<const std::uint8_t> bytes);
// By the first bytes of the file at `path`; input_error when it cannot be read.
file_kind sniff_path(const std::filesystem::path& path);

// What a file given where text was wanted is, by its first bytes, when it is one of the images
// or printer streams the program reads and writes: "a PNG image", "a JPEG image" or "a printer
// stream"; nothing otherwise.
std::optional<std::string_view> binary_input_kind(std::string_view text);

// Where an image's rows are decoded: all of them on the calling thread before it goes on, or,
// for an image of `ahead_pixels` or more, on a thread of their own once its header is read, the
// caller going on to use the rows as they are done.
enum class decoding { here, ahead };

// A millisecond or more of decoding, against the 50 us a thread takes to start.
constexpr std::uint64_t ahead_pixels = 250'000;

// Top-down, 24 bits per pixel with red in the low byte (a PAL_RGB palette); with an alpha channel
// 32 bits per pixel, alpha in the high byte and the colours premultiplied by it. Its size and
// alpha are known from the header; its pixels are read through the accessors alone, which wait
// for the rows they give and throw the decoding's error (an input_error naming the image) when it
// failed. Destroying it stops its decoding.
class decoded_image {
  public:
    // Every row already final.
    decoded_image(gdi::bitmap pixels, bool has_alpha);
    // The rows as their decoding makes them final.
    decoded_image(std::unique_ptr<image_rows> rows, bool has_alpha);

    SIZEL size() const { return size_; }
    // The whole image, once every row is final.
    const gdi::bitmap& pixels() const { return rows_->pixels(); }
    // Row y's pixels, once they are final.
    const BYTE* row(LONG y) const { return rows_->row(y); }
    // The decoding's error once it has failed, else nothing; it does not wait.
    std::exception_ptr error() const { return rows_->error(); }

    bool has_alpha = false;

  private:
    SIZEL size_;
    std::unique_ptr<image_rows> rows_;
};

// input_error naming `name` for a corrupt or truncated image, an image above the size limit
// or bytes that are neither PNG nor JPEG: from the header at once, from the rows by the image's
// accessors when they are decoded ahead. Bytes decoded ahead are kept by `owner` for as long as
// their decoding needs them, unless they last as long as the program.
decoded_image decode_image(std::span<const std::uint8_t> bytes, const std::string& name,
                           decoding where = decoding::here,
                           std::shared_ptr<const void> owner = nullptr);
decoded_image read_image(const std::filesystem::path& path, decoding where = decoding::here);

} // namespace kt739::tools
