// Finding the font file for a request through fontconfig, with the fallback family when the
// family asked for is not installed.
#pragma once

#include <optional>

#include "engine/fonts/font_object.h"

namespace kt739::engine {

// The face fontconfig picks for the request's family, weight, slant and pixel size. A family
// counts as found when the face fontconfig answers carries that name (ignoring case) or when a
// generic name was asked for; otherwise the fallback family is looked up instead and fell_back
// is set. Bold or italic asked for and not in the face sets the synthetic flags. Nothing when
// fontconfig answers nothing or the fallback family is not installed either
// (ERROR_FILE_NOT_FOUND), the lookup's library cannot be loaded (error_library_missing), or
// memory runs out (ERROR_NOT_ENOUGH_MEMORY).
std::optional<font_source> match_font(const font_request& request, DWORD& error) noexcept;

// The family to draw a code point in that the request's face has no glyph for: of the installed
// faces that have one, the one nearest to the request (fontconfig's order of preference for the
// family, weight and slant). Nothing when no installed face has it (ERROR_FILE_NOT_FOUND), the
// lookup's library cannot be loaded (error_library_missing) or memory runs out
// (ERROR_NOT_ENOUGH_MEMORY).
std::optional<engine_string> family_covering(const font_request& request, char32_t code_point,
                                             DWORD& error) noexcept;

// Whether a LOGFONT weight asks for a bold face (semibold and heavier).
constexpr bool is_bold_weight(LONG weight) {
    return weight >= 600;
}

} // namespace kt739::engine
