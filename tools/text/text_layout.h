// Laying a text out in lines: paragraphs at its line breaks, each shaped by HarfBuzz in the
// element's font, characters that font lacks taken from a face that has them, and the lines
// broken at spaces to a width. Positions are in device pixels along the baseline (right) and
// across it (down), from the top-left corner of the text's box.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gdi/device_context.h"
#include "text/text_fonts.h"

namespace kt739::tools {

// A glyph of a face of the block, its origin on its line's baseline.
struct placed_glyph {
    std::uint32_t glyph = 0;
    std::size_t face = 0; // index into text_block::faces
    double along = 0;     // from the line's start
    double down = 0;      // from the baseline, down
};

struct text_line {
    std::vector<placed_glyph> glyphs;
    double width = 0; // the advances of its glyphs, trailing spaces left out
};

struct text_block {
    // The fonts glyphs are drawn in: the text's own first, then the faces that had characters
    // it lacks.
    std::vector<gdi::font_spec> faces;
    gdi::font_info font; // the text's own face
    std::vector<text_line> lines;
    double line_advance = 0; // baseline to baseline
    double width = 0;        // the widest line
    double height = 0;       // the first line's ascent to the last one's descent
    bool broken_word = false;
    std::vector<char32_t> missing; // characters no installed face has, each once
};

struct text_setting {
    gdi::font_spec font;
    std::optional<double> wrap_width; // pixels
    double line_spacing = 1.2;        // baseline to baseline, in ems
    bool kerning = true;              // the font's kerning and other positioning
};

// The block for the text. "\n" (or "\r\n") starts a new line and a tab stands for a space.
// Throws gdi_error as the front's text calls do.
text_block lay_out_text(gdi::device_context& dc, text_fonts& fonts, std::string_view text,
                        const text_setting& setting);

} // namespace kt739::tools
