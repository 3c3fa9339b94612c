// The PNG kinds decoded straight through libdeflate give libpng's pixels byte for byte; the rest,
// and every damaged image, are left to libpng.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "base/command_error.h"
#include "images/decoding/image_file.h"
#include "images/decoding/png_decoder.h"
#include "support/image_bytes.h"
#include "tools/tools_test_support.h"

namespace kt739::tools {
namespace {

// Wide and tall enough that libpng writes its stream with the whole 32 KiB window.
constexpr std::uint32_t test_width = 301;
constexpr std::uint32_t test_height = 450;

// One PNG to write and the route expected for it. Width and height come last with defaults, so
// that a case names them only when its shape matters.
struct png_kind {
    const char* name;
    int colour;
    int depth;
    int filters;      // PNG_FILTER_* flags libpng chooses from
    bool transparent; // a tRNS chunk
    double gamma;     // a gAMA chunk's gamma, 0 for none
    bool interlaced;
    std::size_t chunk; // the largest IDAT chunk libpng writes
    bool direct;       // decoded without libpng
    std::uint32_t width = test_width;
    std::uint32_t height = test_height;
};

// libpng's write callback. The io pointer is the vector handed to png_set_write_fn, and appending
// keeps the bytes in file order.
void write_to_vector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Samples for each pixel; gray and palette images both fall to the default of one.
int channels_of(int colour) {
    switch (colour) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Samples of every value the depth holds, in shading and noise that give each filter work.
std::vector<std::uint8_t> sample_rows(const png_kind& kind) {
    const int channels = channels_of(kind.colour);
    const std::size_t bytes_per_sample = kind.depth == 16 ? 2 : 1;
    // Rounded up to whole bytes, as PNG rows are: 301 one-bit samples take (301 + 7) / 8 = 38
    // bytes, the last holding only 5 of them.
    const std::size_t row = (std::size_t{kind.width} * channels * kind.depth + 7) / 8;
    std::vector<std::uint8_t> rows(row * kind.height);
    // A fixed seed, so that each run encodes the same pixels.
    std::uint32_t noise = 12345;
    // The largest value drawn: 3 at depth 2. At depth 16 it stays 255, because v fills one byte
    // and the other is derived from it below.
    const unsigned top = kind.depth >= 8 ? 255 : (1u << kind.depth) - 1;
    for (std::uint32_t y = 0; y < kind.height; ++y) {
        std::uint8_t* out = &rows[y * row];
        for (std::uint32_t x = 0; x < kind.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                noise = noise * 1103515245 + 12345;
                const unsigned shade = (x * 3 + y * 2 + unsigned(c) * 40) % (top + 1);
                // About one sample in four is noise and the others follow the slope. The remainder
                // by top + 1 keeps both in range, so a palette index always has an entry in the
                // palette that encode builds.
                const unsigned v = (noise >> 16) % 4 == 0 ? (noise >> 8) % (top + 1) : shade;
                const std::size_t index = std::size_t{x} * channels + std::size_t(c);
                if (kind.depth >= 8) {
                    for (std::size_t b = 0; b < bytes_per_sample; ++b) {
                        // At depth 16 the second byte is v + 7, wrapped to a byte, so the two
                        // halves of a sample differ and a reader that mixes them up gives other
                        // pixels.
                        out[index * bytes_per_sample + b] = std::uint8_t(v + b * 7);
                    }
                } else {
                    const std::size_t bit = index * std::size_t(kind.depth);
                    // PNG puts the leftmost sample in the highest bits. At depth 2, sample 1
                    // starts at bit 2 and is shifted by 8 - 2 - 2 = 4. The bits can be ORed in
                    // because the rows start as zeros.
                    out[bit / 8] |= std::uint8_t(v << (8 - kind.depth - bit % 8));
                }
            }
        }
    }
    return rows;
}

// Writes the kind as a PNG in memory. All settings and header chunks have to be set before
// png_write_info, which writes the chunks that come ahead of the pixels.
std::vector<std::uint8_t> encode(const png_kind& kind) {
    std::vector<std::uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in a later libpng call jumps back here with a nonzero value. The function returns a
    // vector, so it records the failure with ADD_FAILURE; FAIL works only in functions that return
    // void.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write " << kind.name;
        return {};
    }
    png_set_write_fn(png, &bytes, write_to_vector, nullptr);
    png_set_IHDR(png, info, kind.width, kind.height, kind.depth, kind.colour,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kind.filters);
    // libpng sends out an IDAT chunk each time this buffer fills, so 8192 splits the compressed
    // stream over many chunks, which a decoder has to join before inflating.
    png_set_compression_buffer_size(png, kind.chunk);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (kind.colour == PNG_COLOR_TYPE_PALETTE) {
        // One entry for every index the depth can hold: 2 at depth 1, 256 at depth 8. The casts
        // wrap the larger products to a byte.
        for (int i = 0; i < (1 << kind.depth); ++i) {
            palette.push_back({png_byte(i * 37), png_byte(255 - i), png_byte(i * 11 + 3)});
            alphas.push_back(png_byte(i * 53));
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    // A palette image uses the alpha list: at depth 2 it has 4 / 2 + 1 = 3 alphas for 4 entries.
    // Gray and RGB images use the single colour instead, whose matching pixels become transparent;
    // at depth 1, gray 1 is every white pixel.
    if (kind.transparent) {
        png_color_16 colour{};
        colour.gray = 1;
        colour.red = 3, colour.green = 9, colour.blue = 15;
        // Some palette entries keep their implied full opacity.
        png_set_tRNS(png, info, alphas.data(), int(alphas.size() / 2 + 1), &colour);
    }
    if (kind.gamma != 0) {
        png_set_gAMA(png, info, kind.gamma);
    }
    png_write_info(png, info);
    std::vector<std::uint8_t> rows = sample_rows(kind);
    const std::size_t row = rows.size() / kind.height;
    std::vector<png_bytep> pointers;
    for (std::uint32_t y = 0; y < kind.height; ++y) {
        pointers.push_back(&rows[y * row]);
    }
    // Takes whole rows even for an interlaced image and makes the Adam7 passes itself. The
    // pointers lead into rows, which must stay unchanged until this returns.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// What libpng makes of a file: pixels with an empty message, or a message with no pixels.
struct reference_image {
    std::vector<std::uint8_t> pixels;
    bool alpha = false;
    std::string message;
};

// libpng's simplified reader as the program used it alone: RGB, or RGBA with an alpha channel.
reference_image libpng_decode(std::span<const std::uint8_t> bytes) {
    reference_image out;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // The simplified reader refuses an image whose version is not set, and expects the other
    // fields to be zero.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        out.message = image.message;
        return out;
    }
    // Until here the format describes the file, where a tRNS chunk counts as alpha too. It has to
    // be read before the next line replaces it with the format wanted, from which PNG_IMAGE_SIZE
    // then works out the buffer.
    out.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = out.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, the layout the buffer was sized for.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        out.message = image.message;
        // Drops rows decoded before the error, so that a failed read never looks like a picture.
        out.pixels.clear();
    }
    png_image_free(&image);
    return out;
}

// A chunk limit of 1 MiB. An 8-bit RGBA test image is only 301 * 4 * 450 = 541,800 bytes before
// compression, so its stream stays in one IDAT chunk.
constexpr std::size_t whole = 1 << 20;
constexpr int all_filters = PNG_ALL_FILTERS;

class PngKind : public testing::TestWithParam<png_kind> {};

TEST_P(PngKind, DecodesAsLibpngDoes) {
    const png_kind& kind = GetParam();
    const std::vector<std::uint8_t> bytes = encode(kind);
    const reference_image expected = libpng_decode(bytes);
    // Stops here if libpng cannot read the file itself, including the empty vector encode returns
    // on failure; there would be nothing to compare with.
    ASSERT_EQ(expected.message, "");
    const std::optional<decoded_image> direct = decode_png_directly(bytes);
    // Checked both ways: a kind meant for libpng must be turned down, not merely decoded
    // correctly.
    ASSERT_EQ(direct.has_value(), kind.direct);
    if (direct) {
        EXPECT_EQ(direct->has_alpha, expected.alpha);
        EXPECT_EQ(direct->size().cx, LONG(kind.width));
        EXPECT_EQ(direct->size().cy, LONG(kind.height));
        // Compared inside EXPECT_TRUE, so a mismatch does not print both pixel arrays.
        EXPECT_TRUE(test::pixels_of(*direct) == expected.pixels);
    }
    // Through either route the program's image is libpng's, premultiplied where it has alpha.
    const decoded_image image = decode_image(bytes, kind.name);
    EXPECT_EQ(image.has_alpha, expected.alpha);
    // Premultiplied colours no longer equal libpng's straight ones, so for images with alpha the
    // bytes are compared only on the direct route above.
    if (!expected.alpha) {
        EXPECT_TRUE(test::pixels_of(image) == expected.pixels);
    }
}

// The single-filter kinds force one filter on the rows, so a fault in undoing it shows under that
// filter's name. A gamma of 1 / 2.2 still decodes directly, while 1.0 goes to libpng.
INSTANTIATE_TEST_SUITE_P(
    ImageFile, PngKind,
    testing::Values(
        png_kind{"gray1", PNG_COLOR_TYPE_GRAY, 1, all_filters, false, 0, false, whole, true},
        png_kind{"gray2", PNG_COLOR_TYPE_GRAY, 2, all_filters, false, 0, false, whole, true},
        png_kind{"gray4", PNG_COLOR_TYPE_GRAY, 4, all_filters, false, 0, false, whole, true},
        png_kind{"gray8", PNG_COLOR_TYPE_GRAY, 8, all_filters, false, 0, false, whole, true},
        png_kind{"gray1_trns", PNG_COLOR_TYPE_GRAY, 1, all_filters, true, 0, false, whole, true},
        png_kind{"gray8_trns", PNG_COLOR_TYPE_GRAY, 8, all_filters, true, 0, false, whole, true},
        png_kind{"gray_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, all_filters, false, 0, false, whole,
                 true},
        png_kind{"rgb_none", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_NONE, false, 0, false, whole, true},
        png_kind{"rgb_sub", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_SUB, false, 0, false, whole, true},
        png_kind{"rgb_up", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_UP, false, 0, false, whole, true},
        png_kind{"rgb_avg", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_AVG, false, 0, false, whole, true},
        png_kind{"rgb_paeth", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_PAETH, false, 0, false, whole,
                 true},
        png_kind{"rgb_trns", PNG_COLOR_TYPE_RGB, 8, all_filters, true, 0, false, whole, true},
        png_kind{"rgb_srgb_gamma", PNG_COLOR_TYPE_RGB, 8, all_filters, false, 1 / 2.2, false, whole,
                 true},
        png_kind{"rgb_many_chunks", PNG_COLOR_TYPE_RGB, 8, all_filters, false, 0, false, 8192,
                 true},
        png_kind{"rgba_avg", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_AVG, false, 0, false, whole,
                 true},
        png_kind{"rgba_paeth", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_PAETH, false, 0, false,
                 whole, true},
        png_kind{"palette1", PNG_COLOR_TYPE_PALETTE, 1, all_filters, false, 0, false, whole, true},
        png_kind{"palette2_trns", PNG_COLOR_TYPE_PALETTE, 2, all_filters, true, 0, false, whole,
                 true},
        png_kind{"palette4", PNG_COLOR_TYPE_PALETTE, 4, all_filters, false, 0, false, whole, true},
        png_kind{"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, all_filters, true, 0, false, whole,
                 true},
        png_kind{"rgb_interlaced", PNG_COLOR_TYPE_RGB, 8, all_filters, false, 0, true, whole, true},
        png_kind{"rgba_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, all_filters, false, 0, true, whole,
                 true},
        png_kind{"gray1_trns_interlaced", PNG_COLOR_TYPE_GRAY, 1, all_filters, true, 0, true, whole,
                 true},
        png_kind{"gray_alpha_interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 8, all_filters, false, 0, true,
                 whole, true},
        png_kind{"palette_interlaced", PNG_COLOR_TYPE_PALETTE, 4, all_filters, false, 0, true,
                 whole, true},
        // Three pixels wide: Adam7's second and fourth passes hold nothing.
        png_kind{"narrow_interlaced", PNG_COLOR_TYPE_RGB, 8, all_filters, false, 0, true, whole,
                 true, 3, 3000},
        // Left to libpng: its conversions of 16-bit samples and other gammas.
        png_kind{"gray16", PNG_COLOR_TYPE_GRAY, 16, all_filters, false, 0, false, whole, false},
        png_kind{"rgb16", PNG_COLOR_TYPE_RGB, 16, all_filters, false, 0, false, whole, false},
        png_kind{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, all_filters, false, 0, false, whole,
                 false},
        png_kind{"rgb_linear", PNG_COLOR_TYPE_RGB, 8, all_filters, false, 1.0, false, whole, false},
        png_kind{"rgb16_interlaced", PNG_COLOR_TYPE_RGB, 16, all_filters, false, 0, true, whole,
                 false}),
    [](const testing::TestParamInfo<png_kind>& info) { return std::string(info.param.name); });

// An 8 x 2 palette image of four entries written by hand from its filtered rows.
std::vector<std::uint8_t> palette_png(const std::vector<std::uint8_t>& rows) {
    std::vector<std::uint8_t> png = kt739::test::png_head(8, 2, 8, PNG_COLOR_TYPE_PALETTE);
    // Black, red, green and blue: indexes 0 to 3 are valid and 4 is the first past the end.
    kt739::test::append_png_chunk(png, "PLTE", {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    kt739::test::append_png_chunk(png, "IDAT", kt739::test::zlib_stream(rows, 9));
    kt739::test::append_png_chunk(png, "IEND", {});
    return png;
}

// Two rows of nine bytes, a filter type and then eight indexes, all 1 unless set here. Byte 9 is
// the second row's filter and byte 12 its third pixel. Under filter 2 (Up) the row above is added:
// an index byte of 2 becomes 2 + 1 = 3, the last palette entry, and the others become 1 + 1 = 2.
std::vector<std::uint8_t> rows_with(std::uint8_t filter, std::uint8_t index) {
    std::vector<std::uint8_t> rows(2 * 9, 1);
    rows[0] = 0;
    rows[9] = filter;
    rows[12] = index;
    return rows;
}

// The message decode_image refuses the bytes with. "no error" stands for a successful decode, so
// that a comparison with an expected message fails readably.
std::string refusal(std::span<const std::uint8_t> bytes) {
    try {
        decode_image(bytes, "image");
    } catch (const command_error& error) {
        return error.what();
    }
    return "no error";
}

// A damaged image goes to libpng, whose words say what is wrong; where libpng reads it after
// all (an index past the palette is black to it), the pixels are its own.
TEST(ImageFile, DamagedPngsAreLeftToLibpng) {
    std::vector<std::uint8_t> good = palette_png(rows_with(2, 2));
    // The undamaged image has to take the direct route, or the refusals below would say nothing
    // about the damage.
    ASSERT_TRUE(decode_png_directly(good).has_value());

    std::vector<std::uint8_t> checksum = good;
    // Counting back from the end: 12 bytes of IEND, 4 of the IDAT chunk's CRC, then the 4 of the
    // zlib stream's Adler-32, whose first byte this is. Flipping a bit there leaves the compressed
    // data whole but makes both checksums disagree.
    checksum[checksum.size() - 20] ^= 0x40; // inside the IDAT chunk
    // PNG defines filter types 0 to 4, so 5 is the first invalid one.
    std::vector<std::uint8_t> filter = palette_png(rows_with(5, 2));
    std::vector<std::uint8_t> index = palette_png(rows_with(0, 4));
    std::vector<std::uint8_t> no_end = good;
    // An empty IEND chunk is 12 bytes: length, type and CRC. The pixel data before it stays
    // complete.
    no_end.resize(no_end.size() - 12);
    for (const auto* damaged : {&checksum, &filter, &index, &no_end}) {
        EXPECT_FALSE(decode_png_directly(*damaged).has_value());
        const reference_image expected = libpng_decode(*damaged);
        // libpng decides which outcome is right for each file: its pixels if it reads the image,
        // otherwise its own words after the program's prefix.
        if (expected.message.empty()) {
            const decoded_image image = decode_image(*damaged, "image");
            EXPECT_TRUE(test::pixels_of(image) == expected.pixels);
        } else {
            EXPECT_EQ(refusal(*damaged), "image: the PNG image is corrupt: " + expected.message);
        }
    }
    // These two must fail in libpng as well, which makes sure the loop has compared real error
    // messages and not only pixels.
    EXPECT_NE(libpng_decode(checksum).message, "");
    EXPECT_NE(libpng_decode(filter).message, "");
}

} // namespace
} // namespace kt739::tools
