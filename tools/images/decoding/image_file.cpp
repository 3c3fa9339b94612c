// PNG straight through libdeflate where it can be, else through libpng's simplified reader, and
// JPEG through libjpeg-turbo, each decoded once into the bitmap that is drawn from; a file is
// read whole in one call and decoded from memory, its rows here or on a thread of their own.
#include "images/decoding/image_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/command_error.h"
#include "files/file_read.h"
#include "images/decoding/image_memory.h"
#include "images/decoding/image_orientation.h"
#include "images/decoding/png_decoder.h"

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

// The blending calls take colours already weighted by their alpha: rows from .. to.
void premultiply(const engine::bitmap_view& view, LONG from, LONG to) {
    for (LONG y = from; y < to; ++y) {
        BYTE* pixel = view.row(y);
        for (LONG x = 0; x < view.width(); ++x, pixel += 4) {
            const unsigned alpha = pixel[3];
            for (int c = 0; c < 3; ++c) {
                pixel[c] = BYTE((pixel[c] * alpha + 127) / 255);
            }
        }
    }
}

// The rows decoded here, or ahead on their own thread when there are enough of them to pay
// for it.
decoded_image decoded(gdi::bitmap pixels, bool alpha, std::unique_ptr<row_decoder> decoder,
                      decoding where) {
    auto rows = std::make_unique<image_rows>(std::move(pixels));
    const SIZEL size = rows->target().size();
    if (where == decoding::ahead &&
        std::uint64_t(size.cx) * std::uint64_t(size.cy) >= ahead_pixels) {
        rows->decode_ahead(std::move(decoder));
    } else {
        rows->decode_here(*decoder);
    }
    return decoded_image(std::move(rows), alpha);
}

// libpng's simplified reader, its state freed on every path out.
class libpng_reading {
  public:
    libpng_reading() {
        std::memset(&image_, 0, sizeof(image_));
        image_.version = PNG_IMAGE_VERSION;
    }
    ~libpng_reading() { png_image_free(&image_); }
    libpng_reading(const libpng_reading&) = delete;
    libpng_reading& operator=(const libpng_reading&) = delete;

    void begin(std::span<const std::uint8_t> bytes, const std::string& name) {
        if (!png_image_begin_read_from_memory(&image_, bytes.data(), bytes.size())) {
            throw input_error(name + ": not a readable PNG image: " + image_.message);
        }
    }
    SIZEL size() const { return {LONG(image_.width), LONG(image_.height)}; }
    bool has_alpha() const { return (image_.format & PNG_FORMAT_FLAG_ALPHA) != 0; }
    void finish(const engine::bitmap_view& view, bool alpha, const std::string& name) {
        image_.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        if (!png_image_finish_read(&image_, nullptr, view.row(0), png_int_32(view.delta()),
                                   nullptr)) {
            throw input_error(name + ": the PNG image is corrupt: " + image_.message);
        }
    }

  private:
    png_image image_;
};

// A PNG's rows: through the direct decoder where it takes the image, else, or where its data
// turns out bad, through libpng.
class png_rows final : public row_decoder {
  public:
    png_rows(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> owner,
             std::string name, bool alpha, std::optional<direct_png> direct,
             std::unique_ptr<libpng_reading> libpng)
        : bytes_(bytes), owner_(std::move(owner)), name_(std::move(name)), alpha_(alpha),
          direct_(std::move(direct)), libpng_(std::move(libpng)) {}

