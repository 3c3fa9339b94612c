// The drawing calls for images, gradients, paths and text: their arguments checked and built
// into recorded calls in page coordinates.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <string>

#include "engine/fonts/font_match.h"
#include "engine/rect_util.h"
#include "gdi/device_context.h"
#include "gdi/text_measure.h"
#include "host/kernel.h"

namespace kt739::gdi {
namespace {

// Each message starts with the public method's name, which is why every helper here passes call
// along. The function does not return, so code after a call to it can rely on the check having
// held.
[[noreturn]] void bad_argument(const char* call, const std::string& what) {
    throw gdi_error(std::string(call) + ": " + what);
}

std::string rect_text(const RECTL& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// Page coordinates are kept well inside LONG, so moving them into any band cannot overflow.
constexpr LONG max_coordinate = LONG{1} << 30;

// Both limits are themselves accepted: 1073741824 passes and 1073741825 throws. The first value
// out of range ends the check and is the one named in the message.
void check_coordinates(const char* call, std::initializer_list<LONG> values) {
    for (const LONG v : values) {
        if (v < -max_coordinate || v > max_coordinate) {
            bad_argument(call, "the coordinate " + std::to_string(v) + " is beyond " +
                                   std::to_string(max_coordinate) + " pixels");
        }
    }
}

void check_rect(const char* call, const RECTL& r) {
    check_coordinates(call, {r.left, r.top, r.right, r.bottom});
}

// A range test is enough because the four modes are the consecutive values 1 to 4; 0 and 5 both
// throw.
void check_mode(const char* call, ULONG mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        bad_argument(call, "stretch mode " + std::to_string(mode) +
                               " is not one of "
                               "BLACKONWHITE, WHITEONBLACK, COLORONCOLOR and HALFTONE");
    }
}

// The result of find_surface is used without a null test, so the handle must already be known to
// name an engine bitmap. Callers therefore run source_of on the same bitmap before they get here
// through check_inside.
SIZEL bitmap_size(HSURF bitmap) {
    return engine::find_surface(bitmap)->so.sizlBitmap;
}

// Blits that do not cut their source to the bitmap are refused a rectangle outside it.
void check_inside(const char* call, const bitmap_area& source) {
    // Ordering first lets a mirrored source be judged by the pixels it covers: {10, 0, 0, 5}
    // becomes {0, 0, 10, 5} and fits a 10 x 5 bitmap. The right and bottom edges are exclusive, so
    // they may equal the bitmap's size.
    const RECTL r = engine::ordered(source.rect);
    const SIZEL size = bitmap_size(source.bitmap);
    if (r.left < 0 || r.top < 0 || r.right > size.cx || r.bottom > size.cy) {
        bad_argument(call, "the source rectangle " + rect_text(source.rect) +
                               " is not inside the bitmap of " + std::to_string(size.cx) + " x " +
                               std::to_string(size.cy));
    }
}

// The drawing calls run this before they test for empty rectangles, so a source it refuses is
// reported even when nothing would have been drawn.
detail::source_image source_of(const char* call, const bitmap_area& area) {
    return detail::make_source(call, area.bitmap, POINTL{area.rect.left, area.rect.top}, false);
}

// A mirrored rectangle counts as having area because it is put in order first; only one with zero
// width or height is left empty.
bool has_area(const RECTL& r) {
    return !engine::is_empty(engine::ordered(r));
}

// Multiplying by 257 repeats the byte in both halves, so the ends of the range meet exactly: 0x80
// gives 0x8080 and 0xFF gives 0xFFFF. The mask keeps just the low byte, so callers shift the
// channel they want down and need not clear the rest.
COLOR16 colour16(ULONG level) {
    return static_cast<COLOR16>((level & 0xFF) * 257);
}

// A plain cast would wrap a coordinate that is too large round to the other side of the page;
// clamping leaves it at the edge of LONG.
LONG clamp_long(std::int64_t v) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
}

// The whole pixels below and above a value in 28.4 units.
std::int64_t floor_pixel(std::int64_t fix) {
    // Integer division rounds towards zero, which is the wrong way for negative values, so those
    // are rounded up in magnitude: 17 gives 1, -1 gives -1 and -16 gives -1.
    return fix >= 0 ? fix / 16 : -((-fix + 15) / 16);
}

std::int64_t ceil_pixel(std::int64_t fix) {
    // The mirror case of floor_pixel: positive values are the ones that need the added 15, while
    // truncation already rounds negatives up. 17 gives 2, -1 gives 0 and -17 gives -1.
    return fix >= 0 ? (fix + 15) / 16 : -(-fix / 16);
}

// The pixels the parallelogram of three corners (and the fourth they imply) can touch.
RECTL parallelogram_bounds(const std::array<POINTFIX, 3>& c) {
    // The fourth corner is the second plus the third minus the first, summed in 64 bits because it
    // may not fit a LONG. Corners (0, 0), (160, 0) and (0, 80) imply (160, 80), and the result is
    // {0, 0, 10, 5} in pixels.
    const std::int64_t xs[] = {c[0].x, c[1].x, c[2].x, std::int64_t{c[1].x} + c[2].x - c[0].x};
    const std::int64_t ys[] = {c[0].y, c[1].y, c[2].y, std::int64_t{c[1].y} + c[2].y - c[0].y};
    const auto [x0, x1] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [y0, y1] = std::minmax_element(std::begin(ys), std::end(ys));
    // The casts need no clamp: even the implied corner is at most about 3 x 2^31 in 28.4 units,
    // which is 3 x 2^27 pixels.
    return RECTL{static_cast<LONG>(floor_pixel(*x0)), static_cast<LONG>(floor_pixel(*y0)),
                 static_cast<LONG>(ceil_pixel(*x1)), static_cast<LONG>(ceil_pixel(*y1))};
}

// The pixels within margin whole pixels of a box in 28.4 units.
RECTL grown_pixels(const engine::fix_rect& box, std::int64_t margin) {
    // The margin is applied in 64 bits and clamped last, since stroke_reach can answer far more
    // than a LONG holds. A box from 8 to 40 with a margin of 1 covers pixels -1 to 4.
    return RECTL{
        clamp_long(floor_pixel(box.left) - margin), clamp_long(floor_pixel(box.top) - margin),
        clamp_long(ceil_pixel(box.right) + margin), clamp_long(ceil_pixel(box.bottom) + margin)};
}

// How far outside its points a stroke can reach, in whole pixels: half the width to a miter
// tip or the corner of a square cap, and a pixel for the line's own rounding.
std::int64_t stroke_reach(const pen& line) {
    // Width 0 is the cosmetic pen, one device pixel wide whatever the join, so the miter limit
    // plays no part.
    if (line.width == 0) {
        return 1;
    }
    // The square root of two is the distance to a square cap's corner in half widths. It is the
    // least used for any pen, so a small miter limit cannot shrink the box below what a cap needs.
    const double corner = line.join == line_join::miter
                              ? std::max(line.miter_limit, std::numbers::sqrt2)
                              : std::numbers::sqrt2;
    // A pen of width 10 with a miter limit of 10 reaches 5 * 10 + 2 = 52 pixels. The two caps keep
    // the value within what the integer conversion can represent, even if the product overflows to
    // infinity; submit_path has already refused a width that is not finite.
    const double reach = line.width / 2 * std::min(corner, 1e6) + 2;
    return static_cast<std::int64_t>(std::min(std::ceil(reach), 1e12));
}

// The pixels a path's outline covers with half the pen's width around it, for the bounds an
// application reads back.
RECTL outline_pixels(const engine::fix_rect& box, double pen_width) {
    const auto reach = static_cast<std::int64_t>(std::min(pen_width * 8, 1e12));
    return RECTL{clamp_long(floor_pixel(std::int64_t{box.left} - reach)),
                 clamp_long(floor_pixel(std::int64_t{box.top} - reach)),
                 clamp_long(ceil_pixel(std::int64_t{box.right} + reach)),
                 clamp_long(ceil_pixel(std::int64_t{box.bottom} + reach))};
}

// What a string can touch on the page: its background box, every glyph's bitmap and its bars.
RECTL text_bounds(const engine::string_object& string, engine::text_decorations& bars) {
    RECTL bounds = string.so.rclBkGround;
    for (const GLYPHPOS& position : string.positions()) {
        const GLYPHBITS* bits = position.pgdf->pgb;
        const std::int64_t left = std::int64_t{position.ptl.x} + bits->ptlOrigin.x;
        const std::int64_t top = std::int64_t{position.ptl.y} + bits->ptlOrigin.y;
        bounds = engine::united(bounds, RECTL{clamp_long(left), clamp_long(top),
                                              clamp_long(left + bits->sizlBitmap.cx),
                                              clamp_long(top + bits->sizlBitmap.cy)});
    }
    for (const RECTL* bar = bars.extra(); bar != nullptr && !engine::is_empty(*bar); ++bar) {
        bounds = engine::united(bounds, *bar);
    }
    return bounds;
}

// Everything is copied out of the font and the string, so the answer stays valid after submit_text
// has moved both into the recorded call.
text_face face_of(const engine::font_object& font, const font_spec& asked,
                  const engine::string_object& string) {
    text_face face;
    face.family = font.family();
    face.style = font.style();
    face.file = font.file();
    face.pixel_size = font.pixel_size();
    face.fell_back = font.fell_back();
    face.synthetic_bold = font.synthetic_bold();
    face.synthetic_italic = font.synthetic_italic();
    face.width = string.width();
    face.background = string.so.rclBkGround;
    if (face.fell_back) {
        face.note = "font family \"" + asked.family + "\" is not installed; the text is drawn in " +
                    face.family + " instead";
    }
    return face;
}

} // namespace

