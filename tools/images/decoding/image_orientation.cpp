// Reading the Exif orientation tag and standing pictures upright by it.
#include "images/decoding/image_orientation.h"

#include <cstring>

namespace kt739::tools {
namespace {

// TIFF numbers in the byte order the header names.
struct tiff_reader {
    std::span<const std::uint8_t> data;
    bool big_endian = false;

    // Subtracting from the size, rather than adding at and count, keeps an offset taken from the
    // file from wrapping round.
    bool has(std::size_t at, std::size_t count) const {
        return at <= data.size() && count <= data.size() - at;
    }
    // Neither u16 nor u32 checks its range, so the caller must first know that the bytes are
    // there. The bytes 01 12 give 0x0112 when big-endian and 0x1201 otherwise.
    std::uint32_t u16(std::size_t at) const {
        return big_endian ? std::uint32_t(data[at] << 8 | data[at + 1])
                          : std::uint32_t(data[at + 1] << 8 | data[at]);
    }
    std::uint32_t u32(std::size_t at) const {
        return big_endian ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at);
    }
};

constexpr std::uint32_t orientation_tag = 0x0112;
constexpr std::uint32_t short_type = 3;
constexpr std::size_t ifd_entry_bytes = 12;

} // namespace

std::optional<image_orientation> exif_orientation(std::span<const std::uint8_t> app1) {
    static constexpr std::uint8_t exif_name[] = {'E', 'x', 'i', 'f', 0, 0};
    // The 8 bytes beyond the name are the TIFF header, so the fixed reads at offsets 0 to 7 below
    // need no check of their own.
    if (app1.size() < sizeof(exif_name) + 8 ||
        std::memcmp(app1.data(), exif_name, sizeof(exif_name)) != 0) {
        return std::nullopt;
    }
    // Offsets in the block count from the TIFF header, so the name is cut off first.
    tiff_reader tiff{app1.subspan(sizeof(exif_name))};
    if (tiff.data[0] == 'M' && tiff.data[1] == 'M') {
        tiff.big_endian = true;
    } else if (tiff.data[0] != 'I' || tiff.data[1] != 'I') {
        return std::nullopt;
    }
    if (tiff.u16(2) != 42) {
        return std::nullopt;
    }
    // The first directory describes the main picture.
    const std::size_t directory = tiff.u32(4);
    if (!tiff.has(directory, 2)) {
        return std::nullopt;
    }
    const std::size_t entries = tiff.u16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        // Entries follow the directory's two-byte count: with the directory at 8, entry 1 starts
        // at 8 + 2 + 12 = 22.
        const std::size_t entry = directory + 2 + i * ifd_entry_bytes;
        // The count is only the file's claim, so each entry is checked before it is read; an
        // orientation found ahead of a cut-off end still counts.
        if (!tiff.has(entry, ifd_entry_bytes)) {
            return std::nullopt;
        }
        if (tiff.u16(entry) != orientation_tag) {
            continue;
        }
        // A SHORT, one of them, held in the entry's value field.
        const std::uint32_t value = tiff.u16(entry + 8);
        // The first orientation entry decides: a malformed one ends the search, and the range
        // check keeps the cast below to named values.
        if (tiff.u16(entry + 2) != short_type || tiff.u32(entry + 4) != 1 || value < 1 ||
            value > 8) {
            return std::nullopt;
        }
        return static_cast<image_orientation>(value);
    }
    return std::nullopt;
}

void stand_upright(const engine::bitmap_view& stored, image_orientation o,
                   const engine::bitmap_view& upright) {
    const std::size_t bytes = stored.format() == engine::pixel_format::bpp32 ? 4 : 3;
    // Walking the upright picture writes each of its pixels once. For a stored 3 x 2 picture and
    // turned_90, upright (0, 0) comes from stored (0, 1), the bottom left. The two views must not
    // share pixels, or some would be overwritten before they are read.
    for (LONG y = 0; y < upright.height(); ++y) {
        BYTE* out = upright.row(y);
        for (LONG x = 0; x < upright.width(); ++x, out += bytes) {
            const POINTL at = stored_point(o, x, y, stored.width(), stored.height());
            std::memcpy(out, stored.row(at.y) + std::size_t(at.x) * bytes, bytes);
        }
    }
}

SIZEL upright_size(SIZEL stored, image_orientation o) {
    return swaps_axes(o) ? SIZEL{stored.cy, stored.cx} : stored;
}

} // namespace kt739::tools
