// The drawing calls of a page as values: what the application asked for in page coordinates,
// so that a banding surface can play each of them once per band.
#pragma once

#include <optional>
#include <variant>

#include "engine/palette.h"
#include "engine/region.h"
#include "engine/surface_object.h"
#include "host/ddi_types.h"

namespace kt739::gdi {

class device_instance;

namespace detail {

// A bitmap a call reads: the surface, the point of it that meets the target's top-left corner,
// and what its indices mean, copied when the call was made.
struct source_image {
    HSURF surface = nullptr;
    POINTL origin{0, 0};
    std::optional<engine::palette> colours;
    // For recorded calls: a copy of the pixels, read instead of the application's bitmap.
    engine::owned_surface copy;

    HSURF read() const { return copy ? copy.get() : surface; }
};

struct blt_op {
    RECTL target;
    std::optional<source_image> source;
    std::optional<source_image> mask;
    ROP4 rop4;
    std::optional<ULONG> brush_rgb;
};

struct copy_op {
    RECTL dest;
    source_image source;
};

struct paint_op {
    engine::region area;
    ULONG rgb;
    MIX mix;
};

struct line_op {
    POINTL from;
    POINTL to;
    ULONG rgb;
    MIX mix;
};

struct page_call {
    const char* name; // the application's call, for messages
    std::variant<blt_op, copy_op, paint_op, line_op> op;
    std::optional<engine::region> clip; // the context's clip region when the call was made
    POINTL brush_origin;
};

// Where calls land: the page position of the band's top-left pixel and the size of the surface
// drawn on. An unbanded page is one band at (0, 0).
struct band_frame {
    POINTL origin;
    SIZEL size;
};

// A source for a call; throws gdi_error naming the call when the handle is not an engine bitmap,
// or a mask is not one bit per pixel.
source_image make_source(const char* call, HSURF bitmap, POINTL origin, bool is_mask);
// Gives the call its own copies of the bitmaps it reads, so that it plays the same after the
// application has drawn into or deleted them.
void keep_sources(page_call& call);
// Builds the call's DDI objects for the band and sends it to the driver's hook when the
// surface's hook flags name it, else to the engine. A call that lies outside the band is
// skipped. Throws gdi_error when the hook or the engine answers FALSE.
void play(const page_call& call, const device_instance& instance, const band_frame& band);

} // namespace detail
} // namespace kt739::gdi
