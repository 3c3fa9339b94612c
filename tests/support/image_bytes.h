// Image files written byte by byte for the tests and benchmarks that read them: PNG chunks and
// headers (for files a PNG library would not write) and JPEGs of RGB pixels. Needs zlib and
// libjpeg.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace kt739::test {

inline void append_be32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(std::uint8_t(v >> shift));
    }
}

// A chunk of the type ("IDAT") with its length and check.
inline void append_png_chunk(std::vector<std::uint8_t>& bytes, const char* type,
                             const std::vector<std::uint8_t>& data) {
    append_be32(bytes, std::uint32_t(data.size()));
    const std::size_t start = bytes.size();
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    append_be32(bytes, std::uint32_t(crc32(0, bytes.data() + start, uInt(bytes.size() - start))));
}

// The signature and the IHDR chunk of a PNG of the size, bit depth and colour type, not
// interlaced.
inline std::vector<std::uint8_t> png_head(std::uint32_t width, std::uint32_t height,
                                          std::uint8_t depth, std::uint8_t colour_type) {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    append_be32(header, width);
    append_be32(header, height);
    header.insert(header.end(), {depth, colour_type, 0, 0, 0});
    append_png_chunk(bytes, "IHDR", header);
    return bytes;
}

// One zlib stream of the bytes at the level (zlib's default is 6).
inline std::vector<std::uint8_t> zlib_stream(const std::vector<std::uint8_t>& bytes, int level) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, bytes.data(), uLong(bytes.size()), level);
    packed.resize(size);
    return packed;
}

// A baseline (or progressive) JPEG of the RGB pixels at the quality.
inline std::vector<std::uint8_t> encode_jpeg(int width, int height,
                                             const std::vector<std::uint8_t>& rgb, int quality = 95,
                                             bool progressive = false) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[std::size_t(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// An Exif block naming the orientation, little- or big-endian.
inline std::vector<std::uint8_t> exif_block(int orientation, bool big_endian) {
    std::vector<std::uint8_t> b;
    b.reserve(64);
    for (const char c : {'E', 'x', 'i', 'f', '\0', '\0'}) {
        b.push_back(std::uint8_t(c));
    }
    const auto u16 = [&](unsigned v) {
        b.push_back(std::uint8_t(big_endian ? v >> 8 : v));
        b.push_back(std::uint8_t(big_endian ? v : v >> 8));
    };
    const auto u32 = [&](unsigned v) {
        big_endian ? (u16(v >> 16), u16(v)) : (u16(v), u16(v >> 16));
    };
    b.push_back(big_endian ? 'M' : 'I');
    b.push_back(big_endian ? 'M' : 'I');
    u16(42);
    u32(8);
    u16(2); // entries: a resolution unit before the orientation
    u16(0x0128), u16(3), u32(1), u16(2), u16(0);
    u16(0x0112), u16(3), u32(1), u16(unsigned(orientation)), u16(0);
    u32(0);
    return b;
}

// The JPEG with an Exif segment naming the orientation right after its start of image.
inline std::vector<std::uint8_t> with_exif(const std::vector<std::uint8_t>& jpeg, int orientation) {
    const std::vector<std::uint8_t> exif = exif_block(orientation, orientation % 2 == 0);
    const std::size_t length = exif.size() + 2;
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.reserve(jpeg.size() + exif.size() + 4);
    for (const std::uint8_t byte : {std::uint8_t(0xFF), std::uint8_t(0xE1),
                                    std::uint8_t(length >> 8), std::uint8_t(length)}) {
        out.push_back(byte);
    }
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace kt739::test
