// Images the program dithers itself: resampled to the device dots they cover, dithered to one
// bit and drawn one to one, so the driver is handed black and white only and prints them as
// they are in every ColorMode and HalftoneMode.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "gdi/bitmap.h"
#include "gdi/device_context.h"
#include "images/decoding/image_file.h"
#include "images/dithering/image_dither.h"
#include "images/dithering/image_tone.h"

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

// An image's dots worked out for the page, on any thread, and the one drawing call that puts
// them there, made later on the device: a copy, a blend by coverage and opacity, a transparent
// blit keyed on the clear dots or a parallelogram blit of a turned image; nothing when none of
// the image lies on the page.
class dithered_drawing {
  public:
    void draw(gdi::device_context& dc) const;

    // The image upright: copied, keyed by its transparent colour or blended by its alpha and
    // opacity, of the target only what lies on the page.
    static dithered_drawing upright(SIZEL page, const decoded_image& image,
                                    const dithered_placement& placement, const dithering& how);
    // The image's `source` pixels on `target` turned by `degrees` clockwise about its centre,
    // copied by a parallelogram blit that keeps the dots black and white.
    static dithered_drawing turned(SIZEL page, const decoded_image& image, const RECTL& source,
                                   const RECTL& target, double degrees, const dithering& how);

  private:
    enum class call { none, copy, blend, key, turn };

    call call_ = call::none;
    RECTL window_{};
    std::optional<gdi::bitmap> bits_;
    BYTE opacity_ = 255;
    bool has_alpha_ = false;
    std::array<gdi::page_point, 3> corners_{};
};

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
