// The application's side of the front: a device context on a printer through a loaded driver,
// with documents, pages, escapes, settings changes and the drawing calls, each built into DDI
// objects in device coordinates and sent to the driver's hook or to the engine.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/fonts/font_cache.h"
#include "engine/region.h"
#include "engine/string_object.h"
#include "gdi/device_instance.h"
#include "gdi/drawing_types.h"
#include "gdi/driver_library.h"
#include "gdi/page_call.h"
#include "gdi/path.h"

namespace kt739::gdi {

// EndDoc's flag for a document that was abandoned.
constexpr FLONG ED_ABORTDOC = 0x00000001;

// A bitmap a drawing call reads (an engine bitmap: HBITMAP or its HSURF), and its pixel that
// meets the target rectangle's top-left corner. Its palette, when it has one, gives its
// indices their meaning; without one they are taken as the device's own.
struct bitmap_ref {
    bitmap_ref(HSURF surface, POINTL at = {0, 0}) : bitmap(surface), origin(at) {}
    bitmap_ref(HBITMAP hbm, POINTL at = {0, 0})
        : bitmap(reinterpret_cast<HSURF>(hbm)), origin(at) {}

    HSURF bitmap;
    POINTL origin;
};

class device_context {
  public:
    // Enables an instance of the driver for the printer: DrvEnablePDEV with the DEVMODEW (its
    // bytes with the driver-extra bytes behind it; none when empty), DrvCompletePDEV and
    // DrvEnableSurface. Throws gdi_error. The driver library must outlive the context.
    device_context(const driver_library& driver, HANDLE printer,
                   std::span<const BYTE> devmode = {});
    // Ends an open document as abandoned (DrvEndDoc with ED_ABORTDOC), then DrvDisableSurface
    // and DrvDisablePDEV.
    ~device_context();
    device_context(const device_context&) = delete;
    device_context& operator=(const device_context&) = delete;

    // What the driver answered for the current instance.
    const GDIINFO& gdiinfo() const { return instance_->gdiinfo(); }
    const DEVINFO& devinfo() const { return instance_->devinfo(); }
    HPALETTE palette() const { return instance_->devinfo().hpalDefault; }
    DHPDEV dhpdev() const { return instance_->dhpdev(); }
    HDEV hdev() const { return instance_->hdev(); }
    // The surface DrvEnableSurface returned, its locked SURFOBJ (what every hook receives),
    // size, hook flags and banding mark. Null or zero while no surface is enabled.
    HSURF surface() const { return instance_->surface(); }
    SURFOBJ* surfobj() const { return instance_->surfobj(); }
    SIZEL surface_size() const;
    FLONG hooks() const { return instance_->hooks(); }
    bool banding() const { return instance_->banding(); }

    // Drawing state, in page coordinates, applied to the calls made after it is set: the
    // region every call is clipped to (nothing: no clipping beyond the page), and the brush
    // origin handed to the hooks as it is.
    void set_clip(std::optional<engine::region> clip) { clip_ = std::move(clip); }
    const std::optional<engine::region>& clip() const { return clip_; }
    void set_brush_origin(POINTL origin) { brush_origin_ = origin; }
    POINTL brush_origin() const { return brush_origin_; }

    // The bounds the drawing calls made since the last reset_bounds can touch, in page
    // coordinates, each cut to the clip region but not to the page, as the platform's bounds
    // accumulation keeps them; nothing when none drew. A path counts its outline and half its
    // pen's width, without the margin its bands are played with.
    const std::optional<RECTL>& drawn_bounds() const { return drawn_bounds_; }
    void reset_bounds() { drawn_bounds_.reset(); }

    // Documents and pages. Each throws gdi_error when called out of order or when the job
    // hook answers FALSE. An unbanded page's calls go straight to the driver and end_page
    // calls DrvSendPage; a banding surface's page is recorded and end_page plays it once per
    // band between DrvStartBanding and DrvNextBand, until the driver answers the origin
    // (-1, -1).
    void start_doc(std::u16string_view name);
    void start_page();
    void end_page();
    void end_doc();
    // DrvEndDoc with ED_ABORTDOC; a recorded page is dropped.
    void abort_doc();
    bool in_document() const { return in_document_; }
    bool in_page() const { return in_page_; }
    // The job id DrvStartDoc received for the current or last document; 0 before any.
    DWORD job_id() const { return job_id_; }

    // DrvEscape with the input bytes and room for the output; the driver's answer, or 0 when
    // it has no DrvEscape.
    ULONG escape(ULONG code, std::span<const BYTE> in = {}, std::span<BYTE> out = {});

    // A settings change: enables a new instance with the DEVMODEW (DrvEnablePDEV,
    // DrvCompletePDEV), calls DrvResetPDEV (old, new), disables the old surface and PDEV and
    // enables the new surface. An open document carries on with the new instance; an open page
    // ends with the reset (the old instance closes it), so the next call is start_page. When
    // DrvResetPDEV answers FALSE, the new instance is disabled and the old one kept. When the
    // new surface cannot be enabled, the context is left without one and only reset can
    // give it another.
    void reset(std::span<const BYTE> devmode);

