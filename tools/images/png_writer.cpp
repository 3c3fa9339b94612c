// One-bit PNG output with libpng's writer, to a file or to memory; its errors come back through
// setjmp.
#include "images/png_writer.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <png.h>

#include "base/command_error.h"

namespace kt739::tools {
namespace {

// Turns a dot image into a one-bit PNG in three steps: packed_rows() builds the bits, a png_job
// holds libpng's structures, and write_rows() feeds the rows to libpng. The two public functions
// differ in where the bytes go, a stdio stream or a vector, and must set that up before
// write_rows(). A libpng error there runs png_fail(), which stores the message in the job and
// jumps back, and the public function then frees the structures and throws output_error.
struct png_failure {
    std::jmp_buf jump;
    char message[256];
};

// libpng requires its error handler not to return, hence the jump. The text is copied first, cut
// to 255 characters, so that it can be read after the structures are destroyed.
[[noreturn]] void png_fail(png_structp png, png_const_charp message) {
    auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof(failure->message), "%s", message);
    std::longjmp(failure->jump, 1);
}

void png_warn(png_structp, png_const_charp) {}

// Packs the dots eight to a byte, a dot a zero bit (black in one-bit grayscale).
std::vector<png_byte> packed_rows(const printer::dot_image& image, std::size_t& stride) {
    // Rounds up to whole bytes: 10 dots take (10 + 7) / 8 = 2.
    stride = (image.width + 7) / 8;
    // Starts all white, so only printed dots need work and the unused bits at the end of a row
    // stay ones.
    std::vector<png_byte> rows(stride * image.height, 0xFF);
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            if (image.at(x, y) != 0) {
                // The leftmost dot is the highest bit. For x = 10 this is byte 1 of the row and
                // 0x80 >> 2 = 0x20, so the mask 0xDF clears that one bit.
                rows[y * stride + x / 8] &= png_byte(~(0x80u >> (x % 8)));
            }
        }
    }
    return rows;
}

// Everything that must survive a longjmp lives in the caller's frame.
struct png_job {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_failure failure{};
    FILE* file = nullptr;
};

// The caller has set where the bytes go.
bool write_rows(png_job& job, const printer::dot_image& image, const std::vector<png_byte>& rows,
                std::size_t stride) {
    // Returns 0 when first called and 1 when png_fail() jumps here. The jump is valid only while
    // this call is active, and it runs no destructors, so keep objects that own something out of
    // this function.
    if (setjmp(job.failure.jump) != 0) {
        return false;
    }
    png_set_IHDR(job.png, job.info, png_uint_32(image.width), png_uint_32(image.height), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    for (std::size_t y = 0; y < image.height; ++y) {
        png_write_row(job.png, rows.data() + y * stride);
    }
    png_write_end(job.png, job.info);
    return true;
}

} // namespace

void write_dot_png(output_file& out, const printer::dot_image& image) {
    const std::filesystem::path& path = out.target();
    if (image.width == 0 || image.height == 0) {
        throw output_error(path.string() + ": the page is empty, there is nothing to write");
    }
    std::size_t stride = 0;
    const std::vector<png_byte> rows = packed_rows(image, stride);
    png_job job;
    // If this fails, the descriptor still belongs to `out`. Ownership passes to the stream only
    // after success, so that exactly one of them closes it.
    job.file = fdopen(out.descriptor(), "wb");
    if (job.file == nullptr) {
        throw output_error(path.string() + ": cannot write it: " + std::strerror(errno));
    }
    out.release_descriptor(); // the stream closes it now
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.failure, png_fail, png_warn);
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    if (job.info != nullptr) {
        png_init_io(job.png, job.file);
    }
    const bool ok = job.info != nullptr && write_rows(job, image, rows, stride);
    // write_rows() was skipped in this case, so the message is filled in here.
    if (job.info == nullptr) {
        std::snprintf(job.failure.message, sizeof(job.failure.message), "out of memory");
    }
    png_destroy_write_struct(&job.png, &job.info);
    // Closing flushes what stdio still buffers, so a write error such as a full disk may first
    // show here, after libpng has reported success.
    const bool closed = std::fclose(job.file) == 0;
    if (!ok || !closed) {
        throw output_error(path.string() + ": cannot write it: " +
                           (ok ? std::strerror(errno) : job.failure.message));
    }
}

std::vector<std::uint8_t> encode_dot_png(const printer::dot_image& image) {
    if (image.width == 0 || image.height == 0) {
        throw output_error("the page is empty, there is no picture of it");
    }
    std::size_t stride = 0;
    const std::vector<png_byte> rows = packed_rows(image, stride);
    std::vector<std::uint8_t> bytes;
    png_job job;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.failure, png_fail, png_warn);
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    if (job.info != nullptr) {
        // libpng hands `&bytes` back through png_get_io_ptr(). The empty flush function replaces
        // libpng's default, which would treat that pointer as a FILE.
        png_set_write_fn(
            job.png, &bytes,
            [](png_structp png, png_bytep data, png_size_t length) {
                auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
                // No exception may cross libpng's frames.
                try {
                    out->insert(out->end(), data, data + length);
                } catch (const std::bad_alloc&) {
                    png_error(png, "out of memory");
                }
            },
            [](png_structp) {});
    }
    // Remembered now because png_destroy_write_struct() sets job.info to null, and the message
    // below depends on it.
    const bool made = job.info != nullptr;
    const bool ok = made && write_rows(job, image, rows, stride);
    png_destroy_write_struct(&job.png, &job.info);
    if (!ok) {
        throw output_error(std::string("cannot make the picture: ") +
                           (made ? job.failure.message : "out of memory"));
    }
    return bytes;
}

} // namespace kt739::tools
