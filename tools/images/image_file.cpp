// PNG straight through libdeflate where it can be, else through libpng's simplified reader, and
// JPEG through libjpeg-turbo, each decoded once into the bitmap that is drawn from; a file is
// read whole in one call and decoded from memory.
#include "images/image_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/command_error.h"
#include "files/file_read.h"
#include "images/image_memory.h"
#include "images/image_orientation.h"
#include "images/png_decoder.h"

namespace kt739::tools {
namespace {

void check_size(std::uint64_t width, std::uint64_t height, const std::string& name) {
    if (width == 0 || height == 0) {
        throw input_error(name + ": the image has no pixels");
    }
    if (width * height > max_image_pixels) {
        throw input_error(name + ": the image is too large: " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels, above the limit of 64 million");
    }
}

gdi::bitmap make_bitmap(std::uint32_t width, std::uint32_t height, bool alpha,
                        const std::string& name) {
    try {
        return gdi::bitmap::rgb(SIZEL{LONG(width), LONG(height)}, alpha ? BMF_32BPP : BMF_24BPP);
    } catch (const gdi::gdi_error& error) {
        throw input_error(name + ": no memory for an image of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels");
    }
}

// The blending calls take colours already weighted by their alpha.
void premultiply(const engine::bitmap_view& view) {
    for (LONG y = 0; y < view.height(); ++y) {
        BYTE* pixel = view.row(y);
        for (LONG x = 0; x < view.width(); ++x, pixel += 4) {
            const unsigned alpha = pixel[3];
            for (int c = 0; c < 3; ++c) {
                pixel[c] = BYTE((pixel[c] * alpha + 127) / 255);
            }
        }
    }
}

decoded_image decode_png(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (std::optional<decoded_image> direct = decode_png_directly(bytes)) {
        if (direct->has_alpha) {
            premultiply(direct->pixels.view());
        }
        return std::move(*direct);
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        throw input_error(name + ": not a readable PNG image: " + image.message);
    }
    // Frees libpng's state on every path out.
    struct release {
        png_image* image;
        ~release() { png_image_free(image); }
    } releaser{&image};
    check_size(image.width, image.height, name);
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    decoded_image out{make_bitmap(image.width, image.height, alpha, name), alpha};
    const engine::bitmap_view view = out.pixels.view();
    if (!png_image_finish_read(&image, nullptr, view.row(0), png_int_32(view.delta()), nullptr)) {
        throw input_error(name + ": the PNG image is corrupt: " + image.message);
    }
    if (alpha) {
        premultiply(view);
    }
    return out;
}

struct jpeg_failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
    auto* failure = reinterpret_cast<jpeg_failure*>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// A warning means damaged data (a truncated file, a bad marker): treated as the error it is.
void jpeg_message(j_common_ptr info, int level) {
    if (level < 0) {
        jpeg_fail(info);
    }
}

// The decoder's state lives outside the function that calls setjmp, so nothing with a
// destructor is skipped by the jump.
struct jpeg_reader {
    jpeg_decompress_struct info;
    jpeg_failure failure;
    std::vector<JSAMPLE> cmyk_row;
    image_orientation orientation = image_orientation::upright;
};

// The orientation of the first Exif block that gives one; cameras store a picture as the
// sensor saw it and say in this tag how it stands.
image_orientation saved_orientation(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1) {
            continue;
        }
        if (const auto o = exif_orientation({marker->data, marker->data_length})) {
            return *o;
        }
    }
    return image_orientation::upright;
}

// Adobe's CMYK JPEGs store the inks inverted, which the plain product undoes.
void cmyk_to_rgb(const JSAMPLE* in, BYTE* out, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        const unsigned k = in[3];
        out[0] = BYTE(in[0] * k / 255);
        out[1] = BYTE(in[1] * k / 255);
        out[2] = BYTE(in[2] * k / 255);
    }
}

