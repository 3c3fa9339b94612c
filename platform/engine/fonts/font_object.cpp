// Font objects: opening the face a request names at its pixel size, the font's measures and
// FONTOBJ record, and the lookup of fonts by their record.
#include "engine/fonts/font_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "engine/fonts/font_match.h"
#include "engine/object_registry.h"
#include "host/kernel.h"
#include "libraries/freetype_functions.h"

namespace kt739::engine {
namespace {

using libraries::freetype;

// Numbers are shared by all threads through the atomic counter. When it wraps round to 0 another
// is drawn, so 0 is never handed out.
ULONG next_uniq() {
    static std::atomic<ULONG> counter{0};
    ULONG value = ++counter;
    return value == 0 ? ++counter : value;
}

// 26.6 fixed point to whole pixels, rounded to nearest.
LONG round_pixels(FT_Pos value) {
    // Adding 32, half a pixel, before the shift rounds: 90 (1.41 pixels) gives 122 >> 6 = 1, and
    // 96 (1.5 pixels) gives 128 >> 6 = 2.
    return static_cast<LONG>((value + 32) >> 6);
}

// Font units to 26.6 at the face's current size.
FT_Pos scaled(FT_Face face, FT_Long units) {
    // y_scale is a 16.16 factor. With 2048 units to the em at 16 pixels it is 0.5, so 150 units
    // become 75, a little over one pixel.
    return freetype().functions.FT_MulFix(units, face->size->metrics.y_scale);
}

// Reads the face's current size, so FT_Set_Pixel_Sizes must have succeeded before this runs.
font_metrics measure(FT_Face face, LONG pixel_size) {
    const FT_Size_Metrics& size = face->size->metrics;
    font_metrics m;
    // Ascender and descender are already whole pixels (rounded outward) for scaled faces.
    m.ascent = static_cast<LONG>((size.ascender + 63) >> 6);
    // FreeType's descender is negative below the baseline; negated and rounded up, -256 becomes 4
    // rows.
    m.descent = static_cast<LONG>((-size.descender + 63) >> 6);
    // Never less than ascent plus descent, so that neighbouring lines do not overlap when the face
    // states a smaller height.
    m.line_height = std::max(round_pixels(size.height), m.ascent + m.descent);
    m.max_advance = round_pixels(size.max_advance);
    // Bitmap faces have no font units to scale, and some faces state no thickness; both get a bar
    // of a fourteenth of the em, at least one pixel, starting one row below the origin's row.
    if (!FT_IS_SCALABLE(face) || face->underline_thickness <= 0) {
        m.underline_thickness = std::max<LONG>(1, pixel_size / 14);
        m.underline_top = 1;
    } else {
        // FreeType gives the centre of the underline, above the baseline when positive.
        const FT_Pos thickness = scaled(face, face->underline_thickness);
        // The sign flips because rows count downward. A centre 1.5 pixels below the baseline
        // becomes 96, and with a thickness of 64 the top is 96 - 32 = 64, which is row 1.
        const FT_Pos centre = -scaled(face, face->underline_position);
        m.underline_thickness = std::max<LONG>(1, round_pixels(thickness));
        m.underline_top = round_pixels(centre - thickness / 2);
    }
    const auto* os2 =
        static_cast<const TT_OS2*>(freetype().functions.FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an OS/2 table the face does not have with version 0xFFFF, so a non-null
    // pointer alone is not enough.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        // The OS/2 table gives the top of the bar, above the baseline.
        m.strikeout_thickness = std::max<LONG>(1, round_pixels(scaled(face, os2->yStrikeoutSize)));
        m.strikeout_top = -round_pixels(scaled(face, os2->yStrikeoutPosition));
    } else {
        m.strikeout_thickness = m.underline_thickness;
        // Centres the bar about three tenths of the ascent above the baseline: ascent 20 and
        // thickness 2 give -6 - 1 = -7, covering rows -7 and -6.
        m.strikeout_top = -(m.ascent * 3 / 10) - m.strikeout_thickness / 2;
    }
    return m;
}

// The Win32 error for a FreeType error while opening a face.
DWORD open_error(FT_Error error) {
    // FT_ERROR_BASE drops the module bits an error code may carry, so the cases match whichever
    // module reported it.
    switch (FT_ERROR_BASE(error)) {
    case FT_Err_Cannot_Open_Resource:
        return ERROR_FILE_NOT_FOUND;
    case FT_Err_Unknown_File_Format:
    case FT_Err_Invalid_File_Format:
    case FT_Err_Invalid_Argument:
    case FT_Err_Invalid_Pixel_Size:
        return ERROR_INVALID_PARAMETER;
    case FT_Err_Out_Of_Memory:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The cosine and sine of an angle in tenths of a degree, exact for the quarter turns.
double cosine(LONG tenths) {
    constexpr double quarter_turns[] = {1, 0, -1, 0};
    // The double remainder keeps the index in 0 .. 3 for negative angles: -1800 gives -2, then 2,
    // and so -1. Going through std::cos would leave tiny residues where a quarter turn needs an
    // exact 0.
    return tenths % 900 == 0 ? quarter_turns[((tenths / 900) % 4 + 4) % 4]
                             : std::cos(tenths * (std::numbers::pi / 1800));
}

double sine(LONG tenths) {
    // The sine is the cosine a quarter turn earlier, and multiples of 900 stay multiples, so it is
    // exact for the same angles.
    return cosine(tenths - 900);
}

object_ptr<font_object> fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// A font file named directly: its names come from the face, and the synthesis flags from what
// the face says of its own style.
font_source source_of_file(const font_request& request, FT_Face face) {
    // face_index stays 0 and fell_back false, as a named file is opened at its first face and
    // nothing is substituted. FreeType may leave either name null, which becomes an empty string.
    font_source source;
    source.file = engine_string(request.file);
    source.family = engine_string(face->family_name != nullptr ? face->family_name : "");
    source.style = engine_string(face->style_name != nullptr ? face->style_name : "");
    source.synthetic_bold =
        is_bold_weight(request.weight) && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    source.synthetic_italic = request.italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    return source;
}

} // namespace

void freetype_deleter::operator()(FT_LibraryRec_* library) const noexcept {
    freetype().functions.FT_Done_FreeType(library);
}

void freetype_deleter::operator()(FT_FaceRec_* face) const noexcept {
    freetype().functions.FT_Done_Face(face);
}

LONG pixels_for_points(double points, LONG dpi) {
    // For example 10 points at 96 dpi are 13.33 pixels, giving 13.
    const double pixels = std::round(points * dpi / 72.0);
    // Written as a negation so that NaN also ends up as 1, along with zero and negative sizes.
    if (!(pixels >= 1.0)) {
        return 1;
    }
    // The limit is applied before the cast, so a huge value never reaches the conversion to LONG.
    return pixels >= max_pixel_size ? max_pixel_size : static_cast<LONG>(pixels);
}

// Members are initialised in the order the class declares them: face_ must precede glyph_count_
// and metrics_, which read it, and glyph_count_ must precede glyphs_, which it sizes. direction_y_
// is negated because device y grows downward, so an escapement of 900 points along (0, -1).
font_object::font_object(freetype_library library, freetype_face face, font_source source,
                         const font_request& request)
    : library_(std::move(library)), face_(std::move(face)), source_(std::move(source)),
      pixel_size_(request.pixel_size), escapement_(request.escapement),
      direction_x_(cosine(request.escapement)), direction_y_(-sine(request.escapement)),
      glyph_count_(static_cast<ULONG>(face_->num_glyphs)),
      metrics_(measure(face_.get(), request.pixel_size)), glyphs_(glyph_count_, nullptr) {
    const ULONG uniq = next_uniq();
    fo.iUniq = uniq;
    fo.iFace = static_cast<ULONG>(source_.face_index) + 1;
    // A negative advance would turn into a huge unsigned width, hence the floor of 0.
    fo.cxMax = static_cast<ULONG>(std::max<LONG>(metrics_.max_advance, 0));
    // Scalable faces are reported as TrueType, the outline kind drivers know.
    fo.flFontType = FT_IS_SCALABLE(face_.get()) ? FO_TYPE_TRUETYPE : FO_TYPE_RASTER;
    fo.iTTUniq = uniq;
    fo.iFile = uniq;
    fo.sizLogResPpi = SIZEL{request.resolution, request.resolution};
    // Pixels back to points, rounded to nearest: 50 pixels at 300 dpi give (3600 + 150) / 300 =
    // 12. An unknown resolution gives 0 and avoids the division.
    fo.ulStyleSize =
        request.resolution > 0
            ? static_cast<ULONG>((std::int64_t{request.pixel_size} * 72 + request.resolution / 2) /
                                 request.resolution)
            : 0;
}

font_object::~font_object() {
    // The record leaves the table first, so it can no longer be looked up while the glyphs are
    // being freed. The members follow in reverse order of declaration, which closes the face
    // before its library.
    unregister_record(&fo);
    for (GLYPHDATA* glyph : glyphs_) {
        kernel::release(glyph);
    }
}

HGLYPH font_object::glyph_index(char32_t code_point) const noexcept {
    // The face is shared with glyph rendering, and FreeType does not allow one face to be used
    // from several threads at once.
    const std::lock_guard lock(mutex_);
    return freetype().functions.FT_Get_Char_Index(face_.get(), code_point);
}

object_ptr<font_object> make_font(const font_request& request) noexcept {
    // Full turns are refused, not reduced, and a weight of 0 passes because it means regular.
    if (request.pixel_size < 1 || request.pixel_size > max_pixel_size || request.weight < 0 ||
        request.weight > 1000 || request.escapement <= -3600 || request.escapement >= 3600) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    try {
        if (!freetype().loaded()) {
            return fail(error_library_missing);
        }
        const libraries::freetype_functions& ft = freetype().functions;
        DWORD error = ERROR_SUCCESS;
        std::optional<font_source> source;
        if (request.file.empty()) {
            source = match_font(request, error);
            if (!source) {
                return fail(error);
            }
        }
        FT_Library raw_library = nullptr;
        if (ft.FT_Init_FreeType(&raw_library) != 0) {
            return fail(ERROR_GEN_FAILURE);
        }
        // Owned from here on, so each later return releases it. Being declared before the face, it
        // is also destroyed after it.
        freetype_library library(raw_library);
        // The conditional yields a copy in both cases, kept alive by the reference, so path does
        // not depend on source staying unchanged.
        const engine_string& path = source ? source->file : engine_string(request.file);
        FT_Face raw_face = nullptr;
        const FT_Error opened =
            ft.FT_New_Face(raw_library, path.c_str(), source ? source->face_index : 0, &raw_face);
        if (opened != 0) {
            return fail(open_error(opened));
        }
        freetype_face face(raw_face);
        // The result is not checked: a face without a Unicode charmap is still accepted.
        ft.FT_Select_Charmap(raw_face, FT_ENCODING_UNICODE);
        // A width of 0 means the same as the height. A bitmap-only face with no strike of this
        // size fails here, which open_error reports as ERROR_INVALID_PARAMETER.
        const FT_Error sized =
            ft.FT_Set_Pixel_Sizes(raw_face, 0, static_cast<FT_UInt>(request.pixel_size));
        if (sized != 0) {
            return fail(open_error(sized));
        }
        if (!source) {
            source = source_of_file(request, raw_face);
        }
        object_ptr<font_object> font = make_object<font_object>(std::move(library), std::move(face),
                                                                std::move(*source), request);
        if (!font) {
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        // Registered only once the object is complete. The class cannot be copied, so the address
        // of fo stays the same until the destructor removes it.
        register_record(&font->fo, object_kind::font, font.get());
        return font;
    } catch (const std::bad_alloc&) {
        // The function is noexcept, so running out of memory in the lookup, the strings or the
        // glyph table has to be turned into an error here; unwinding has already released the face
        // and library.
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

font_object* find_font(const FONTOBJ* pfo) noexcept {
    return find_by_record<font_object>(pfo, object_kind::font);
}

} // namespace kt739::engine
