// Images the program dithers itself: resampled to the device dots they cover, dithered to one
// bit and drawn one to one, so the driver is handed black and white only and prints them as
// they are in every ColorMode and HalftoneMode.
#pragma once

#include <deque>
#include <memory>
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

class dithered_cache;

// The image drawn upright: copied, keyed by its transparent colour or blended by its alpha and
// opacity, of the target only what lies on the page.
void draw_dithered(gdi::device_context& dc, SIZEL page,
                   const std::shared_ptr<const decoded_image>& image,
                   const dithered_placement& placement, const dithering& how,
                   dithered_cache& cache);

// The image's `source` pixels on `target` turned by `degrees` clockwise about its centre,
// copied by a parallelogram blit that keeps the dots black and white.
void draw_dithered_turned(gdi::device_context& dc, SIZEL page,
                          const std::shared_ptr<const decoded_image>& image, const RECTL& source,
                          const RECTL& target, double degrees, const dithering& how,
                          dithered_cache& cache);

// The dots of `window` (page dots) of the image resampled to `target`: 1 where a dot prints,
// the window's rows one after the other, and the image's coverage of each (empty when it
// covers every dot).
struct dithered_dots {
    std::vector<std::uint8_t> dots;
    std::vector<std::uint8_t> alpha;
};
dithered_dots dither_image(const decoded_image& image, const dithered_placement& placement,
                           const RECTL& window, const dithering& how);

// The dots of the images a job's cards show, kept by image, placement and method, so that a
// photo on a thousand cards alike is resampled and dithered once. Holds a few, the latest.
class dithered_cache {
  public:
    // The dots of dither_image for the image, made the first time they are asked for.
    const dithered_dots& dots(const std::shared_ptr<const decoded_image>& image,
                              const dithered_placement& placement, const RECTL& window,
                              const dithering& how);

  private:
    struct entry {
        std::shared_ptr<const decoded_image> image; // held, so that its address names no other
        dithered_placement placement;
        RECTL window;
        dithering how;
        dithered_dots dots;

        bool matches(const decoded_image* other, const dithered_placement& p, const RECTL& w,
                     const dithering& h) const;
    };
    std::deque<entry> entries_;
};

} // namespace kt739::tools
