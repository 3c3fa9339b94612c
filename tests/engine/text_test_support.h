// Shared pieces of the font, string and text tests: fonts of the always-installed family,
// FreeType's own rendering of a glyph as the reference, and glyph bitmaps as pixel sets.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "brush_test_support.h"
#include "engine/fonts/font_object.h"
#include "engine/string_object.h"

namespace kt739::engine::test {

using pixel_set = std::set<std::pair<LONG, LONG>>;

inline object_ptr<font_object> font_of(const std::string& family, LONG pixels, LONG weight = 400,
                                       bool italic = false) {
    font_request request;
    request.family = family;
    request.pixel_size = pixels;
    request.weight = weight;
    request.italic = italic;
    return make_font(request);
}

inline object_ptr<font_object> dejavu(LONG pixels) {
    return font_of("DejaVu Sans", pixels);
}

// The size check comes first because a longer tail would make the subtraction wrap and substr
// throw. An empty tail matches every text.
inline bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The pixels of a GLYPHBITS that hold ink, relative to the glyph origin.
inline pixel_set ink_of(const GLYPHBITS& bits) {
    // Each row is padded to a whole byte, so a glyph 9 pixels wide takes (9 + 7) / 8 = 2 bytes per
    // row.
    const auto row_bytes = static_cast<std::size_t>((bits.sizlBitmap.cx + 7) / 8);
    // The bits start at aj inside the structure and run on past its declared size, so they are
    // reached by byte offset and bits must refer to the full glyph in place, not to a copy of the
    // header.
    const BYTE* pixels = reinterpret_cast<const BYTE*>(&bits) + offsetof(GLYPHBITS, aj);
    pixel_set ink;
    for (LONG y = 0; y < bits.sizlBitmap.cy; ++y) {
        for (LONG x = 0; x < bits.sizlBitmap.cx; ++x) {
            // The leftmost pixel is the highest bit: x = 10 tests byte 1 with the mask 0x80 >> 2 =
            // 0x20.
            if ((pixels[static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x / 8)] &
                 (0x80 >> (x % 8))) != 0) {
                ink.insert({bits.ptlOrigin.x + x, bits.ptlOrigin.y + y});
            }
        }
    }
    return ink;
}

// Asks for a single handle in bitmap form, so the result's gdf.pgb can go to ink_of. A count other
// than 1 gives nullptr, which callers must check before reading.
inline const GLYPHDATA* glyph_data(font_object& font, HGLYPH hg) {
    PVOID data = nullptr;
    if (FONTOBJ_cGetGlyphs(&font.fo, FO_GLYPHBITS, 1, &hg, &data) != 1) {
        return nullptr;
    }
    return static_cast<const GLYPHDATA*>(data);
}

// FreeType's own monochrome rendering of the font's face, opened independently.
class freetype_reference {
  public:
    explicit freetype_reference(const font_object& font) {
        FT_Init_FreeType(&library_);
        const std::string file(font.file());
        FT_New_Face(library_, file.c_str(), font.face_index(), &face_);
        // A width of 0 tells FreeType to use the same value as the height.
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(font.pixel_size()));
    }
    ~freetype_reference() {
        // The face belongs to the library, so it is released first.
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    // A copy would hold the same two handles and release them a second time.
    freetype_reference(const freetype_reference&) = delete;
    freetype_reference& operator=(const freetype_reference&) = delete;

    // FreeType answers 0, the missing-glyph index, for a character the face does not map.
    HGLYPH index_of(char32_t c) const { return FT_Get_Char_Index(face_, c); }
    LONG glyph_count() const { return static_cast<LONG>(face_->num_glyphs); }

    struct glyph {
        pixel_set ink; // relative to the glyph origin, y down
        // In 26.6 fixed point, 64 units to the pixel: 640 is 10 pixels.
        FT_Pos advance = 0;
    };

    glyph render(HGLYPH hg) const {
        glyph out;
        // A failed load returns empty ink and a zero advance, so a caller comparing ink alone
        // cannot tell it from a blank glyph.
        if (FT_Load_Glyph(face_, hg, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            return out;
        }
        // The face has one slot that the next load overwrites, which is why the pixels are copied
        // into a set.
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& b = slot->bitmap;
        for (unsigned y = 0; y < b.rows; ++y) {
            for (unsigned x = 0; x < b.width; ++x) {
                if ((b.buffer[y * static_cast<unsigned>(b.pitch) + x / 8] & (0x80 >> (x % 8))) !=
                    0) {
                    // bitmap_top counts upwards from the baseline, so it is negated for y down: a
                    // top of 30 puts the first row at y = -30.
                    out.ink.insert({slot->bitmap_left + static_cast<LONG>(x),
                                    -slot->bitmap_top + static_cast<LONG>(y)});
                }
            }
        }
        out.advance = slot->advance.x;
        return out;
    }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// The pixels of a surface that differ from an index, as a set.
inline pixel_set pixels_not(const surface_object& surface, ULONG background) {
    // The surface must yield a view, as the result is dereferenced unchecked. Coordinates in the
    // set are the view's own, from 0.
    const bitmap_view view = *surface.view();
    pixel_set out;
    for (LONG y = 0; y < view.height(); ++y) {
        for (LONG x = 0; x < view.width(); ++x) {
            if (view.pixel(x, y) != background) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

} // namespace kt739::engine::test
