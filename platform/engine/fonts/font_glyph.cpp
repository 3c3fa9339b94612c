// Glyph rendering: FreeType's monochrome rasterizer turned into GLYPHDATA and GLYPHBITS blocks
// that each font keeps, and the service FONTOBJ_cGetGlyphs.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/fonts/font_object.h"
#include "host/engine.h"
#include "host/kernel.h"
#include "libraries/freetype_functions.h"

namespace kt739::engine {
namespace {

using libraries::freetype;

// Slant of a synthesized italic: x moves by tan 12 degrees of y, in 16.16.
constexpr FT_Fixed oblique_shear = 0x0366A;

// The GLYPHBITS of a glyph follows its GLYPHDATA in the same block.
constexpr std::size_t bits_offset =
    (sizeof(GLYPHDATA) + alignof(GLYPHBITS) - 1) / alignof(GLYPHBITS) * alignof(GLYPHBITS);

DWORD render_error(FT_Error error) {
    switch (FT_ERROR_BASE(error)) {
    case FT_Err_Out_Of_Memory:
        return ERROR_NOT_ENOUGH_MEMORY;
    case FT_Err_Invalid_Glyph_Index:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The row of a FreeType bitmap counted from the top, whichever way its rows run.
const unsigned char* source_row(const FT_Bitmap& bitmap, unsigned y) {
    const int pitch = bitmap.pitch;
    const unsigned from_start = pitch >= 0 ? y : bitmap.rows - 1 - y;
    return bitmap.buffer + static_cast<std::ptrdiff_t>(from_start) * (pitch >= 0 ? pitch : -pitch);
}

// Row y of the bitmap as one-bit pixels, most significant bit first, into out (zeroed, at least
// (width + 7) / 8 bytes): monochrome rows are copied a byte at a time with the bits past the
// width cleared; a gray embedded bitmap is thresholded at half coverage.
void copy_row(const FT_Bitmap& bitmap, unsigned y, BYTE* out) {
    const unsigned char* row = source_row(bitmap, y);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        const unsigned bytes = (bitmap.width + 7) / 8;
        std::memcpy(out, row, bytes);
        if (bitmap.width % 8 != 0) {
            out[bytes - 1] = static_cast<BYTE>(out[bytes - 1] & (0xFF00u >> (bitmap.width % 8)));
        }
        return;
    }
    for (unsigned x = 0; x < bitmap.width; ++x) {
        if (row[x] >= 128) {
            out[x >> 3] = static_cast<BYTE>(out[x >> 3] | (0x80u >> (x & 7)));
        }
    }
}

bool has_ink(const FT_Bitmap& bitmap) {
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* row = source_row(bitmap, y);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            const unsigned whole = bitmap.width / 8;
            if (std::any_of(row, row + whole, [](unsigned char b) { return b != 0; }) ||
                (bitmap.width % 8 != 0 && (row[whole] & (0xFF00u >> (bitmap.width % 8))) != 0)) {
                return true;
            }
        } else if (std::any_of(row, row + bitmap.width,
                               [](unsigned char level) { return level >= 128; })) {
            return true;
        }
    }
    return false;
}

// Emboldening thickens strokes by a 24th of the em, in whole pixels so advances stay whole.
FT_Pos embolden_strength(FT_Face face) {
    const FT_Pos strength =
        freetype().functions.FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
    return std::max<FT_Pos>(64, (strength + 32) & ~FT_Pos{63});
}

// How a glyph is turned: the rotation of its outline in 16.16 (y up), none for upright text.
struct glyph_turn {
    bool turned = false;
    FT_Matrix rotation{0x10000, 0, 0, 0x10000};
};

// Loads a glyph into the face's slot, synthesizes bold or italic from its outline when the
// face lacks them, turns it and rasterizes it without anti-aliasing. Upright glyphs are hinted;
// turned ones are not, since hinting fits stems to a grid they no longer run along. advance:
// 26.6 along the baseline, emboldening included. A bitmap glyph cannot be turned.
FT_Error rasterize(FT_Face face, HGLYPH hg, const font_source& source, const glyph_turn& turn,
                   FT_Pos& advance) {
    const libraries::freetype_functions& ft = freetype().functions;
    const FT_Error error = ft.FT_Load_Glyph(
        face, hg, turn.turned ? FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO);
    if (error != 0) {
        return error;
    }
    FT_GlyphSlot slot = face->glyph;
    advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (source.synthetic_bold) {
            const FT_Pos strength = embolden_strength(face);
            ft.FT_Outline_EmboldenXY(&slot->outline, strength, strength);
            advance += strength;
        }
        if (source.synthetic_italic) {
            const FT_Matrix shear{0x10000, oblique_shear, 0, 0x10000};
            ft.FT_Outline_Transform(&slot->outline, &shear);
        }
        if (turn.turned) {
            ft.FT_Outline_Transform(&slot->outline, &turn.rotation);
        }
    } else if (turn.turned) {
        return FT_Err_Invalid_Glyph_Format;
    }
    return ft.FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
}

