// The one interface every rasterizer draws through: spans, rectangles and one-bit masks of
// pixels, and the blitter that clips them to a clip object and a surface before passing them on,
// so no rasterizer knows about clip regions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/clip_object.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// A one-bit image placed on the surface: rows of row_bytes bytes, the most significant bit of a
// byte first, pixel (0, 0) at surface position (left, top). A set bit is ink.
struct bit_mask {
    const BYTE* bits;
    std::size_t row_bytes;
    std::int64_t left;
    std::int64_t top;
};

// The receiver of pixels. A blitter that does not clip is handed only pixels inside its surface
// and rectangles that are not empty.
class blitter {
  public:
    // Pixels x0 .. x1 - 1 of row y, x0 < x1.
    virtual void blit_h(LONG y, LONG x0, LONG x1) = 0;
    // Every pixel of r; row by row unless the blitter does better.
    virtual void blit_rect(const RECTL& r);
    // The pixels of r that the mask inks (r lies within the mask); its runs of ink row by row,
    // blank bytes skipped whole, unless the blitter does better.
    virtual void blit_mask(const bit_mask& mask, const RECTL& r);

  protected:
    ~blitter() = default;
};

// Passes on the parts of all it is given that lie inside a clip region and a surface: spans cut
// to the row's visible runs, rectangles and masks cut to each visible rectangle of the clip.
class clipping_blitter final : public blitter {
  public:
    clipping_blitter(const clip_view& clip, SIZEL surface, blitter& inner)
        : clip_(clip), surface_(surface), inner_(inner) {}

    void blit_h(LONG y, LONG x0, LONG x1) override {
        clip_.for_each_span(y, x0, x1, surface_, [&](LONG a, LONG b) { inner_.blit_h(y, a, b); });
    }
    void blit_rect(const RECTL& r) override {
        clip_.for_each(r, surface_,
                       [&](const surface_rect& piece) { inner_.blit_rect(piece.rectl()); });
    }
    void blit_mask(const bit_mask& mask, const RECTL& r) override {
        clip_.for_each(r, surface_,
                       [&](const surface_rect& piece) { inner_.blit_mask(mask, piece.rectl()); });
    }

  private:
    const clip_view& clip_;
    SIZEL surface_;
    blitter& inner_;
};

} // namespace kt739::engine
