// Text extents from the engine's font and string objects.
#include "gdi/text_measure.h"

#include <cmath>
#include <cstdio>

#include "engine/fonts/font_object.h"
#include "engine/string_object.h"
#include "gdi/gdi_error.h"
#include "host/kernel.h"
#include "kernel/kernel_control.h"
#include "libraries/library_table.h"

namespace kt739::gdi {

// Turns a font request and a string into the extents the engine gives them. measure_text runs
// check_font_size first, so a size that cannot be drawn is reported before any engine object is
// made. It then makes the font, lays the string out in it and reads the result off both objects.
// Each failure leaves as an exception.
void check_font_size(const char* call, const font_spec& font, LONG dpi) {
    if (!std::isfinite(font.points) || font.points <= 0) {
        throw gdi_error(std::string(call) + ": a font size must be a positive number of points");
    }
    // A point is 1/72 inch: 12 points at 600 dots per inch give 12 * 600 / 72 = 100 pixels.
    const double pixels = std::round(font.points * dpi / 72.0);
    if (dpi <= 0 || pixels > engine::max_pixel_size) {
        char points[32];
        std::snprintf(points, sizeof(points), "%.10g", font.points);
        throw gdi_error(std::string(call) + ": a font of " + points + " points at " +
                        std::to_string(dpi) + " dots per inch cannot be drawn");
    }
}

void throw_font_failure(const char* call, const font_spec& font) {
    if (kernel::driver_last_error() == engine::error_library_missing) {
        throw library_error(std::string(call) + ": " + libraries::load_failures());
    }
    throw_failure(std::string(call) + ": finding a face for font family \"" + font.family + "\"");
}

text_extent measure_text(std::string_view utf8, const font_spec& font, LONG dpi) {
    check_font_size("measure_text", font, dpi);
    SetLastError(ERROR_SUCCESS);
    const engine::object_ptr<engine::font_object> made =
        engine::make_font(font_request_for(font, dpi));
    if (!made) {
        throw_font_failure("measure_text", font);
    }
    const engine::object_ptr<engine::string_object> string =
        engine::make_string_utf8(*made, utf8, POINTL{0, 0});
    if (!string) {
        throw_failure("measure_text: laying out the string");
    }
    return {made->metrics().ascent,      made->metrics().descent,    string->width(),
            std::string(made->family()), std::string(made->style()), made->fell_back()};
}

} // namespace kt739::gdi
