// Images the program dithers itself: resampled to the device dots they cover, dithered to one
// bit and drawn one to one, so the driver is handed black and white only and prints them as
// they are in every ColorMode and HalftoneMode.
#pragma once

#include <optional>

#include "gdi/device_context.h"
#include "images/image_dither.h"
#include "images/image_file.h"
#include "images/image_tone.h"

namespace kt739::tools {

// What is drawn: the pixels of `source` of the image, turned clockwise by `quarter_turns`,
// onto `target` (page dots, upright), within the page's dots.
struct dithered_placement {
    RECTL source;
    int quarter_turns = 0;
    RECTL target;
};

struct dithering {
    dither_method method = dither_method::diffusion; // not printer
    tone_adjustment tone;
    BYTE opacity = 255;
    std::optional<std::uint32_t> transparent; // RGB, red in the low byte
};

// The image drawn upright: copied, keyed by its transparent colour or blended by its alpha and
// opacity, of the target only what lies on the page.
void draw_dithered(gdi::device_context& dc, SIZEL page, const decoded_image& image,
                   const dithered_placement& placement, const dithering& how);

// The image's `source` pixels on `target` turned by `degrees` clockwise about its centre,
// copied by a parallelogram blit that keeps the dots black and white.
void draw_dithered_turned(gdi::device_context& dc, SIZEL page, const decoded_image& image,
                          const RECTL& source, const RECTL& target, double degrees,
                          const dithering& how);

// The dots of `window` (page dots) of the image resampled to `target`: 1 where a dot prints,
// the window's rows one after the other, and the image's coverage of each (empty when it
// covers every dot).
struct dithered_dots {
    std::vector<std::uint8_t> dots;
    std::vector<std::uint8_t> alpha;
};
dithered_dots dither_image(const decoded_image& image, const dithered_placement& placement,
                           const RECTL& window, const dithering& how);

} // namespace kt739::tools
