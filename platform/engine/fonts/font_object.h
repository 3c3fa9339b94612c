// Font objects: a FreeType face at one pixel size, found through fontconfig, behind the FONTOBJ
// lent to drivers, with the one-bit glyph bitmaps it renders and keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/engine_memory.h"
#include "host/ddi_types.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kt739::engine {

// A string whose storage counts as the caller's allocation.
using engine_string = std::basic_string<char, std::char_traits<char>, kernel_allocator<char>>;

// The family drawn when the one asked for is not installed; fonts-dejavu-core always has it.
inline constexpr std::string_view fallback_family = "DejaVu Sans";

// Largest em height a font is made at; larger glyphs would not fit a card anyway.
constexpr LONG max_pixel_size = 16384;

// What the front asks for. Weights are LOGFONT's (400 regular, 700 bold).
struct font_request {
    // A fontconfig family name, matched ignoring case, or one of the generic names sans-serif,
    // sans, serif, monospace and mono; empty asks for the fallback family itself.
    std::string family{fallback_family};
    LONG weight = 400; // 1 .. 1000; 0 means 400
    bool italic = false;
    // The em height in device pixels, 1 .. max_pixel_size (see pixels_for_points).
    LONG pixel_size = 0;
    // Dots per inch of the device: FONTOBJ's sizLogResPpi and ulStyleSize; 0 when unknown.
    LONG resolution = 0;
    // The angle of the baseline in tenths of a degree counter-clockwise from the x axis, as
    // LOGFONT's lfEscapement: glyphs are drawn turned by it and advance along it. -3599 .. 3599.
    LONG escapement = 0;
    // A font file to use instead of a lookup (its first face); family is then ignored and a
    // file that cannot be opened is an error, not a fallback.
    std::string file;

    bool operator==(const font_request&) const = default;
};

// The em height in pixels of a size in points on a device of dpi dots per inch, rounded to
// the nearest pixel and at least 1 (the front's conversion).
LONG pixels_for_points(double points, LONG dpi);

// Vertical measures of a font in whole pixels. The baseline runs along the top edge of the row
// a glyph origin is in: ink sitting on it ends in the row above. Offsets are from the origin's
// row, positive down.
struct font_metrics {
    LONG ascent = 0;      // rows above the origin's row that the font's lines reach
    LONG descent = 0;     // rows from the origin's row down, that row included
    LONG line_height = 0; // baseline to baseline
    LONG max_advance = 0;
    LONG underline_top = 0; // first row of an underline
    LONG underline_thickness = 1;
    LONG strikeout_top = 0; // first row of a strike-out bar (negative: above the baseline)
    LONG strikeout_thickness = 1;
};

// FONTOBJ_cGetGlyphs' answer for one glyph handle: its data, or nullptr and the error.
struct glyph_lookup {
    const GLYPHDATA* data = nullptr;
    DWORD error = ERROR_SUCCESS;
};

struct freetype_deleter {
    void operator()(FT_LibraryRec_* library) const noexcept;
    void operator()(FT_FaceRec_* face) const noexcept;
};
using freetype_library = std::unique_ptr<FT_LibraryRec_, freetype_deleter>;
using freetype_face = std::unique_ptr<FT_FaceRec_, freetype_deleter>;

// Where a face came from and how it is drawn; make_font fills it in.
struct font_source {
    engine_string file;
    LONG face_index = 0;
    engine_string family; // the family actually drawn
    engine_string style;
    bool fell_back = false;        // the family asked for was not found
    bool synthetic_bold = false;   // bold asked for, the face is not: outlines are emboldened
    bool synthetic_italic = false; // italic asked for, the face is upright: outlines are slanted
};

class font_object {
  public:
    // Use make_font. Takes the open face, set to its pixel size; allocates the glyph table and
    // throws std::bad_alloc when it cannot.
    font_object(freetype_library library, freetype_face face, font_source source,
                const font_request& request);
    // Frees every cached glyph and leaves the record table.
    ~font_object();
    font_object(const font_object&) = delete;
    font_object& operator=(const font_object&) = delete;

