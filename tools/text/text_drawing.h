// Drawing a laid-out line through the front: one glyph output a run of glyphs of one face, each
// glyph at the page position the caller gives it, so the shaping's kerning and marks stay.
#pragma once

#include <functional>
#include <span>

#include "gdi/device_context.h"
#include "text/text_layout.h"

namespace kt739::tools {

// `origin(i)` is where glyph i's origin lands on the page, `origin(line.glyphs.size())` where
// the line ends; `faces` are the block's fonts as drawn (turned as the text is).
void draw_text_line(gdi::device_context& dc, const text_line& line,
                    std::span<const gdi::font_spec> faces, ULONG color,
                    const std::function<POINTL(std::size_t)>& origin);

} // namespace kt739::tools
