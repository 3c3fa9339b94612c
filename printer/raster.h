// The dots a page prints: in the printer's square frame, and on the card as designed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "printer/geometry.h"
#include "printer/stream.h"

namespace kt739::printer {

// One byte a dot, row-major: 1 a printed dot, 0 blank.
struct dot_image {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> dots;

    std::uint8_t at(std::size_t x, std::size_t y) const { return dots[y * width + x]; }
};

// How the blank rows that pad a block to whole row groups are checked. The driver pads every
// block, so a drawing that reaches the card's far edge sends padding rows past it; those rows
// print nothing.
enum class padding_rows {
    may_overhang, // only printed dots and the block's top-left pixel must fit
    must_fit,     // every row of the block must fit as well
};

// Places the dots of a page's blocks one block at a time, for a reader that follows the stream
// and keeps no block: the checks and the image of rasterize_frame or render_page.
class block_placer {
  public:
    // The F x F frame, or the page as designed (PW x PH).
    static block_placer frame(const frame_geometry& geometry,
                              padding_rows padding = padding_rows::may_overhang);
    static block_placer page(const frame_geometry& geometry,
                             padding_rows padding = padding_rows::may_overhang);

    // Sets the block's dots; a dot, or its top-left pixel, outside is a stream_error at the
    // block's offset, and the image is then incomplete.
    void place(const raster_block& block);
    dot_image take_image() { return std::move(image_); }

  private:
    block_placer(const frame_geometry& geometry, padding_rows padding, bool frame);

    frame_geometry geometry_;
    padding_rows padding_;
    bool frame_; // the frame, else the page
    dot_image image_;
};

// Places every dot of every block of the page in the F x F frame. A dot, or a block's top-left
// pixel, outside the frame is a stream_error at the block's offset.
dot_image rasterize_frame(const page& page, const frame_geometry& geometry,
                          padding_rows padding = padding_rows::may_overhang);

// The page as designed, PW x PH: each block's dots at its page origin plus (column, row). A dot,
// or a block's top-left pixel, outside the page is a stream_error at the block's offset.
dot_image render_page(const page& page, const frame_geometry& geometry,
                      padding_rows padding = padding_rows::may_overhang);

// The image with every dot moved by `by`, as the printer's offsets move a page; dots moved
// outside the image are not printed and are dropped.
dot_image shifted(const dot_image& image, point by);

// Eight-bit gray of the same size: a dot black (0), blank white (255).
std::vector<std::uint8_t> to_gray(const dot_image& image);

} // namespace kt739::printer
