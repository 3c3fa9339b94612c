// Measuring text before drawing it, as an application asks for a font's metrics and a string's
// extent: answered by the engine's fonts, never by the driver.
#pragma once

#include <string>
#include <string_view>

#include "gdi/drawing_types.h"
#include "host/win32_types.h"

namespace kt739::gdi {

struct text_extent {
    LONG ascent = 0;    // rows above the baseline the font's lines reach
    LONG descent = 0;   // rows from the baseline down
    LONG width = 0;     // the sum of the advances
    std::string family; // the family the text is drawn with
    std::string style;
    bool fell_back = false; // the family asked for is not installed
};

// gdi_error "CALL: ..." when the font's size is not a positive number of points or is too large
// to draw at `dpi` dots per inch.
void check_font_size(const char* call, const font_spec& font, LONG dpi);

// Throws for a font the engine could not make: library_error "CALL: cannot load ..." when a
// font library is missing, else gdi_error "CALL: finding a face for font family ... failed".
[[noreturn]] void throw_font_failure(const char* call, const font_spec& font);

// The string in the font at `dpi` dots per inch, laid out the way text_out lays it out. Throws
// gdi_error for a size text_out refuses, when no face can be found at all or when the string
// cannot be laid out, and library_error when the font libraries cannot be loaded.
text_extent measure_text(std::string_view utf8, const font_spec& font, LONG dpi);

} // namespace kt739::gdi