// The image calls share one order: check the state and the arguments, build the operation, then
// submit only if there is something to draw. A bad argument therefore throws even when a rectangle
// is empty.
void device_context::stretch_blt(const RECTL& dest, bitmap_area source, ULONG mode,
                                 std::optional<COLORADJUSTMENT> adjustment) {
    require_page("stretch_blt");
    check_mode("stretch_blt", mode);
    check_rect("stretch_blt", dest);
    detail::page_call call = new_call("stretch_blt");
    call.op =
        detail::stretch_op{dest, source_of("stretch_blt", source), source.rect, mode, adjustment};
    // The operation keeps dest as given, since its orientation carries the flip, while the bounds
    // are put in order so that they describe the area touched.
    call.bounds = engine::ordered(dest);
    if (has_area(dest) && has_area(source.rect)) {
        submit(std::move(call));
    }
}

// No coordinate check is needed here: a LONG in 28.4 units spans only 2^27 pixels either way, and
// the implied fourth corner stays below the 2^30 limit too.
void device_context::plg_blt(const std::array<POINTFIX, 3>& corners, bitmap_area source, ULONG mode,
                             std::optional<COLORADJUSTMENT> adjustment) {
    require_page("plg_blt");
    check_mode("plg_blt", mode);
    detail::page_call call = new_call("plg_blt");
    call.op = detail::plg_op{{corners[0], corners[1], corners[2]},
                             source_of("plg_blt", source),
                             source.rect,
                             mode,
                             adjustment};
    call.bounds = parallelogram_bounds(corners);
    if (has_area(source.rect)) {
        submit(std::move(call));
    }
}

