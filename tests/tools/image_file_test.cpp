// PNG and JPEG decoding into drawable bitmaps, and the refusals of bad images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <zlib.h>

#include "base/command_error.h"
#include "files/file_read.h"
#include "images/decoding/image_file.h"
#include "tools_test_support.h"

namespace kt739::tools {
namespace {

using test::encode_jpeg;
using test::gray_ramp;
using test::scratch_folder;

// Runs the callable and hands back the message of the command_error it throws, checking the exit
// status on the way. An exception of another type is not caught here and fails the test.
template <class Decode> std::string refusal_of(Decode decode) {
    try {
        decode();
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        return error.what();
    }
    // Returned when nothing was thrown, so a comparison with an expected message fails with
    // readable text.
    return "no error";
}

// Returns void because ASSERT_NE leaves the function with a plain return, which a function with a
// result could not compile.
void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // Closing flushes the buffered bytes, so it has to happen before the caller reads the path
    // again.
    std::fclose(file);
}

// The refusal of the bytes decoded from memory, checked to be the same when a file holds them.
std::string refusal(std::span<const std::uint8_t> bytes) {
    const std::string from_memory = refusal_of([&] { decode_image(bytes, "image"); });
    const scratch_folder folder;
    const std::filesystem::path path = folder / "image";
    write_bytes(path, bytes);
    // Messages start with the name given to the decoder. substr(5) drops the five letters of
    // "image", so "image: not a PNG or JPEG image" becomes the path followed by ": not a PNG or
    // JPEG image". A name of another length needs another offset.
    EXPECT_EQ(refusal_of([&] { read_image(path); }), path.string() + from_memory.substr(5));
    return from_memory;
}

TEST(ImageFile, PngPixelsArriveRedFirst) {
    const scratch_folder folder;
    test::write_png(folder / "rgb.png", 2, 1, false, {255, 0, 0, 0, 0, 255});
    const decoded_image image = read_image(folder / "rgb.png");
    EXPECT_FALSE(image.has_alpha);
    EXPECT_EQ(image.size().cx, 2);
    EXPECT_EQ(image.size().cy, 1);
    const engine::bitmap_view view = image.pixels().view();
    EXPECT_EQ(view.format(), engine::pixel_format::bpp24);
    // Red sits in the lowest byte and blue in the third, so pure red reads 0x0000FF and pure blue
    // 0xFF0000.
    EXPECT_EQ(view.pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(view.pixel(1, 0), 0xFF0000u);
}

TEST(ImageFile, PngAlphaIsPremultiplied) {
    const scratch_folder folder;
    test::write_png(folder / "rgba.png", 2, 1, true, {255, 255, 255, 128, 200, 100, 50, 0});
    const decoded_image image = read_image(folder / "rgba.png");
    EXPECT_TRUE(image.has_alpha);
    const engine::bitmap_view view = image.pixels().view();
    EXPECT_EQ(view.format(), engine::pixel_format::bpp32);
    // White at alpha 128 gives 255 * 128 / 255 = 128, which is 0x80 in each colour byte and in
    // alpha. The second pixel has alpha 0, so its 200, 100, 50 all become 0.
    EXPECT_EQ(view.pixel(0, 0), 0x80808080u);
    EXPECT_EQ(view.pixel(1, 0), 0x00000000u);
}

TEST(ImageFile, JpegDecodesCloseToItsPixels) {
    const std::vector<std::uint8_t> rgb = gray_ramp(32, 16);
    const std::vector<std::uint8_t> jpeg = encode_jpeg(32, 16, rgb);
    const decoded_image image = decode_image(jpeg, "ramp.jpg");
    const scratch_folder folder;
    write_bytes(folder / "ramp.jpg", jpeg);
    const decoded_image from_file = read_image(folder / "ramp.jpg");
    EXPECT_EQ(image.size().cx, 32);
    EXPECT_EQ(image.size().cy, 16);
    const engine::bitmap_view view = image.pixels().view();
    int worst = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const ULONG pixel = view.pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                // Channel c is byte c of the pixel, lowest first, which matches the order in rgb.
                // For x = 1, y = 2, c = 0 the source index is (2 * 32 + 1) * 3 = 195.
                const int got = int(pixel >> (8 * c) & 0xFF);
                worst = std::max(worst, std::abs(got - rgb[std::size_t((y * 32 + x) * 3 + c)]));
            }
        }
    }
    // JPEG is lossy, so the channels may differ a little from the source, but by less than 24
    // levels.
    EXPECT_LT(worst, 24);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Both images come from the same bytes, so here the match must be exact. ASSERT stops
            // at the first difference instead of reporting up to 512.
            ASSERT_EQ(from_file.pixels().view().pixel(x, y), view.pixel(x, y));
        }
    }
}

