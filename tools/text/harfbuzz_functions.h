// The HarfBuzz functions text layout uses, from the library loaded the first time text is
// shaped.
#pragma once

#include <hb.h>

#include "libraries/library_table.h"

#define KT739_HARFBUZZ_FUNCTIONS(X)                                                                \
    X(hb_blob_create_from_file_or_fail)                                                            \
    X(hb_blob_destroy)                                                                             \
    X(hb_face_create)                                                                              \
    X(hb_face_destroy)                                                                             \
    X(hb_font_create)                                                                              \
    X(hb_font_destroy)                                                                             \
    X(hb_font_set_scale)                                                                           \
    X(hb_font_get_nominal_glyph)                                                                   \
    X(hb_buffer_create)                                                                            \
    X(hb_buffer_destroy)                                                                           \
    X(hb_buffer_add_utf8)                                                                          \
    X(hb_buffer_guess_segment_properties)                                                          \
    X(hb_buffer_get_glyph_infos)                                                                   \
    X(hb_buffer_get_glyph_positions)                                                               \
    X(hb_shape)                                                                                    \
    X(hb_unicode_funcs_get_default)                                                                \
    X(hb_unicode_general_category)

namespace kt739::tools {

struct harfbuzz_functions {
    KT739_HARFBUZZ_FUNCTIONS(KT739_LIBRARY_ENTRY)
};

// HarfBuzz's functions, the library loaded by the first call from any thread. Throws
// gdi::library_error "shaping text: cannot load ..." when it cannot be loaded.
const harfbuzz_functions& harfbuzz();

} // namespace kt739::tools