void device_context::plg_blt(const std::array<page_point, 3>& corners, bitmap_area source,
                             ULONG mode, std::optional<COLORADJUSTMENT> adjustment) {
    // Only the units change here, 1.5 pixels becoming 24 sixteenths; the page, mode and source
    // checks are left to the fixed-point overload.
    const auto fix = [](const page_point& p) {
        return POINTFIX{engine::fix_from(p.x), engine::fix_from(p.y)};
    };
    plg_blt(std::array<POINTFIX, 3>{fix(corners[0]), fix(corners[1]), fix(corners[2])}, source,
            mode, adjustment);
}

void device_context::alpha_blend(const RECTL& dest, bitmap_area source, BYTE constant_alpha,
                                 bool per_pixel_alpha) {
    require_page("alpha_blend");
    check_rect("alpha_blend", dest);
    detail::source_image image = source_of("alpha_blend", source);
    // Equal edges pass this test on purpose: an empty rectangle is not an error and is dropped at
    // the end, while an inverted one throws.
    if (dest.left > dest.right || dest.top > dest.bottom || source.rect.left > source.rect.right ||
        source.rect.top > source.rect.bottom) {
        bad_argument("alpha_blend", "a blend cannot mirror: " + rect_text(dest) + " from " +
                                        rect_text(source.rect));
    }
    check_inside("alpha_blend", source);
    // The surface lookup is used without a null test, which relies on source_of having run above.
    if (per_pixel_alpha && engine::find_surface(source.bitmap)->so.iBitmapFormat != BMF_32BPP) {
        bad_argument("alpha_blend", "per-pixel alpha needs a 32-bit source");
    }
    detail::page_call call = new_call("alpha_blend");
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, constant_alpha,
                              per_pixel_alpha ? AC_SRC_ALPHA : BYTE{0}};
    call.op = detail::alpha_op{dest, std::move(image), source.rect, blend};
    // No ordering is needed, because mirrored rectangles have already been refused.
    call.bounds = dest;
    if (has_area(dest) && has_area(source.rect)) {
        submit(std::move(call));
    }
}

