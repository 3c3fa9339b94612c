// Measuring text before drawing it, as an application asks for a font's metrics and a string's
// extent: answered by the engine's fonts, never by the driver.
#pragma once

#include <string>
#include <string_view>

#include "gdi/drawing_types.h"
#include "host/win32_types.h"

namespace kt739::tools {

struct text_extent {
    LONG ascent = 0;    // rows above the baseline the font's lines reach
    LONG descent = 0;   // rows from the baseline down
    LONG width = 0;     // the sum of the advances
    std::string family; // the family the text is drawn with
    std::string style;
    bool fell_back = false; // the family asked for is not installed
};

// The string in the font at `dpi` dots per inch, made the way the front's text_out makes it.
// output_error when no face can be found at all.
text_extent measure_text(std::string_view utf8, const gdi::font_spec& font, LONG dpi);

} // namespace kt739::tools
