// Text extents from the engine's font and string objects.
#include "printing/text_measure.h"

#include "base/command_error.h"
#include "base/text.h"
#include "engine/font_object.h"
#include "engine/string_object.h"

namespace kt739::tools {

text_extent measure_text(std::string_view utf8, const gdi::font_spec& font, LONG dpi) {
    // Built by the front's own conversion from specification and dpi, so that measured and drawn
    // text use the same font.
    const engine::font_request request = gdi::font_request_for(font, dpi);
    const engine::object_ptr<engine::font_object> made = engine::make_font(request);
    if (!made) {
        throw output_error("no font face can be found for the family " + quote(font.family));
    }
    // Laid out at the origin, since only the width is wanted and nothing is drawn.
    const engine::object_ptr<engine::string_object> string =
        engine::make_string_utf8(*made, utf8, POINTL{0, 0});
    if (!string) {
        throw output_error("the text " + quote(utf8) + " cannot be laid out");
    }
    // The values follow the order of text_extent's fields; the names are copied into strings of
    // their own because the font object is local.
    return {made->metrics().ascent,      made->metrics().descent,    string->width(),
            std::string(made->family()), std::string(made->style()), made->fell_back()};
}

} // namespace kt739::tools