void device_context::transparent_blt(const RECTL& dest, bitmap_area source,
                                     ULONG transparent_index) {
    require_page("transparent_blt");
    check_rect("transparent_blt", dest);
    detail::source_image image = source_of("transparent_blt", source);
    // This must follow source_of, because it looks up the bitmap's size without testing the
    // handle. A mirrored source passes as long as the pixels it covers are inside.
    check_inside("transparent_blt", source);
    detail::page_call call = new_call("transparent_blt");
    call.op = detail::transparent_op{dest, std::move(image), source.rect, transparent_index};
    call.bounds = engine::ordered(dest);
    if (has_area(dest) && has_area(source.rect)) {
        submit(std::move(call));
    }
}

void device_context::submit_gradient(const char* name, std::span<const gradient_vertex> vertices,
                                     detail::gradient_op op) {
    // The first vertex seeds the extents below, so there must be one. Seeding from a vertex rather
    // than from zeros keeps the page's origin out of the box.
    if (vertices.empty()) {
        return;
    }
    op.extents = RECTL{vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
    op.vertices.reserve(vertices.size());
    for (const gradient_vertex& v : vertices) {
        check_coordinates(name, {v.x, v.y});
        // The colour is 0x00BBGGRR, so red is the low byte: 0x00FF8000 becomes red 0, green 0x8080
        // and blue 0xFFFF.
        op.vertices.push_back(
            TRIVERTEX{v.x, v.y, colour16(v.rgb), colour16(v.rgb >> 8), colour16(v.rgb >> 16), 0});
        // All vertices widen the extents, including those no mesh names.
        op.extents = RECTL{std::min(op.extents.left, v.x), std::min(op.extents.top, v.y),
                           std::max(op.extents.right, v.x), std::max(op.extents.bottom, v.y)};
    }
    // Vertices that all share one x or one y enclose no area, so nothing is recorded.
    if (engine::is_empty(op.extents)) {
        return;
    }
    detail::page_call call = new_call(name);
    // The bounds are copied before the operation is moved away; the other order would read a
    // moved-from object.
    call.bounds = op.extents;
    call.op = std::move(op);
    submit(std::move(call));
}

void device_context::gradient_fill(std::span<const gradient_vertex> vertices,
                                   std::span<const GRADIENT_RECT> rects,
                                   gradient_direction direction) {
    require_page("gradient_fill");
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Testing the larger index covers both. With 4 vertices, 3 passes and 4 throws. All
        // rectangles are checked before anything is built, so one bad entry stops the whole call
        // rather than leaving part of it drawn.
        const ULONG named = std::max(rects[i].UpperLeft, rects[i].LowerRight);
        if (named >= vertices.size()) {
            bad_argument("gradient_fill", "rectangle " + std::to_string(i) + " names vertex " +
                                              std::to_string(named) + " of " +
                                              std::to_string(vertices.size()));
        }
    }
    if (rects.empty()) {
        return;
    }
    detail::gradient_op op;
    op.rects.assign(rects.begin(), rects.end());
    op.mode =
        direction == gradient_direction::vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H;
    submit_gradient("gradient_fill", vertices, std::move(op));
}

