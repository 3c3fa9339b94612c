// The printer's frame and the placement of block pixels in it and on the page.
#include <algorithm>
#include <stdexcept>

#include "printer/geometry.h"

namespace kt739::printer {
namespace {

// Converts between three sets of coordinates: a block's columns and rows, dots in the square
// frame, and dots on the page. make_geometry centres the paper in the frame, and page_origin uses
// those offsets to turn a block's position into one on the page. The rotation code selects the
// same quarter turns throughout, so a change to one switch must be matched in the others.
constexpr std::uint64_t card_short_side = 540; // 54 mm, in tenths of a millimetre

// Being noreturn, it lets the switches below end in default without returning a point.
[[noreturn]] void bad_rotation(const raster_block& block) {
    throw stream_error(block.offset,
                       "bad rotation code " + std::to_string(block.rotation) + ", expected 0..3");
}

} // namespace

frame_geometry make_geometry(unsigned resolution, std::int64_t paper_width,
                             std::int64_t paper_height) {
    if (paper_width < 0 || paper_height < 0) {
        throw std::invalid_argument("paper size in dots must not be negative");
    }
    frame_geometry g;
    // Widened to 64 bits before multiplying so a large resolution cannot wrap; the division rounds
    // down, 305 * 856 / 254 giving 1027.
    g.frame = static_cast<std::int64_t>(std::uint64_t{resolution} * card_long_side / inch);
    g.paper_width = paper_width;
    g.paper_height = paper_height;
    // Both are measured against the long side, so the paper is centred on its short axis.
    g.offset_x = std::max<std::int64_t>(0, (g.frame - paper_width) / 2);
    // Paper larger than the frame gets offset 0, not a negative one.
    g.offset_y = std::max<std::int64_t>(0, (g.frame - paper_height) / 2);
    return g;
}

// At 305 dpi a portrait card is 648 by 1027 dots, so offset_x is (1027 - 648) / 2 = 189 and
// offset_y is 0.
frame_geometry card_geometry(orientation card, unsigned resolution) {
    const auto long_side =
        static_cast<std::int64_t>(std::uint64_t{resolution} * card_long_side / inch);
    const auto short_side =
        static_cast<std::int64_t>(std::uint64_t{resolution} * card_short_side / inch);
    return card == orientation::portrait ? make_geometry(resolution, short_side, long_side)
                                         : make_geometry(resolution, long_side, short_side);
}

point frame_pixel(const raster_block& block, std::int64_t column, std::int64_t row) {
    const std::int64_t first = block.first;
    const std::int64_t second = block.second;
    switch (block.rotation) {
    case 0:
        return {first + column, second + row};
    case 1:
        // Columns run upwards here and second is the edge just past the block, hence the - 1: with
        // second 100, column 0 lands on 99.
        return {first + row, second - 1 - column};
    case 2:
        return {first - 1 - column, second - 1 - row};
    case 3:
        return {first - 1 - row, second + column};
    default:
        bad_rotation(block);
    }
}

// Only first carries a centring offset; second is used as it stands. On that portrait card,
// rotation 0 at (189, 0) and rotation 2 at (837, 1027) both give (0, 0).
point page_origin(const raster_block& block, const frame_geometry& g) {
    const std::int64_t first = block.first;
    const std::int64_t second = block.second;
    switch (block.rotation) {
    case 0:
        return {first - g.offset_x, second};
    case 1:
        return {g.paper_width - second, first - g.offset_y};
    case 2:
        return {g.paper_width + g.offset_x - first, g.paper_height - second};
    case 3:
        return {second, g.paper_height + g.offset_y - first};
    default:
        bad_rotation(block);
    }
}

point offset_on_page(int rotation, std::int64_t first, std::int64_t second) {
    // The inverse of the turn frame_pixel gives a block's columns and rows.
    switch (rotation) {
    case 0:
        return {first, second};
    case 1:
        // Five columns move a block's pixel by (0, -5) in the frame, which this turns back into
        // (5, 0). Distances need no - 1.
        return {-second, first};
    case 2:
        return {-first, -second};
    case 3:
        return {second, -first};
    default:
        throw std::invalid_argument("bad rotation code " + std::to_string(rotation) +
                                    ", expected 0..3");
    }
}

} // namespace kt739::printer
