// The FreeType functions the engine's fonts use, from the library loaded on first use.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "libraries/library_table.h"

#define KT739_FREETYPE_FUNCTIONS(X)                                                                \
    X(FT_Init_FreeType)                                                                            \
    X(FT_Done_FreeType)                                                                            \
    X(FT_New_Face)                                                                                 \
    X(FT_Done_Face)                                                                                \
    X(FT_Select_Charmap)                                                                           \
    X(FT_Set_Pixel_Sizes)                                                                          \
    X(FT_Get_Char_Index)                                                                           \
    X(FT_Get_Sfnt_Table)                                                                           \
    X(FT_MulFix)                                                                                   \
    X(FT_Load_Glyph)                                                                               \
    X(FT_Outline_EmboldenXY)                                                                       \
    X(FT_Outline_Transform)                                                                        \
    X(FT_Render_Glyph)

namespace kt739::libraries {

struct freetype_functions {
    KT739_FREETYPE_FUNCTIONS(KT739_LIBRARY_ENTRY)
};

// FreeType's table, loaded by the first call from any thread. Every face the engine holds was
// opened through it, so code working on a face may take its functions without asking again.
// Throws std::bad_alloc on the first call when memory runs out.
const library_table<freetype_functions>& freetype();

} // namespace kt739::libraries