TEST(ImageFile, TruncatedPngIsCorrupt) {
    const scratch_folder folder;
    test::write_png(folder / "ramp.png", 64, 64, false, gray_ramp(64, 64));
    std::vector<std::uint8_t> bytes = read_file_bytes(folder / "ramp.png");
    bytes.resize(bytes.size() / 2);
    // rfind with position 0 can match only at the start, so a result of 0 means the message has
    // this prefix. The text after it is left open.
    EXPECT_EQ(refusal(bytes).rfind("image: the PNG image is corrupt: ", 0), 0u) << refusal(bytes);
}

TEST(ImageFile, TruncatedJpegIsCorrupt) {
    std::vector<std::uint8_t> bytes = encode_jpeg(64, 64, gray_ramp(64, 64));
    bytes.resize(bytes.size() / 2);
    EXPECT_EQ(refusal(bytes).rfind("image: the JPEG image is corrupt: ", 0), 0u) << refusal(bytes);
}

TEST(ImageFile, DamagedPngHeaderIsNotReadable) {
    const scratch_folder folder;
    test::write_png(folder / "ramp.png", 8, 8, false, gray_ramp(8, 8));
    std::vector<std::uint8_t> bytes = read_file_bytes(folder / "ramp.png");
    // Byte 20 follows the 8-byte signature, the chunk length and type, and the 4-byte width, so it
    // is the top byte of the height.
    bytes[20] ^= 0xFF; // inside the header chunk: its checksum no longer matches
    EXPECT_EQ(refusal(bytes).rfind("image: not a readable PNG image: ", 0), 0u) << refusal(bytes);
}

// A PNG that announces its size and stops: enough for the size check.
std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends the value with its highest byte first, as PNG stores integers: 8001 becomes 00 00 1F
    // 41. The shift must be signed, since the loop ends when it reaches -8.
    const auto be32 = [&bytes](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(std::uint8_t(v >> shift));
        }
    };
    const std::size_t chunk = bytes.size();
    be32(13);
    for (char c : std::string("IHDR")) {
        bytes.push_back(std::uint8_t(c));
    }
    be32(width);
    be32(height);
    bytes.insert(bytes.end(), {8, 2, 0, 0, 0});
    // A chunk's checksum covers its type and data but not its length field, hence the 4 bytes
    // skipped: 4 + 13 = 17 bytes are summed.
    const std::uint32_t crc = std::uint32_t(
        crc32(0, bytes.data() + chunk + 4, static_cast<unsigned>(bytes.size() - chunk - 4)));
    be32(crc);
    // An empty IDAT ends the header.
    be32(0);
    for (char c : std::string("IDAT")) {
        bytes.push_back(std::uint8_t(c));
    }
    be32(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4)));
    return bytes;
}

TEST(ImageFile, MoreThanSixtyFourMillionPixelsAreRefused) {
    // 8001 * 8000 is 64,008,000, just 8,000 above the limit. The data holds no pixels, so this
    // message has to come from the announced size alone.
    EXPECT_EQ(refusal(png_header_only(8001, 8000)),
              "image: the image is too large: 8001 x 8000 pixels, above the limit of 64 million");
}

TEST(ImageFile, OtherBytesAreNotAnImage) {
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_EQ(refusal(gif), "image: not a PNG or JPEG image");
    EXPECT_EQ(sniff_file(gif), file_kind::other);
    EXPECT_EQ(sniff_file(png_header_only(1, 1)), file_kind::png);
    EXPECT_EQ(sniff_file(encode_jpeg(2, 2, gray_ramp(2, 2))), file_kind::jpeg);
}

TEST(ImageFile, MissingFileNamesIt) {
    try {
        read_image("/no/such/photo.png");
        // Without this, a read that returned normally would let the test pass.
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        EXPECT_STREQ(error.what(), "/no/such/photo.png: cannot read it: No such file or directory");
    }
}

} // namespace
} // namespace kt739::tools