// The slot's bitmap as one kernel block: the GLYPHDATA, then its GLYPHBITS. nullptr when
// memory runs out.
GLYPHDATA* make_glyph(const FT_GlyphSlotRec& slot, HGLYPH hg, FT_Pos advance, double direction_x,
                      double direction_y) {
    const FT_Bitmap& bitmap = slot.bitmap;
    const bool ink = has_ink(bitmap);
    const auto ink_width = static_cast<LONG>(bitmap.width);
    // A single inked pixel gets a blank second column: drivers take 1 x 1 for "no ink".
    const LONG width = !ink ? 1 : std::max<LONG>(ink_width, bitmap.rows == 1 ? 2 : 1);
    const LONG rows = ink ? static_cast<LONG>(bitmap.rows) : 1;
    const auto row_bytes = static_cast<std::size_t>((width + 7) / 8);
    const std::size_t size =
        bits_offset + std::max(sizeof(GLYPHBITS), offsetof(GLYPHBITS, aj) +
                                                      row_bytes * static_cast<std::size_t>(rows));
    void* block = kernel::allocate(size, true);
    if (block == nullptr) {
        return nullptr;
    }
    auto* data = new (block) GLYPHDATA{};
    auto* bits = new (static_cast<BYTE*>(block) + bits_offset) GLYPHBITS{};
    BYTE* pixels = reinterpret_cast<BYTE*>(bits) + offsetof(GLYPHBITS, aj);
    for (unsigned y = 0; ink && y < bitmap.rows; ++y) {
        copy_row(bitmap, y, pixels + y * row_bytes);
    }
    const LONG left = ink ? slot.bitmap_left : 0;
    const LONG top = ink ? -slot.bitmap_top : 0;
    bits->ptlOrigin = POINTL{left, top};
    bits->sizlBitmap = SIZEL{width, rows};

    const auto advance_pixels = static_cast<LONG>((advance + 32) >> 6);
    data->gdf.pgb = bits;
    data->hg = hg;
    data->fxD = advance_pixels * 16;
    if (ink) {
        data->fxA = left * 16;
        data->fxAB = (left + ink_width) * 16;
        data->fxInkTop = -top * 16;
        data->fxInkBottom = (-top - rows) * 16;
        data->rclInk = RECTL{left, top, left + ink_width, top + rows};
    }
    constexpr double unit = 4294967296.0; // 1 in 32.32
    data->ptqD = POINTQF{std::llround(advance_pixels * direction_x * unit),
                         std::llround(advance_pixels * direction_y * unit)};
    return data;
}

} // namespace

glyph_lookup font_object::glyph(HGLYPH hg) noexcept {
    if (hg >= glyph_count_) {
        return {nullptr, ERROR_INVALID_PARAMETER};
    }
    const std::lock_guard lock(mutex_);
    if (const GLYPHDATA* cached = glyphs_[hg]) {
        return {cached, ERROR_SUCCESS};
    }
    return render(hg);
}

LONG font_object::synthetic_advance() const noexcept {
    if (!source_.synthetic_bold) {
        return 0;
    }
    const std::lock_guard lock(mutex_);
    return static_cast<LONG>(embolden_strength(face_.get()) >> 6);
}

glyph_lookup font_object::render(HGLYPH hg) noexcept {
    glyph_turn turn;
    if (escapement_ != 0) {
        // Counter-clockwise in FreeType's y-up space is counter-clockwise on the page too.
        constexpr double one = 65536.0;
        turn.turned = true;
        const auto c = static_cast<FT_Fixed>(std::lround(direction_x_ * one));
        const auto s = static_cast<FT_Fixed>(std::lround(-direction_y_ * one));
        turn.rotation = FT_Matrix{c, -s, s, c};
    }
    FT_Pos advance = 0;
    const FT_Error error = rasterize(face_.get(), hg, source_, turn, advance);
    if (error != 0) {
        return {nullptr, render_error(error)};
    }
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return {nullptr, ERROR_GEN_FAILURE};
    }
    GLYPHDATA* data = make_glyph(*face_->glyph, hg, advance, direction_x_, direction_y_);
    if (data == nullptr) {
        return {nullptr, ERROR_NOT_ENOUGH_MEMORY};
    }
    glyphs_[hg] = data;
    return {data, ERROR_SUCCESS};
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

// The DDI allows one glyph a call and treats any count as one.
KT_EXPORT ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG, HGLYPH* phg,
                                            PVOID* ppvGlyph) {
    font_object* font = find_font(pfo);
    if (font == nullptr || iMode != FO_GLYPHBITS || phg == nullptr || ppvGlyph == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const glyph_lookup found = font->glyph(*phg);
    if (found.data == nullptr) {
        SetLastError(found.error);
        return 0;
    }
    *ppvGlyph = const_cast<GLYPHDATA*>(found.data);
    return 1;
}

} // extern "C"
