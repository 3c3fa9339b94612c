// The frame rasterizer and the page view, a block at a time.
#include <algorithm>
#include <string>

#include "printer/raster.h"

namespace kt739::printer {
namespace {

// Where a block's pixels go and what the target is called in an error.
struct target {
    std::size_t width;
    std::size_t height;
    const char* name; // "frame" or "page"
};

// The limits are half-open: on a 648 x 1027 page the last pixel inside is (647, 1026), and (647,
// 1027) is outside. The signs are tested before the casts, so the unsigned comparisons see the
// true coordinates.
bool inside(const target& t, point p) {
    return p.x >= 0 && p.y >= 0 && static_cast<std::uint64_t>(p.x) < t.width &&
           static_cast<std::uint64_t>(p.y) < t.height;
}

// The error carries the offset of the block's ESC R, as the decoded rows no longer have offsets of
// their own; the column and row in the text tell which pixel it was.
[[noreturn]] void outside(const raster_block& block, const target& t, const char* what,
                          std::size_t column, std::size_t row, point p) {
    throw stream_error(block.offset, "block outside the " + std::string(t.name) + ": its " + what +
                                         " (column " + std::to_string(column) + ", row " +
                                         std::to_string(row) + ") lands on " + t.name + " (" +
                                         std::to_string(p.x) + ", " + std::to_string(p.y) +
                                         "), outside " + std::to_string(t.width) + " x " +
                                         std::to_string(t.height));
}

// Sets every printed dot of the block at map(column, row), checked against the target.
template <typename Map>
void place_dots(const raster_block& block, const target& t, padding_rows padding, dot_image& image,
                Map map) {
    // Checked even when the pixel is blank, so a block without one printed dot is still refused if
    // it starts outside.
    const point origin = map(0, 0);
    if (!inside(t, origin)) {
        outside(block, t, "top-left pixel", 0, 0, origin);
    }
    // Cannot wrap below zero, because place() has refused a block without row groups; one group
    // gives 8 rows and a last row of 7.
    const std::size_t last_row = block.row_count() - 1;
    // Only column 0 of the last row is tested, so blank columns past the side edge pass even with
    // must_fit.
    const point last = map(0, static_cast<std::int64_t>(last_row));
    if (padding == padding_rows::must_fit && !inside(t, last)) {
        outside(block, t, "last row", 0, last_row, last);
    }
    for (std::size_t row = 0; row < block.row_count(); ++row) {
        const std::uint8_t* bytes = block.rows.data() + row * block.bytes_per_row;
        for (std::size_t byte = 0; byte < block.bytes_per_row; ++byte) {
            // A zero byte ends this loop before its first bit. In other bytes the top bit is the
            // leftmost pixel: 0x41 as byte 2 of a row prints columns 17 and 23.
            for (unsigned bit = 0; bit < 8 && bytes[byte] != 0; ++bit) {
                if ((bytes[byte] & (0x80u >> bit)) == 0) {
                    continue;
                }
                const std::size_t column = byte * 8 + bit;
                const point p =
                    map(static_cast<std::int64_t>(column), static_cast<std::int64_t>(row));
                // Must come before the write: an x past the width would otherwise index a dot of a
                // following row.
                if (!inside(t, p)) {
                    outside(block, t, "dot", column, row, p);
                }
                const std::size_t x = static_cast<std::size_t>(p.x);
                // Dots are only ever set, so where blocks overlap their dots unite and the order
                // of the blocks does not matter.
                image.dots[static_cast<std::size_t>(p.y) * t.width + x] = 1;
            }
        }
    }
}

} // namespace

block_placer::block_placer(const frame_geometry& geometry, padding_rows padding, bool frame)
    : geometry_(geometry), padding_(padding), frame_(frame) {
    image_.width = static_cast<std::size_t>(frame ? geometry.frame : geometry.paper_width);
    image_.height = static_cast<std::size_t>(frame ? geometry.frame : geometry.paper_height);
    image_.dots.assign(image_.width * image_.height, 0);
}

block_placer block_placer::frame(const frame_geometry& geometry, padding_rows padding) {
    return block_placer(geometry, padding, true);
}

block_placer block_placer::page(const frame_geometry& geometry, padding_rows padding) {
    return block_placer(geometry, padding, false);
}

void block_placer::place(const raster_block& block) {
    // place_dots walks the rows by pointer and relies on this size: 2 groups of 81 bytes a row
    // need 81 * 16 = 1296 bytes.
    if (block.row_groups == 0 || block.rows.size() != block.bytes_per_row * block.row_count()) {
        throw stream_error(block.offset, "block rows do not match its size");
    }
    const target t{image_.width, image_.height, frame_ ? "frame" : "page"};
    if (frame_) {
        place_dots(block, t, padding_, image_, [&block](std::int64_t column, std::int64_t row) {
            return frame_pixel(block, column, row);
        });
        return;
    }
    // The rotation is spent on finding the origin; from there columns run right and rows run down,
    // whatever the code.
    const point origin = page_origin(block, geometry_);
    place_dots(block, t, padding_, image_, [origin](std::int64_t column, std::int64_t row) {
        return point{origin.x + column, origin.y + row};
    });
}

dot_image rasterize_frame(const page& page, const frame_geometry& geometry, padding_rows padding) {
    block_placer placer = block_placer::frame(geometry, padding);
    for (const raster_block& block : page.blocks) {
        placer.place(block);
    }
    return placer.take_image();
}

dot_image render_page(const page& page, const frame_geometry& geometry, padding_rows padding) {
    block_placer placer = block_placer::page(geometry, padding);
    for (const raster_block& block : page.blocks) {
        placer.place(block);
    }
    return placer.take_image();
}

dot_image shifted(const dot_image& image, point by) {
    dot_image moved{image.width, image.height, std::vector<std::uint8_t>(image.dots.size(), 0)};
    const auto width = static_cast<std::int64_t>(image.width);
    const auto height = static_cast<std::int64_t>(image.height);
    // Also ends the work for an empty image, and keeps the count below positive and the negations
    // within range.
    if (by.x <= -width || by.x >= width || by.y <= -height || by.y >= height) {
        return moved;
    }
    // The rows and columns that stay inside, copied a row at a time.
    const std::int64_t from_x = std::max<std::int64_t>(0, -by.x);
    // With width 10, a move of 3 copies columns 0..6 to 3..9, and a move of -3 copies columns 3..9
    // to 0..6.
    const std::int64_t count = width - (by.x < 0 ? -by.x : by.x);
    for (std::int64_t y = std::max<std::int64_t>(0, -by.y); y < std::min(height, height - by.y);
         ++y) {
        const auto source = image.dots.begin() + y * width + from_x;
        std::copy(source, source + count, moved.dots.begin() + (y + by.y) * width + from_x + by.x);
    }
    return moved;
}

std::vector<std::uint8_t> to_gray(const dot_image& image) {
    std::vector<std::uint8_t> gray(image.dots.size());
    for (std::size_t i = 0; i < gray.size(); ++i) {
        gray[i] = image.dots[i] != 0 ? 0 : 255;
    }
    return gray;
}

} // namespace kt739::printer