    // The record drivers receive; its address is registered, so FONTOBJ_cGetGlyphs and
    // EngTextOut find this object from it.
    FONTOBJ fo{};

    std::string_view file() const { return source_.file; }
    LONG face_index() const { return source_.face_index; }
    std::string_view family() const { return source_.family; }
    std::string_view style() const { return source_.style; }
    bool fell_back() const { return source_.fell_back; }
    bool synthetic_bold() const { return source_.synthetic_bold; }
    bool synthetic_italic() const { return source_.synthetic_italic; }
    LONG pixel_size() const { return pixel_size_; }
    LONG escapement() const { return escapement_; }
    const font_metrics& metrics() const { return metrics_; }
    // Whole pixels that synthetic emboldening adds to every glyph's advance; 0 for a face drawn
    // as it is.
    LONG synthetic_advance() const noexcept;
    // The baseline's direction as a unit vector in device coordinates (y down): (1, 0) for
    // horizontal text.
    double direction_x() const { return direction_x_; }
    double direction_y() const { return direction_y_; }

    // Glyph handles are the face's glyph indices, 0 .. glyph_count() - 1.
    ULONG glyph_count() const { return glyph_count_; }
    // The glyph for a Unicode code point through the face's charmap; 0 (the face's missing
    // glyph) when it has none.
    HGLYPH glyph_index(char32_t code_point) const noexcept;

    // The glyph's data, rendered on first use and kept for the font's life (so the pointer
    // stays valid past the next call): fxD the advance's length in 28.4 and ptqD the advance
    // along the baseline in 32.32 device coordinates, gdf.pgb a one-bit GLYPHBITS
    // (rows padded to whole bytes, first pixel in the high bit, 1 = ink) whose ptlOrigin is
    // the bitmap's top-left relative to the glyph origin on the baseline. A glyph without ink
    // is a 1 x 1 bitmap holding 0; an inked glyph of one pixel is widened to 2 x 1 so that it
    // never reads as empty. A turned font's glyphs are turned outlines, drawn unhinted. A handle
    // outside the face: ERROR_INVALID_PARAMETER; a bitmap-only face cannot turn its glyphs:
    // ERROR_GEN_FAILURE. Thread-safe.
    glyph_lookup glyph(HGLYPH hg) noexcept;

  private:
    glyph_lookup render(HGLYPH hg) noexcept;

    freetype_library library_;
    freetype_face face_;
    font_source source_;
    LONG pixel_size_;
    LONG escapement_;
    double direction_x_;
    double direction_y_;
    ULONG glyph_count_;
    font_metrics metrics_;
    mutable std::mutex mutex_;         // the face and the table are used by one caller at a time
    engine_vector<GLYPHDATA*> glyphs_; // one kernel block per rendered glyph, null until then
};

// The platform's ERROR_MOD_NOT_FOUND: a library that fonts are made with cannot be loaded;
// libraries::load_failures() says which and why.
constexpr DWORD error_library_missing = 126;

// A font for the request. A family that is not installed falls back to fallback_family (and
// says so in fell_back); missing bold or italic faces are synthesized from the regular one.
// nullptr when the request is invalid (pixel size outside 1 .. max_pixel_size, weight outside
// 0 .. 1000, escapement outside -3599 .. 3599: ERROR_INVALID_PARAMETER), no face can be found or
// opened (ERROR_FILE_NOT_FOUND; a file that is not a font: ERROR_INVALID_PARAMETER), FreeType or
// the font lookup's library cannot be loaded (error_library_missing), FreeType cannot start
// (ERROR_GEN_FAILURE) or memory runs out (ERROR_NOT_ENOUGH_MEMORY).
object_ptr<font_object> make_font(const font_request& request) noexcept;

// The font behind a FONTOBJ the engine lent, or nullptr.
font_object* find_font(const FONTOBJ* pfo) noexcept;

} // namespace kt739::engine
