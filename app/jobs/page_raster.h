// Raster lines of one page, as the printer application receives them, drawn through the front
// onto the device's page in bands while they arrive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gdi/bitmap.h"
#include "gdi/device_context.h"

namespace kt739::app {

// The lines of a page: 8-bit gray or 24-bit RGB (red first), top to bottom.
struct raster_format {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits_per_pixel = 24; // 8 or 24
    std::uint32_t bytes_per_line = 0;  // at least width * bits_per_pixel / 8
    // A photo: the page's dots dithered by the program (error diffusion), as `kt739 print`
    // dithers an image, rather than its gray levels halftoned by the driver.
    bool dithered = false;
};

// How the raster lies on the device's page: as it is, or turned a quarter clockwise (a raster
// of a landscape page laid on the card's portrait media, drawn onto the device's landscape
// page).
enum class raster_turn { none, quarter_clockwise };

// Rows of raster collected before they are drawn: small enough that no page is held whole.
constexpr std::uint32_t default_band_rows = 64;

class page_raster {
  public:
    // The device context must be inside a page for the life of the object. The raster is
    // scaled onto the whole device page when its (turned) size differs from the page's. A
    // dithered raster is held whole, as one band: the diffusion runs along the device page's
    // rows, which a turned raster delivers as columns, and resampling reads across rows.
    page_raster(gdi::device_context& dc, const raster_format& format, raster_turn turn,
                std::uint32_t band_rows = default_band_rows);

    // Line y of the raster; lines come in order, and lines never written are white. Throws
    // gdi_error when the front refuses a drawing call.
    void write_line(std::uint32_t y, std::span<const std::uint8_t> line);
    // Draws what is left of the page.
    void finish();

  private:
    void start_band(std::uint32_t first);
    void draw_band();
    void draw_dithered_page();
    void store_line(std::uint32_t row, std::span<const std::uint8_t> line);
    void store_rgb_row(std::uint32_t row, std::span<const std::uint8_t> rgb);
    void copy_row_out(std::uint32_t row, std::span<std::uint8_t> rgb) const;
    LONG capacity() const; // rows a band holds
    RECTL scaled(const RECTL& raster_rect) const;

    gdi::device_context& dc_;
    raster_format format_;
    raster_turn turn_;
    std::uint32_t band_rows_;
    SIZEL turned_; // the raster's size once turned onto the page
    SIZEL page_;   // the device page
    // The band holds the last row of the band before it too, so that the driver sees each
    // band's drawing overlap the last one's and keeps one drawn rectangle for the page.
    std::optional<gdi::bitmap> band_;
    std::uint32_t band_first_ = 0; // raster row of the band's first row
    std::uint32_t band_end_ = 0;   // one past the last row written
};

} // namespace kt739::app