void device_context::gradient_fill(std::span<const gradient_vertex> vertices,
                                   std::span<const GRADIENT_TRIANGLE> triangles) {
    require_page("gradient_fill");
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const GRADIENT_TRIANGLE& t = triangles[i];
        const ULONG named = std::max({t.Vertex1, t.Vertex2, t.Vertex3});
        if (named >= vertices.size()) {
            bad_argument("gradient_fill", "triangle " + std::to_string(i) + " names vertex " +
                                              std::to_string(named) + " of " +
                                              std::to_string(vertices.size()));
        }
    }
    if (triangles.empty()) {
        return;
    }
    // Only the list that matches the mode is filled; the rectangles stay empty.
    detail::gradient_op op;
    op.triangles.assign(triangles.begin(), triangles.end());
    op.mode = GRADIENT_FILL_TRIANGLE;
    submit_gradient("gradient_fill", vertices, std::move(op));
}

void device_context::submit_path(const char* name, const path& shape, detail::path_drawing drawing,
                                 ULONG fill_rgb, fill_mode rule, ULONG stroke_rgb,
                                 const pen& line) {
    require_page(name);
    if (drawing != detail::path_drawing::fill &&
        (!std::isfinite(line.width) || line.width < 0 || !std::isfinite(line.miter_limit) ||
         line.miter_limit < 0)) {
        bad_argument(name, "a pen's width and miter limit must be finite and not negative");
    }
    SetLastError(ERROR_SUCCESS);
    engine::object_ptr<engine::path_object> built = shape.build();
    if (!built) {
        throw gdi_error(std::string(name) + ": out of memory building a path object");
    }
    const std::optional<engine::fix_rect> box = built->bounds();
    if (!box) {
        return;
    }
    const std::int64_t margin = drawing == detail::path_drawing::fill ? 1 : stroke_reach(line);
    detail::page_call call = new_call(name);
    call.op = detail::path_op{.path = std::move(built),
                              .drawing = drawing,
                              .fill_rgb = fill_rgb,
                              .rule = rule,
                              .stroke_rgb = stroke_rgb,
                              .line = line};
    call.bounds = grown_pixels(*box, margin);
    submit(std::move(call),
           outline_pixels(*box, drawing == detail::path_drawing::fill ? 0 : line.width));
}

void device_context::fill_path(const path& shape, ULONG rgb, fill_mode rule) {
    // The stroke colour and the pen are fillers; for a fill, submit_path neither checks the pen
    // nor lets it widen the bounds.
    submit_path("fill_path", shape, detail::path_drawing::fill, rgb, rule, 0, pen{});
}

void device_context::stroke_path(const path& shape, ULONG rgb, const pen& line) {
    submit_path("stroke_path", shape, detail::path_drawing::stroke, 0, fill_mode::alternate, rgb,
                line);
}

// The two colours change places here: this method takes the stroke colour first, submit_path the
// fill colour. Both are ULONG, so the compiler would not notice a mix-up.
void device_context::stroke_and_fill_path(const path& shape, ULONG stroke_rgb, const pen& line,
                                          ULONG fill_rgb, fill_mode rule) {
    submit_path("stroke_and_fill_path", shape, detail::path_drawing::stroke_and_fill, fill_rgb,
                rule, stroke_rgb, line);
}

std::shared_ptr<engine::font_object> device_context::document_font(const char* name,
                                                                   const font_spec& font) {
    require_surface(name);
    const auto dpi = static_cast<LONG>(gdiinfo().ulLogPixelsY);
    check_font_size(name, font, dpi);
    if (font.escapement <= -3600 || font.escapement >= 3600) {
        bad_argument(name, "an escapement is -3599 to 3599 tenths of a degree, not " +
                               std::to_string(font.escapement));
    }
    if (font.escapement != 0 && (font.underline || font.strike_out)) {
        bad_argument(name, "turned text has no underline or strike-out");
    }
    const engine::font_request request = font_request_for(font, dpi);
    SetLastError(ERROR_SUCCESS);
    std::shared_ptr<engine::font_object> made = fonts_.font(request);
    if (!made) {
        throw_font_failure(name, font);
    }
    return made;
}