    // Drawing calls, in page coordinates, made inside a page. Colours are RGB 0x00BBGGRR.
    // A rectangle call whose rectangle is empty or inverted draws nothing. On a banding surface
    // each call is recorded (with copies of the bitmaps it reads) and played per band, moved
    // by minus the band origin and clipped to the band; brush, halftone and dither origins
    // stay in page coordinates. A call that misses the band is not sent. A call the surface's
    // hook flags do not name goes to the engine, which draws only on engine bitmaps: on a
    // device surface it answers FALSE and the call throws gdi_error. The image, gradient and
    // text calls refuse coordinates beyond 2^30 pixels either way (gdi_error).
    //
    // A PATCOPY bit blt with a solid brush of the colour.
    void fill_rect(const RECTL& rect, ULONG rgb);
    // Fills an area with a solid brush and a mix (foreground ROP2 in the low byte, background
    // in the next); DrvPaint or EngPaint receive the area as the clip object.
    void paint(const engine::region& area, ULONG rgb, MIX mix = MIX_COPYPEN);
    void paint(std::span<const RECTL> rects, ULONG rgb, MIX mix = MIX_COPYPEN);
    // A bit-block transfer with a ROP4: the source (when the ROP reads one), a solid brush of
    // brush_rgb (when given) and a one-bit mask (when given) selecting the foreground ROP3
    // (low byte) or the background ROP3 (high byte).
    void bit_blt(const RECTL& target, std::optional<bitmap_ref> source, ROP4 rop4,
                 std::optional<ULONG> brush_rgb = std::nullopt,
                 std::optional<bitmap_ref> mask = std::nullopt);
    // Copies the source's pixels, translated to the device's colours.
    void copy_bits(const RECTL& dest, bitmap_ref source);
    // A cosmetic line from (x1, y1) to (x2, y2) with a solid brush and a mix.
    void line(LONG x1, LONG y1, LONG x2, LONG y2, ULONG rgb, MIX mix = MIX_COPYPEN);

    // Images. Each reads a rectangle of a bitmap (its indices through its palette) and goes to
    // the driver's hook when the surface's hook flags name it (HOOK_STRETCHBLT, HOOK_PLGBLT,
    // HOOK_ALPHABLEND, HOOK_TRANSPARENTBLT), else to the engine's service of the same name. The
    // hook receives the whole call in device coordinates with a clip object that cuts it to
    // the band and the clip region; sources are not cut. An empty target or source rectangle
    // draws nothing. Each throws gdi_error for a source that is not an engine bitmap, bad
    // arguments, or a hook or service that answers FALSE.
    //
    // The source rectangle scaled onto dest, which may be mirrored (left > right or
    // top > bottom) to flip the image; the source rectangle is cut to its bitmap. Mode is
    // BLACKONWHITE, WHITEONBLACK, COLORONCOLOR or HALFTONE; the colour adjustment, when given,
    // is handed on (else none), and the halftone origin is the brush origin.
    void stretch_blt(const RECTL& dest, bitmap_area source, ULONG mode = HALFTONE,
                     std::optional<COLORADJUSTMENT> adjustment = std::nullopt);
    // The source rectangle mapped onto the parallelogram whose top-left, top-right and
    // bottom-left corners are the source's (the fourth follows), for rotated, sheared or
    // mirrored images; corners in 28.4 fixed point, or in pixels rounded to a sixteenth.
    void plg_blt(const std::array<POINTFIX, 3>& corners, bitmap_area source, ULONG mode = HALFTONE,
                 std::optional<COLORADJUSTMENT> adjustment = std::nullopt);
    void plg_blt(const std::array<page_point, 3>& corners, bitmap_area source,
                 ULONG mode = HALFTONE, std::optional<COLORADJUSTMENT> adjustment = std::nullopt);
    // The source blended over dest: every source pixel weighted by constant_alpha / 255 and,
    // with per_pixel_alpha, by its own alpha (a 32-bit source with colours premultiplied by
    // the alpha in their top byte). Both rectangles must be in order and the source inside
    // its bitmap; sizes that differ stretch.
    void alpha_blend(const RECTL& dest, bitmap_area source, BYTE constant_alpha = 255,
                     bool per_pixel_alpha = false);
    // The source drawn onto dest (mirrored or stretched as for stretch_blt) except where its
    // pixels hold the transparent index, an index in the source's own format. The source
    // rectangle must lie inside its bitmap.
    void transparent_blt(const RECTL& dest, bitmap_area source, ULONG transparent_index);

