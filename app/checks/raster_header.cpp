// The raster page checked against the card and the driver's resolutions before it is drawn.
#include "checks/raster_header.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "jobs/card_driver.h"

namespace kt739::app {
namespace {

// A length of `dots` at `dpi` in hundredths of a millimetre.
std::int64_t hundredths(std::uint32_t dots, std::uint32_t dpi) {
    // Measures a raster page in hundredths of a millimetre, so that pages of either resolution
    // compare with the same card size. raster_header_problem tests resolution, size, colour format
    // and line length in that order and returns the text of the first mismatch. The reason for a
    // refusal travels separately, through a thread-local slot that note_refused_raster fills and
    // take_refused_raster empties, so both must run on the same thread.
    return std::int64_t(dots) * 2540 / dpi;
}

bool near(std::int64_t length, int expected) {
    return std::llabs(length - expected) <= page_size_tolerance;
}

bool takes_colour_space(cups_cspace_t space, unsigned bits_per_pixel) {
    if (bits_per_pixel == 8) {
        return space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW;
    }
    // Reached with 24 bits a pixel only, since the caller rules out other depths first.
    return space == CUPS_CSPACE_RGB || space == CUPS_CSPACE_SRGB || space == CUPS_CSPACE_ADOBERGB;
}

thread_local std::optional<std::string> refused_raster;

std::string size_text(const cups_page_header2_t& header) {
    return std::to_string(header.cupsWidth) + " x " + std::to_string(header.cupsHeight) +
           " dots at " + std::to_string(header.HWResolution[0]) + " x " +
           std::to_string(header.HWResolution[1]) + " dpi";
}

} // namespace

std::optional<std::string> raster_header_problem(const cups_page_header2_t& header) {
    const unsigned x_dpi = header.HWResolution[0];
    const unsigned y_dpi = header.HWResolution[1];
    // Both axes must have the same resolution. Testing this first also keeps a resolution of 0
    // away from the divisions below.
    if (!((x_dpi == native_dpi && y_dpi == native_dpi) ||
          (x_dpi == common_dpi && y_dpi == common_dpi))) {
        return "the raster page is " + size_text(header) + "; the printer takes " +
               std::to_string(native_dpi) + " or " + std::to_string(common_dpi) + " dpi";
    }
    // For example, 638 dots at 300 dpi make 638 * 2540 / 300 = 5401, which is 3 from the card's
    // 5398 and well within the tolerance of 100.
    const std::int64_t width = hundredths(header.cupsWidth, x_dpi);
    const std::int64_t height = hundredths(header.cupsHeight, y_dpi);
    const bool portrait = near(width, card_width) && near(height, card_length);
    const bool landscape = near(width, card_length) && near(height, card_width);
    if (!portrait && !landscape) {
        return "the raster page is " + size_text(header) + ", not the ID-1 card of 53.98 x 85.6 mm";
    }
    if (header.cupsBitsPerColor != 8 ||
        (header.cupsBitsPerPixel != 8 && header.cupsBitsPerPixel != 24) ||
        !takes_colour_space(header.cupsColorSpace, header.cupsBitsPerPixel) ||
        header.cupsColorOrder != CUPS_ORDER_CHUNKED) {
        return "the raster page has " + std::to_string(header.cupsBitsPerPixel) +
               " bits a pixel in colour space " + std::to_string(int(header.cupsColorSpace)) +
               "; the printer takes 8-bit gray or 24-bit RGB";
    }
    // Lines must be packed without padding: 638 pixels of 24 bits need exactly 1914 bytes.
    if (header.cupsBytesPerLine != header.cupsWidth * (header.cupsBitsPerPixel / 8)) {
        return "the raster page's lines are " + std::to_string(header.cupsBytesPerLine) +
               " bytes, not the " +
               std::to_string(header.cupsWidth * (header.cupsBitsPerPixel / 8)) +
               " its width makes";
    }
    return std::nullopt;
}

void note_refused_raster(std::string problem) {
    refused_raster = std::move(problem);
}

std::optional<std::string> take_refused_raster() {
    // Leaves the slot empty, so a later job on this thread does not report an old reason.
    return std::exchange(refused_raster, std::nullopt);
}

} // namespace kt739::app
