// The platform's font lookup behind match_font, one file per platform: the face it picks for a
// family, weight, slant and size.
#pragma once

#include <optional>
#include <string_view>

#include "engine/fonts/font_object.h"

namespace kt739::engine {

struct found_face {
    engine_string file;
    LONG index = 0;
    engine_string family;
    engine_string style;
    bool named = false;   // the face carries the family asked for (ignoring case)
    bool bold = false;    // semibold or heavier
    bool slanted = false; // italic or oblique
};

// What the lookups throw when a library they need cannot be loaded.
struct lookup_library_missing {};

// The face the platform picks for the family, which may be another family's when that one is
// not installed; nothing when it has no faces at all. Throws std::bad_alloc and
// lookup_library_missing.
std::optional<found_face> find_face(std::string_view family, const font_request& request);

// The face the platform would draw the code point with for the family: the family's own face
// when it has a glyph for it, else the nearest installed face of another family that has one;
// nothing when no installed face has it. Throws std::bad_alloc and lookup_library_missing.
std::optional<found_face> find_covering_face(std::string_view family, const font_request& request,
                                             char32_t code_point);

// Letters compared without case, as font family names are.
bool equal_ignoring_case(std::string_view a, std::string_view b);

} // namespace kt739::engine
