// The drawing calls of a page as values: what the application asked for in page coordinates,
// so that a banding surface can play each of them once per band.
#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "engine/fonts/font_object.h"
#include "engine/palette.h"
#include "engine/path_object.h"
#include "engine/region.h"
#include "engine/string_object.h"
#include "engine/surface_object.h"
#include "gdi/drawing_types.h"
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

// A source rectangle drawn onto a target rectangle of any size; either may be mirrored.
struct stretch_op {
    RECTL dest;
    source_image source;
    RECTL source_rect;
    ULONG mode;
    std::optional<COLORADJUSTMENT> adjustment;
};

// A source rectangle drawn onto the parallelogram of three corners in 28.4 page coordinates:
// the images of its top-left, top-right and bottom-left corners.
struct plg_op {
    POINTFIX corners[3];
    source_image source;
    RECTL source_rect;
    ULONG mode;
    std::optional<COLORADJUSTMENT> adjustment;
};

struct alpha_op {
    RECTL dest;
    source_image source;
    RECTL source_rect;
    BLENDFUNCTION blend;
};

struct transparent_op {
    RECTL dest;
    source_image source;
    RECTL source_rect;
    ULONG transparent; // a source index
};

struct gradient_op {
    std::vector<TRIVERTEX> vertices; // page coordinates
    std::vector<GRADIENT_RECT> rects;
    std::vector<GRADIENT_TRIANGLE> triangles;
    ULONG mode = GRADIENT_FILL_RECT_H; // or GRADIENT_FILL_RECT_V or GRADIENT_FILL_TRIANGLE
    RECTL extents{0, 0, 0, 0};         // the vertices' bounding box
};

enum class path_drawing { fill, stroke, stroke_and_fill };

struct path_op {
    engine::object_ptr<engine::path_object> path; // page coordinates
    path_drawing drawing;
    ULONG fill_rgb;
    fill_mode rule;
    ULONG stroke_rgb;
    gdi::pen line;
};

struct text_op {
    std::shared_ptr<engine::font_object> font; // shared with the job's other text calls
    // The string laid out in the font when the call was made, its first glyph's origin on the
    // baseline at the call's point of the page; each band plays a copy of it moved into the
    // band. Held after the font, which its glyphs belong to.
    engine::object_ptr<engine::string_object> layout;
    ULONG rgb;
    std::optional<ULONG> background;
    bool underline;
    bool strike_out;
    engine::glyph_delivery delivery;
};

struct page_call {
    const char* name; // the application's call, for messages
    std::variant<blt_op, copy_op, paint_op, line_op, stretch_op, plg_op, alpha_op, transparent_op,
                 gradient_op, path_op, text_op>
        op;
    std::optional<engine::region> clip; // the context's clip region when the call was made
    POINTL brush_origin;
    // Every pixel the call can touch, on the page (for text: the background box, the glyphs'
    // ink and the bars); a band it misses does not play it.
    RECTL bounds{0, 0, 0, 0};
};

// Where calls land: the page position of the band's top-left pixel and the size of the surface
// drawn on. An unbanded page is one band at (0, 0).
struct band_frame {
    POINTL origin;
    SIZEL size;

    RECTL on_page() const {
        return RECTL{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    }
};

// A source for a call; throws gdi_error naming the call when the handle is not an engine bitmap,
// or a mask is not one bit per pixel.
source_image make_source(const char* call, HSURF bitmap, POINTL origin, bool is_mask);
// Strings of more glyphs than this reach the driver in batches of this many, shorter ones with
// all their positions at once, so drivers meet both forms.
constexpr ULONG glyph_batch_size = 16;

// Gives the call its own copies of the bitmaps it reads, so that it plays the same after the
// application has drawn into or deleted them.
void keep_sources(page_call& call);
// Builds the call's DDI objects for the band and sends it to the driver's hook when the
// surface's hook flags name it, else to the engine. A call whose bounds miss the band, or
// that draws nothing visible in it, is skipped. Throws gdi_error when the hook or the engine
// answers FALSE.
void play(const page_call& call, const device_instance& instance, const band_frame& band);

} // namespace detail
} // namespace kt739::gdi
