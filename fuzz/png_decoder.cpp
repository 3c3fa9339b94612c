// Fuzz target: any bytes as an image file. An input_error (a command_error) is the answer to an
// image the program cannot use; anything else escaping or a crash is a fault. Every image the
// direct PNG decoder takes must be libpng's image, pixel for pixel: a difference aborts.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include <png.h>

#include "base/command_error.h"
#include "images/decoding/image_file.h"
#include "images/decoding/png_decoder.h"

namespace {

void check_against_libpng(std::span<const std::uint8_t> bytes,
                          const kt739::tools::decoded_image& direct) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::abort();
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (alpha != direct.has_alpha ||
        !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::abort();
    }
    const kt739::engine::bitmap_view view = direct.pixels().view();
    const std::size_t row = std::size_t(view.width()) * (alpha ? 4 : 3);
    if (LONG(image.width) != view.width() || LONG(image.height) != view.height()) {
        std::abort();
    }
    for (LONG y = 0; y < view.height(); ++y) {
        if (std::memcmp(view.row(y), &pixels[std::size_t(y) * row], row) != 0) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto direct = kt739::tools::decode_png_directly(bytes)) {
        check_against_libpng(bytes, *direct);
    }
    try {
        kt739::tools::decode_image(bytes, "image.png");
    } catch (const kt739::tools::command_error&) {
    }
    return 0;
}
