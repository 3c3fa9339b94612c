// Where the printer puts a raster block: its square frame, the card inside it, and the turn
// of each rotation code between a block's pixels and the frame or the page.
#pragma once

#include <cstdint>

#include "printer/frame.h"
#include "printer/stream.h"

namespace kt739::printer {

enum class orientation { portrait, landscape };

// The frame is F x F dots, F the card's long side; the paper (the card as designed, PW x PH)
// sits centred on its short axis at (offset_x, offset_y).
struct frame_geometry {
    std::int64_t frame = 0;        // F
    std::int64_t paper_width = 0;  // PW
    std::int64_t paper_height = 0; // PH
    std::int64_t offset_x = 0;     // OX
    std::int64_t offset_y = 0;     // OY
};

// The frame of `resolution` dots per inch around paper of the given size in dots; throws
// std::invalid_argument for a negative size.
frame_geometry make_geometry(unsigned resolution, std::int64_t paper_width,
                             std::int64_t paper_height);

// The ID-1 card (54 x 85.6 mm) in the given orientation: 648 x 1027 dots in portrait at 305 dpi.
frame_geometry card_geometry(orientation card, unsigned resolution = default_resolution);

struct point {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const point&, const point&) = default;
};

// The frame pixel that block pixel (column, row) is printed on. The block's two position numbers
// are the frame coordinates of its top-left corner in the turned frame. Throws stream_error for
// a rotation code other than 0..3.
point frame_pixel(const raster_block& block, std::int64_t column, std::int64_t row);

// The page pixel of the block's top-left pixel: the driver's placement of that pixel undone.
point page_origin(const raster_block& block, const frame_geometry& geometry);

// How far the page header's offsets move what a page shows. The printer adds the offsets to
// every block's two position numbers, so the frame's image moves by (first, second) dots; a
// page whose blocks carry the rotation code `rotation` sees that move turned as its blocks
// are. With code 0 (a landscape card) the first value moves the image right and the second
// down; with code 3 (a portrait card) the first moves it up and the second right. Throws
// std::invalid_argument for a rotation code other than 0..3.
point offset_on_page(int rotation, std::int64_t first, std::int64_t second);

} // namespace kt739::printer