template <class Make>
text_face device_context::submit_text(const char* name, LONG x, LONG y, const font_spec& font,
                                      ULONG rgb, std::optional<ULONG> background,
                                      Make&& make_string) {
    require_page(name);
    check_coordinates(name, {x, y});
    std::shared_ptr<engine::font_object> made = document_font(name, font);
    engine::object_ptr<engine::string_object> string = make_string(*made, POINTL{x, y});
    if (!string) {
        throw_failure(std::string(name) + ": laying out the string");
    }
    text_face face = face_of(*made, font, *string);
    if (string->so.cGlyphs == 0) {
        return face;
    }
    engine::text_decorations bars =
        engine::decorations_for(*made, *string, font.underline, font.strike_out);
    const RECTL bounds = text_bounds(*string, bars);
    const engine::glyph_delivery delivery = string->so.cGlyphs > detail::glyph_batch_size
                                                ? engine::glyph_delivery::in_batches
                                                : engine::glyph_delivery::all_at_once;
    detail::page_call call = new_call(name);
    call.op = detail::text_op{.font = std::move(made),
                              .layout = std::move(string),
                              .rgb = rgb,
                              .background = background,
                              .underline = font.underline,
                              .strike_out = font.strike_out,
                              .delivery = delivery};
    call.bounds = bounds;
    submit(std::move(call));
    return face;
}

text_face device_context::text_out(LONG x, LONG y, std::string_view utf8, const font_spec& font,
                                   ULONG rgb, std::optional<ULONG> background) {
    // The lambda runs before submit_text returns, so capturing the text by reference is enough.
    return submit_text("text_out", x, y, font, rgb, background,
                       [&](engine::font_object& made, POINTL origin) {
                           return engine::make_string_utf8(made, utf8, origin);
                       });
}

text_face device_context::text_out(LONG x, LONG y, std::u16string_view utf16, const font_spec& font,
                                   ULONG rgb, std::optional<ULONG> background) {
    return submit_text("text_out", x, y, font, rgb, background,
                       [&](engine::font_object& made, POINTL origin) {
                           return engine::make_string(made, utf16, origin);
                       });
}

text_face device_context::glyph_out(LONG x, LONG y, std::span<const engine::glyph_step> glyphs,
                                    const font_spec& font, ULONG rgb,
                                    std::optional<ULONG> background) {
    return submit_text("glyph_out", x, y, font, rgb, background,
                       [&](engine::font_object& made, POINTL origin) {
                           return engine::make_glyph_string(made, glyphs, origin);
                       });
}

font_info device_context::describe_font(const font_spec& font) {
    const std::shared_ptr<engine::font_object> made = document_font("describe_font", font);
    const engine::font_metrics& metrics = made->metrics();
    font_info info;
    info.family = made->family();
    info.style = made->style();
    info.file = made->file();
    info.face_index = made->face_index();
    info.pixel_size = made->pixel_size();
    info.ascent = metrics.ascent;
    info.descent = metrics.descent;
    info.line_height = metrics.line_height;
    info.synthetic_advance = made->synthetic_advance();
    info.fell_back = made->fell_back();
    info.synthetic_bold = made->synthetic_bold();
    info.synthetic_italic = made->synthetic_italic();
    return info;
}

std::optional<std::string> device_context::family_with(const font_spec& font, char32_t code_point) {
    const std::shared_ptr<engine::font_object> made = document_font("family_with", font);
    if (made->glyph_index(code_point) != 0) {
        return std::string(made->family());
    }
    DWORD error = ERROR_SUCCESS;
    const std::optional<engine::engine_string> family = engine::family_covering(
        font_request_for(font, LONG(gdiinfo().ulLogPixelsY)), code_point, error);
    if (!family) {
        if (error == ERROR_NOT_ENOUGH_MEMORY) {
            throw gdi_error("family_with: out of memory looking for a face");
        }
        return std::nullopt;
    }
    return std::string(*family);
}

} // namespace kt739::gdi