// Fills the bitmap once the header is read; false with the message when the data is bad.
bool run_jpeg(jpeg_reader& reader, std::span<const std::uint8_t> bytes,
              std::optional<decoded_image>& out, const std::string& name) {
    jpeg_decompress_struct& info = reader.info;
    info.err = jpeg_std_error(&reader.failure.manager);
    reader.failure.manager.error_exit = jpeg_fail;
    reader.failure.manager.emit_message = jpeg_message;
    if (setjmp(reader.failure.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    reader.orientation = saved_orientation(info);
    // Before decompressing: a progressive image is buffered whole as it starts.
    check_size(info.image_width, info.image_height, name);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    out.emplace(decoded_image{make_bitmap(info.output_width, info.output_height, false, name)});
    const engine::bitmap_view view = out->pixels.view();
    if (cmyk) {
        reader.cmyk_row.resize(std::size_t(info.output_width) * 4);
    }
    while (info.output_scanline < info.output_height) {
        BYTE* row = view.row(LONG(info.output_scanline));
        JSAMPROW target = cmyk ? reader.cmyk_row.data() : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk) {
            cmyk_to_rgb(reader.cmyk_row.data(), row, info.output_width);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

decoded_image decode_jpeg(std::span<const std::uint8_t> bytes, const std::string& name) {
    jpeg_reader reader{};
    std::optional<decoded_image> out;
    bool ok = false;
    try {
        ok = run_jpeg(reader, bytes, out, name);
    } catch (...) {
        jpeg_destroy_decompress(&reader.info);
        throw;
    }
    jpeg_destroy_decompress(&reader.info);
    if (!ok) {
        throw input_error(name + ": the JPEG image is corrupt: " + reader.failure.message);
    }
    try {
        out->pixels = stand_upright(std::move(out->pixels), reader.orientation);
    } catch (const gdi::gdi_error&) {
        throw input_error(name + ": no memory to stand the image upright");
    }
    return std::move(*out);
}

} // namespace

file_kind sniff_file(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof(png_signature) &&
        std::memcmp(bytes.data(), png_signature, sizeof(png_signature)) == 0) {
        return file_kind::png;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return file_kind::jpeg;
    }
    return file_kind::other;
}

std::optional<std::string_view> binary_input_kind(std::string_view text) {
    switch (sniff_file({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
    case file_kind::png:
        return "a PNG image";
    case file_kind::jpeg:
        return "a JPEG image";
    case file_kind::other:
        break;
    }
    // A job opens with the start-of-job byte; when the print processor is to do the work of the
    // headers, with its first raster block's rotation command, or the copy count of an empty
    // page.
    if (text.starts_with('\x02') || text.starts_with("\x1BR") || text.starts_with("\x1BN")) {
        return "a printer stream";
    }
    return std::nullopt;
}

decoded_image decode_image(std::span<const std::uint8_t> bytes, const std::string& name) {
    switch (sniff_file(bytes)) {
    case file_kind::png:
        return decode_png(bytes, name);
    case file_kind::jpeg:
        return decode_jpeg(bytes, name);
    case file_kind::other:
        break;
    }
    throw input_error(name + ": not a PNG or JPEG image");
}

decoded_image read_image(const std::filesystem::path& path) {
    check_input(path);
    const std::string name = path.string();
    struct descriptor {
        int fd;
        ~descriptor() { close(fd); }
    } in{open(name.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (in.fd < 0 || fstat(in.fd, &info) != 0) {
        throw input_error(name + ": cannot read it: " + std::strerror(errno));
    }
    // One call reads the file and the next sees its end; a file that grew meanwhile, or one too
    // large for the memory at hand, is read the common way.
    image_buffer bytes(std::size_t(info.st_size) + 1);
    std::size_t filled = 0;
    while (bytes) {
        const ssize_t got = read(in.fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno != EINTR) {
            throw input_error(name + ": cannot read it: " + std::strerror(errno));
        }
        if (got == 0) {
            return decode_image(bytes.bytes().first(filled), name);
        }
        filled += got > 0 ? std::size_t(got) : 0;
        if (filled == bytes.size()) {
            break;
        }
    }
    return decode_image(read_file_bytes(path), name);
}

} // namespace kt739::tools
