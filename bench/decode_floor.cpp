// The floor a print of an image is measured against: a program that only reads the file in one
// call and decodes it into memory, with nothing around it. PNG (eight-bit RGB or RGBA, not
// interlaced) through libdeflate, the fastest inflate on this system, and its own unfiltering;
// JPEG through libjpeg-turbo into RGB rows. Prints a checksum of the pixels, so that no step can
// be left out unseen; status 1 for an image it does not decode.
//   decode_floor FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <libdeflate.h>

namespace {

// PNG stores its numbers most significant byte first, so they are put together by shifts, whatever
// the host's byte order. Bytes 00 00 02 88 give 648.
std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The result is empty when the file cannot be opened or examined; main then finds neither
// signature in it and ends with status 1.
std::vector<std::uint8_t> read_whole(const char* path) {
    const int fd = open(path, O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes(std::size_t(info.st_size));
    std::size_t filled = 0;
    // One read may return less than was asked for, so the loop goes on from filled. End of file or
    // an error ends it, and the resize below drops the part never filled.
    while (filled < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got <= 0) {
            break;
        }
        filled += std::size_t(got);
    }
    close(fd);
    bytes.resize(filled);
    return bytes;
}

// Picks whichever of left (a), up (b) and upper left (c) lies nearest to a + b - c, with ties
// going to a, then b. For 10, 20 and 12 the distances are 8, 2 and 6, so the result is 20.
std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Gathers the compressed data chunk by chunk, inflates it in one call, then undoes the row filters
// from the top down, since a row may be predicted from the finished row above it.
bool decode_png(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& pixels) {
    std::size_t at = 8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t channels = 0;
    std::vector<std::uint8_t> stream;
    // A chunk is a length, a type, its data and a checksum: 12 bytes besides the data. The first
    // chunk follows the 8-byte signature.
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = big_endian(&bytes[at]);
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = type + 4;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            width = big_endian(data);
            height = big_endian(data + 4);
            // Colour type 6 is RGBA and 2 is RGB; the others leave channels at 0, which is refused
            // after the loop.
            channels = data[9] == 6 ? 4 : data[9] == 2 ? 3 : 0;
            if (data[8] != 8 || data[12] != 0) {
                return false;
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The IDAT chunks are pieces of a single zlib stream that may be cut anywhere, so they
            // are joined before inflating.
            stream.insert(stream.end(), data, data + length);
        }
        at += 12 + std::size_t{length};
    }
    if (channels == 0) {
        return false;
    }
    const std::size_t row = width * channels;
    std::vector<std::uint8_t> filtered(height * (row + 1));
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    // With no pointer for the actual size, libdeflate succeeds only if the output is filled
    // exactly: one filter byte and row pixel bytes for each line.
    const bool inflated =
        libdeflate_zlib_decompress(inflater, stream.data(), stream.size(), filtered.data(),
                                   filtered.size(), nullptr) == LIBDEFLATE_SUCCESS;
    libdeflate_free_decompressor(inflater);
    if (!inflated) {
        return false;
    }
    pixels.resize(height * row);
    const std::vector<std::uint8_t> zero(row);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = &filtered[y * (row + 1)];
        const std::uint8_t* up = y == 0 ? zero.data() : &pixels[(y - 1) * row];
        std::uint8_t* out = &pixels[y * row];
        const std::uint8_t* x = in + 1;
        const std::size_t n = channels;
        switch (in[0]) {
        case 0:
            std::memcpy(out, x, row);
            break;
        case 1:
            std::memcpy(out, x, n);
            for (std::size_t i = n; i < row; ++i) {
                out[i] = std::uint8_t(x[i] + out[i - n]);
            }
            break;
        case 2:
            for (std::size_t i = 0; i < row; ++i) {
                out[i] = std::uint8_t(x[i] + up[i]);
            }
            break;
        case 3:
            for (std::size_t i = 0; i < row; ++i) {
                // The sum is an int, so it keeps its ninth bit before halving: 200 and 100 average
                // to 150.
                out[i] = std::uint8_t(x[i] + (((i >= n ? out[i - n] : 0) + up[i]) >> 1));
            }
            break;
        case 4:
            for (std::size_t i = 0; i < row; ++i) {
                out[i] =
                    std::uint8_t(x[i] + (i >= n ? paeth(out[i - n], up[i], up[i - n]) : up[i]));
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

// The standard error manager ends the process with a failure status on a fatal error, so a return
// from here means success.
bool decode_jpeg(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& pixels) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // This must stand between reading the header, which sets the default output format, and
    // starting the decompression, which fixes it and the output size used below.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t row = std::size_t(info.output_width) * 3;
    pixels.resize(row * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW target = &pixels[info.output_scanline * row];
        jpeg_read_scanlines(&info, &target, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: decode_floor FILE\n");
        return 1;
    }
    const std::vector<std::uint8_t> bytes = read_whole(argv[1]);
    std::vector<std::uint8_t> pixels;
    const bool png = bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0;
    const bool jpeg = bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    if (!(png ? decode_png(bytes, pixels) : jpeg && decode_jpeg(bytes, pixels))) {
        std::fprintf(stderr, "decode_floor: %s: not an image it decodes\n", argv[1]);
        return 1;
    }
    std::uint32_t sum = 0;
    // One byte in 4096 is enough to make the result depend on the pixels while adding little time
    // of its own.
    for (std::size_t i = 0; i < pixels.size(); i += 4096) {
        sum += pixels[i];
    }
    std::printf("%zu bytes of pixels, checksum %u\n", pixels.size(), unsigned{sum});
    return 0;
}
