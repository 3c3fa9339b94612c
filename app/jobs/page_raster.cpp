// Raster lines collected in bands and drawn through the front.
#include "jobs/page_raster.h"

#include <algorithm>
#include <cstring>

#include "gdi/gdi_error.h"
#include "images/dithering/dithered_image.h"
#include "images/dithering/image_blit.h"

namespace kt739::app {
namespace {

LONG scale_edge(LONG edge, LONG to, LONG from) {
    return LONG((std::int64_t(edge) * to + from / 2) / from);
}

} // namespace

page_raster::page_raster(gdi::device_context& dc, const raster_format& format, raster_turn turn,
                         std::uint32_t band_rows)
    : dc_(dc), format_(format), turn_(turn),
      band_rows_(format.dithered ? format.height : std::max<std::uint32_t>(band_rows, 1)) {
    if (format.width == 0 || format.height == 0 ||
        (format.bits_per_pixel != 8 && format.bits_per_pixel != 24) ||
        format.bytes_per_line < format.width * (format.bits_per_pixel / 8)) {
        throw gdi::gdi_error("the raster's line format cannot be drawn");
    }
    const LONG width = LONG(format.width);
    const LONG height = LONG(format.height);
    turned_ = turn == raster_turn::none ? SIZEL{width, height} : SIZEL{height, width};
    page_ = {LONG(dc.gdiinfo().ulHorzRes), LONG(dc.gdiinfo().ulVertRes)};
    const LONG rows = LONG(std::min(band_rows_ + 1, format.height));
    band_.emplace(gdi::bitmap::rgb(
        turn == raster_turn::none ? SIZEL{width, rows} : SIZEL{rows, width}, BMF_24BPP));
    start_band(0);
}

void page_raster::start_band(std::uint32_t first) {
    const engine::bitmap_view view = band_->view();
    for (LONG y = 0; y < view.height(); ++y) {
        std::memset(view.row(y), 0xFF, std::size_t(view.width()) * 3);
    }
    band_first_ = first;
    band_end_ = first;
}

void page_raster::write_line(std::uint32_t y, std::span<const std::uint8_t> line) {
    if (y < band_end_ || y >= format_.height || line.size() < format_.bytes_per_line) {
        return;
    }
    while (y >= band_first_ + std::uint32_t(capacity())) {
        band_end_ = band_first_ + std::uint32_t(capacity());
        draw_band();
        // The band's last row starts the next band again.
        const std::uint32_t last = band_end_ - 1;
        std::vector<std::uint8_t> overlap(std::size_t(format_.width) * 3);
        copy_row_out(last - band_first_, overlap);
        start_band(last);
        store_rgb_row(0, overlap);
        band_end_ = last + 1;
    }
    store_line(y - band_first_, line);
    band_end_ = y + 1;
}

void page_raster::finish() {
    if (band_end_ < format_.height) {
        const std::vector<std::uint8_t> white(format_.bytes_per_line, 0xFF);
        write_line(format_.height - 1, white);
    }
    draw_band();
}

void page_raster::store_line(std::uint32_t row, std::span<const std::uint8_t> line) {
    if (format_.bits_per_pixel == 24) {
        store_rgb_row(row, line.first(std::size_t(format_.width) * 3));
        return;
    }
    std::vector<std::uint8_t> rgb(std::size_t(format_.width) * 3);
    for (std::uint32_t x = 0; x < format_.width; ++x) {
        std::memset(&rgb[std::size_t(x) * 3], line[x], 3);
    }
    store_rgb_row(row, rgb);
}

LONG page_raster::capacity() const {
    return turn_ == raster_turn::none ? band_->view().height() : band_->view().width();
}

// Band row `row` is a row of the band bitmap, or, turned, its column counted from the right.
void page_raster::store_rgb_row(std::uint32_t row, std::span<const std::uint8_t> rgb) {
    const engine::bitmap_view view = band_->view();
    if (turn_ == raster_turn::none) {
        std::memcpy(view.row(LONG(row)), rgb.data(), rgb.size());
        return;
    }
    const std::size_t column = std::size_t(capacity() - 1 - LONG(row)) * 3;
    for (LONG x = 0; x < view.height(); ++x) {
        std::memcpy(view.row(x) + column, &rgb[std::size_t(x) * 3], 3);
    }
}

void page_raster::copy_row_out(std::uint32_t row, std::span<std::uint8_t> rgb) const {
    const engine::bitmap_view view = band_->view();
    if (turn_ == raster_turn::none) {
        std::memcpy(rgb.data(), view.row(LONG(row)), rgb.size());
        return;
    }
    const std::size_t column = std::size_t(capacity() - 1 - LONG(row)) * 3;
    for (LONG x = 0; x < view.height(); ++x) {
        std::memcpy(&rgb[std::size_t(x) * 3], view.row(x) + column, 3);
    }
}

RECTL page_raster::scaled(const RECTL& r) const {
    if (turned_.cx == page_.cx && turned_.cy == page_.cy) {
        return r;
    }
    return RECTL{scale_edge(r.left, page_.cx, turned_.cx), scale_edge(r.top, page_.cy, turned_.cy),
                 scale_edge(r.right, page_.cx, turned_.cx),
                 scale_edge(r.bottom, page_.cy, turned_.cy)};
}

void page_raster::draw_band() {
    const LONG rows = LONG(band_end_ - band_first_);
    if (rows <= 0) {
        return;
    }
    if (format_.dithered) {
        draw_dithered_page();
        return;
    }
    const LONG first = LONG(band_first_);
    const LONG end = LONG(band_end_);
    const LONG width = LONG(format_.width);
    RECTL on_page;
    RECTL source;
    if (turn_ == raster_turn::none) {
        on_page = {0, first, width, end};
        source = {0, 0, width, rows};
    } else {
        // Raster row r lands in column height - 1 - r of the turned page.
        const LONG height = LONG(format_.height);
        on_page = {height - end, 0, height - first, width};
        source = {capacity() - rows, 0, capacity(), width};
    }
    const RECTL target = scaled(on_page);
    if (tools::copies_unscaled(dc_, target, source)) {
        dc_.copy_bits(target, band_->at({source.left, source.top}));
    } else {
        dc_.stretch_blt(target, band_->area(source));
    }
}

// The whole page as the program draws an image that fills the card.
void page_raster::draw_dithered_page() {
    const tools::decoded_image page{std::move(*band_), false};
    band_.reset();
    tools::dithered_drawing::upright(
        page_, page, {{0, 0, turned_.cx, turned_.cy}, 0, {0, 0, page_.cx, page_.cy}},
        tools::dithering{})
        .draw(dc_);
}

} // namespace kt739::app