    void decode(image_rows& rows, std::stop_token stop) override {
        const engine::bitmap_view& view = rows.target();
        LONG premultiplied = 0;
        const auto finish = [&](LONG done) {
            if (alpha_) {
                premultiply(view, premultiplied, done);
            }
            premultiplied = done;
        };
        if (direct_) {
            const auto done = [&](LONG rows_done) {
                finish(rows_done);
                rows.publish(rows_done);
            };
            if (direct_->decode(view, done, stop)) {
                finish(view.height());
                return;
            }
            if (stop.stop_requested()) {
                return;
            }
            // The same image as libpng reads it, which says what is wrong in its own words.
            libpng_ = std::make_unique<libpng_reading>();
            libpng_->begin(bytes_, name_);
        }
        libpng_->finish(view, alpha_, name_);
        finish(view.height());
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::shared_ptr<const void> owner_;
    std::string name_;
    bool alpha_;
    std::optional<direct_png> direct_;
    std::unique_ptr<libpng_reading> libpng_;
};

decoded_image decode_png(std::span<const std::uint8_t> bytes, const std::string& name,
                         decoding where, std::shared_ptr<const void> owner) {
    if (std::optional<direct_png> direct = direct_png::read(bytes)) {
        const SIZEL size = direct->size();
        const bool alpha = direct->has_alpha();
        return decoded(make_bitmap(std::uint32_t(size.cx), std::uint32_t(size.cy), alpha, name),
                       alpha,
                       std::make_unique<png_rows>(bytes, std::move(owner), name, alpha,
                                                  std::move(direct), nullptr),
                       where);
    }
    auto libpng = std::make_unique<libpng_reading>();
    libpng->begin(bytes, name);
    const SIZEL size = libpng->size();
    check_size(std::uint32_t(size.cx), std::uint32_t(size.cy), name);
    const bool alpha = libpng->has_alpha();
    return decoded(make_bitmap(std::uint32_t(size.cx), std::uint32_t(size.cy), alpha, name), alpha,
                   std::make_unique<png_rows>(bytes, std::move(owner), name, alpha, std::nullopt,
                                              std::move(libpng)),
                   where);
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

// The decoder's state lives outside the functions that call setjmp, so nothing with a
// destructor is skipped by the jump.
struct jpeg_reader {
    jpeg_decompress_struct info;
    jpeg_failure failure;
    std::vector<JSAMPLE> cmyk_row;
    bool cmyk = false;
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

// Reads the header and sets the output up; false with the message when the data is bad.
bool read_jpeg_header(jpeg_reader& reader, std::span<const std::uint8_t> bytes,
                      const std::string& name) {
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
    reader.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = reader.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_calc_output_dimensions(&info);
    return true;
}

// Rows are published in batches of this many, as the PNG decoder tells them.
constexpr JDIMENSION published_rows = 32;

// Fills the bitmap row by row, publishing the rows when `rows` is given; false with the message
// when the data is bad.
bool read_jpeg_rows(jpeg_reader& reader, const engine::bitmap_view& view, image_rows* rows,
                    const std::stop_token& stop) {
    jpeg_decompress_struct& info = reader.info;
    if (setjmp(reader.failure.jump) != 0) {
        return false;
    }
    jpeg_start_decompress(&info);
    if (reader.cmyk) {
        reader.cmyk_row.resize(std::size_t(info.output_width) * 4);
    }
    while (info.output_scanline < info.output_height) {
        if (info.output_scanline % published_rows == 0 && info.output_scanline != 0) {
            if (stop.stop_requested()) {
                return true;
            }
            if (rows != nullptr) {
                rows->publish(LONG(info.output_scanline));
            }
        }
        BYTE* row = view.row(LONG(info.output_scanline));
        JSAMPROW target = reader.cmyk ? reader.cmyk_row.data() : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (reader.cmyk) {
            cmyk_to_rgb(reader.cmyk_row.data(), row, info.output_width);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// A JPEG's rows once its header is read: straight into the image's bitmap when the picture
// stands upright, else into the stored picture's own, stood upright at the end.
class jpeg_rows final : public row_decoder {
  public:
    jpeg_rows(std::shared_ptr<const void> owner, std::string name)
        : reader_(std::make_unique<jpeg_reader>()), owner_(std::move(owner)),
          name_(std::move(name)) {}
    ~jpeg_rows() override { jpeg_destroy_decompress(&reader_->info); }
    jpeg_rows(const jpeg_rows&) = delete;
    jpeg_rows& operator=(const jpeg_rows&) = delete;

    jpeg_reader& reader() { return *reader_; }
    void keep_stored(gdi::bitmap stored) { stored_.emplace(std::move(stored)); }

    void decode(image_rows& rows, std::stop_token stop) override {
        const engine::bitmap_view view = stored_ ? stored_->view() : rows.target();
        if (!read_jpeg_rows(*reader_, view, stored_ ? nullptr : &rows, stop)) {
            throw input_error(name_ + ": the JPEG image is corrupt: " + reader_->failure.message);
        }
        if (stored_ && !stop.stop_requested()) {
            stand_upright(view, reader_->orientation, rows.target());
        }
    }

  private:
    std::unique_ptr<jpeg_reader> reader_; // zeroed, so that destroying it before it starts is safe
    std::shared_ptr<const void> owner_;
    std::string name_;
    std::optional<gdi::bitmap> stored_;
};

decoded_image decode_jpeg(std::span<const std::uint8_t> bytes, const std::string& name,
                          decoding where, std::shared_ptr<const void> owner) {
    auto decoder = std::make_unique<jpeg_rows>(std::move(owner), name);
    jpeg_reader& reader = decoder->reader();
    if (!read_jpeg_header(reader, bytes, name)) {
        throw input_error(name + ": the JPEG image is corrupt: " + reader.failure.message);
    }
    const SIZEL stored{LONG(reader.info.output_width), LONG(reader.info.output_height)};
    gdi::bitmap pixels =
        make_bitmap(std::uint32_t(stored.cx), std::uint32_t(stored.cy), false, name);
    if (reader.orientation != image_orientation::upright) {
        decoder->keep_stored(std::move(pixels));
        try {
            pixels = gdi::bitmap::rgb(upright_size(stored, reader.orientation), BMF_24BPP);
        } catch (const gdi::gdi_error&) {
            throw input_error(name + ": no memory to stand the image upright");
        }
    }
    return decoded(std::move(pixels), false, std::move(decoder), where);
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

file_kind sniff_path(const std::filesystem::path& path) {
    check_input(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw input_error(path.string() + ": cannot read it: " + std::strerror(errno));
    }
    std::uint8_t head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof(head));
    return sniff_file(std::span<const std::uint8_t>(head, std::size_t(in.gcount())));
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

decoded_image decode_image(std::span<const std::uint8_t> bytes, const std::string& name,
                           decoding where, std::shared_ptr<const void> owner) {
    switch (sniff_file(bytes)) {
    case file_kind::png:
        return decode_png(bytes, name, where, std::move(owner));
    case file_kind::jpeg:
        return decode_jpeg(bytes, name, where, std::move(owner));
    case file_kind::other:
        break;
    }
    throw input_error(name + ": not a PNG or JPEG image");
}

decoded_image read_image(const std::filesystem::path& path, decoding where) {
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
    auto bytes = std::make_shared<image_buffer>(std::size_t(info.st_size) + 1);
    std::size_t filled = 0;
    while (*bytes) {
        const ssize_t got = read(in.fd, bytes->data() + filled, bytes->size() - filled);
        if (got < 0 && errno != EINTR) {
            throw input_error(name + ": cannot read it: " + std::strerror(errno));
        }
        if (got == 0) {
            return decode_image(bytes->bytes().first(filled), name, where, bytes);
        }
        filled += got > 0 ? std::size_t(got) : 0;
        if (filled == bytes->size()) {
            break;
        }
    }
    auto whole = std::make_shared<const std::vector<std::uint8_t>>(read_file_bytes(path));
    return decode_image(*whole, name, where, whole);
}

decoded_image::decoded_image(gdi::bitmap pixels, bool has_alpha)
    : decoded_image(std::make_unique<image_rows>(std::move(pixels)), has_alpha) {
    rows_->publish(size_.cy);
}

decoded_image::decoded_image(std::unique_ptr<image_rows> rows, bool has_alpha)
    : has_alpha(has_alpha), size_(rows->target().size()), rows_(std::move(rows)) {}

} // namespace kt739::tools