    // Gradients: colours interpolated between vertices, to DrvGradientFill (HOOK_GRADIENTFILL)
    // or EngGradientFill, with the vertices' bounding box as the extents and the brush origin
    // as the dither origin. Every mesh names vertices by their index in the span; one outside
    // it throws gdi_error and nothing is drawn. Rectangles run from one vertex to the other,
    // their colour changing along the direction; triangles fill between three vertices.
    void gradient_fill(std::span<const gradient_vertex> vertices,
                       std::span<const GRADIENT_RECT> rects, gradient_direction direction);
    void gradient_fill(std::span<const gradient_vertex> vertices,
                       std::span<const GRADIENT_TRIANGLE> triangles);

    // Paths, made into the engine's path object and sent to DrvFillPath, DrvStrokePath or
    // DrvStrokeAndFillPath (HOOK_FILLPATH, HOOK_STROKEPATH, HOOK_STROKEANDFILLPATH), else to
    // the engine, with solid brushes, MIX_COPYPEN and the brush origin. A pen of width 0 is a
    // cosmetic line; wider ones are geometric, with an identity transform object. An empty
    // path draws nothing; a pen whose width or miter limit is negative or not finite throws
    // gdi_error.
    void fill_path(const path& shape, ULONG rgb, fill_mode rule = fill_mode::alternate);
    void stroke_path(const path& shape, ULONG rgb, const pen& line = {});
    // The fill first, then the outline over it.
    void stroke_and_fill_path(const path& shape, ULONG stroke_rgb, const pen& line, ULONG fill_rgb,
                              fill_mode rule = fill_mode::alternate);

    // Text from (x, y), the first glyph's origin on the baseline, in the font at its size in
    // points times the device's vertical resolution (GDIINFO ulLogPixelsY) over 72, to
    // DrvTextOut (HOOK_TEXTOUT) or EngTextOut. With a background colour the string's
    // background box (from the font's ascent to its descent, along the advances) is the
    // opaque rectangle; underline and strike-out are extra rectangles. Strings of more than
    // detail::glyph_batch_size (16) glyphs reach the driver in batches of 16 (STROBJ pgp
    // null, positions through STROBJ_bEnum), shorter ones with pgp set. A family that is not
    // installed is drawn with the fallback family and the answer says so; a size that is not a
    // positive number, or is too large to draw, throws gdi_error. Empty text draws nothing. The
    // answer is the face drawn with and where the string lies.
    text_face text_out(LONG x, LONG y, std::string_view utf8, const font_spec& font, ULONG rgb,
                       std::optional<ULONG> background = std::nullopt);
    text_face text_out(LONG x, LONG y, std::u16string_view utf16, const font_spec& font, ULONG rgb,
                       std::optional<ULONG> background = std::nullopt);
    // Glyphs placed by the caller, as ExtTextOutW's ETO_GLYPH_INDEX with lpDx and ETO_PDY: the
    // font's glyph handles from (x, y), each next origin one step further, so text shaped
    // elsewhere keeps its kerning and its marks. Otherwise as text_out; a handle outside the
    // font throws gdi_error.
    text_face glyph_out(LONG x, LONG y, std::span<const engine::glyph_step> glyphs,
                        const font_spec& font, ULONG rgb,
                        std::optional<ULONG> background = std::nullopt);

    // The font text calls would draw with, from the document's fonts (so asking again costs no
    // new lookup): its face, file and measures. Throws gdi_error as text_out does.
    font_info describe_font(const font_spec& font);
    // The family that has a glyph for the code point, nearest to the font asked for (the
    // family itself when its face has one); nothing when no installed face has it.
    std::optional<std::string> family_with(const font_spec& font, char32_t code_point);

  private:
    void require_surface(const char* call) const;
    void require_page(const char* call) const;
    detail::page_call new_call(const char* name) const;
    // Sends or records the call; `drawn` is what it can touch when tighter than its bounds.
    void submit(detail::page_call call, std::optional<RECTL> drawn = std::nullopt);
    void submit_path(const char* name, const path& shape, detail::path_drawing drawing,
                     ULONG fill_rgb, fill_mode rule, ULONG stroke_rgb, const pen& line);
    void submit_gradient(const char* name, std::span<const gradient_vertex> vertices,
                         detail::gradient_op op);
    // The document's font for a text call, its arguments checked.
    std::shared_ptr<engine::font_object> document_font(const char* name, const font_spec& font);
    template <class Make>
    text_face submit_text(const char* name, LONG x, LONG y, const font_spec& font, ULONG rgb,
                          std::optional<ULONG> background, Make&& make_string);
    void play_bands(std::vector<detail::page_call> page);

    const driver_library& driver_;
    HANDLE printer_;
    devmode_copy devmode_;
    std::unique_ptr<device_instance> instance_;
    std::optional<engine::region> clip_;
    POINTL brush_origin_{0, 0};
    std::optional<RECTL> drawn_bounds_;
    bool in_document_ = false;
    bool in_page_ = false;
    DWORD job_id_ = 0;
    std::vector<detail::page_call> page_;
    engine::font_cache fonts_; // the document's fonts
};

} // namespace kt739::gdi
