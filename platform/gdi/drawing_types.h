// The values an application passes to the front's drawing calls for images, gradients, paths
// and text, and what a text call answers about the face it drew with.
#pragma once

#include <string>

#include "engine/fonts/font_object.h"
#include "host/ddi_types.h"

namespace kt739::gdi {

// A rectangle of an engine bitmap (HBITMAP or its HSURF) that a stretching call reads. Its
// palette, when it has one, gives its indices their meaning; without one they are taken as the
// device's own.
struct bitmap_area {
    bitmap_area(HSURF surface, const RECTL& area) : bitmap(surface), rect(area) {}
    bitmap_area(HBITMAP hbm, const RECTL& area)
        : bitmap(reinterpret_cast<HSURF>(hbm)), rect(area) {}

    HSURF bitmap;
    RECTL rect;
};

// A point on the page in pixels, whole or fractional; the front keeps a sixteenth of a pixel.
struct page_point {
    double x;
    double y;
};

// A corner of a gradient: a page position and its colour, RGB 0x00BBGGRR.
struct gradient_vertex {
    LONG x;
    LONG y;
    ULONG rgb;
};

// Which way a rectangle's colour runs: from its left edge to its right, or top to bottom.
enum class gradient_direction { horizontal, vertical };

// Which pixels a path's figures enclose: those an odd number of edges surround, or those with
// a non-zero winding number.
enum class fill_mode { alternate, winding };

enum class line_cap : ULONG { round = ENDCAP_ROUND, square = ENDCAP_SQUARE, flat = ENDCAP_BUTT };
enum class line_join : ULONG { round = JOIN_ROUND, bevel = JOIN_BEVEL, miter = JOIN_MITER };

// How a path is stroked. A width of 0 is a cosmetic line, one pixel wide whatever the device;
// any other width is a geometric line of that many pixels with the caps and joins, a miter
// join that would reach further than miter_limit times the width being bevelled.
struct pen {
    double width = 0;
    line_cap cap = line_cap::round;
    line_join join = line_join::round;
    double miter_limit = 10;
};

// A font as an application names it. The family is a fontconfig family name (ignoring case)
// or sans-serif, serif or monospace; a family that is not installed is drawn with the fallback
// family, and text_out says so. The size is in points, at the device's vertical resolution.
struct font_spec {
    std::string family = "DejaVu Sans";
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    // The baseline's angle in tenths of a degree counter-clockwise, as LOGFONT's lfEscapement
    // (-3599 .. 3599); turned text has no underline or strike-out.
    LONG escapement = 0;
};

// A font as the front would draw it, asked for before drawing (GetTextMetrics, and the face's
// file for whoever lays text out with it).
struct font_info {
    std::string family; // the family actually drawn
    std::string style;
    std::string file; // the font file, and its face
    LONG face_index = 0;
    LONG pixel_size = 0; // the em height in device pixels
    LONG ascent = 0;     // rows above the baseline the font's lines reach
    LONG descent = 0;    // rows from the baseline down
    LONG line_height = 0;
    LONG synthetic_advance = 0; // pixels emboldening adds to every advance
    bool fell_back = false;     // the family asked for is not installed
    bool synthetic_bold = false;
    bool synthetic_italic = false;
};

// What a text call drew with.
struct text_face {
    std::string family;            // the family actually drawn
    std::string style;             // the face's style name, such as "Bold Oblique"
    std::string file;              // the font file
    LONG pixel_size = 0;           // the em height in device pixels
    bool fell_back = false;        // the family asked for is not installed
    bool synthetic_bold = false;   // bold was asked for and emboldened from a regular face
    bool synthetic_italic = false; // italic was asked for and slanted from an upright face
    LONG width = 0;                // the sum of the glyphs' advances, in pixels
    RECTL background{0, 0, 0, 0};  // the string's background box on the page
    // Empty, or a sentence for the user when the family asked for was not found.
    std::string note;
};

// What the engine is asked for to draw with a font at the device's resolution.
inline engine::font_request font_request_for(const font_spec& font, LONG dpi) {
    engine::font_request request;
    request.family = font.family;
    request.weight = font.bold ? 700 : 400;
    request.italic = font.italic;
    request.pixel_size = engine::pixels_for_points(font.points, dpi);
    request.resolution = dpi;
    request.escapement = font.escapement;
    return request;
}

} // namespace kt739::gdi
