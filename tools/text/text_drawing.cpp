// A line's glyph runs as glyph outputs, each step the difference of two rounded origins so the
// rounding never adds up along the line.
#include "text/text_drawing.h"

#include <vector>

namespace kt739::tools {

void draw_text_line(gdi::device_context& dc, const text_line& line,
                    std::span<const gdi::font_spec> faces, ULONG color,
                    const std::function<POINTL(std::size_t)>& origin) {
    std::vector<engine::glyph_step> steps;
    for (std::size_t first = 0; first < line.glyphs.size();) {
        std::size_t end = first + 1;
        while (end < line.glyphs.size() && line.glyphs[end].face == line.glyphs[first].face) {
            ++end;
        }
        steps.clear();
        POINTL here = origin(first);
        const POINTL from = here;
        for (std::size_t i = first; i < end; ++i) {
            const POINTL next = origin(i + 1);
            steps.push_back({line.glyphs[i].glyph, next.x - here.x, next.y - here.y});
            here = next;
        }
        dc.glyph_out(from.x, from.y, steps, faces[line.glyphs[first].face], color);
        first = end;
    }
}

} // namespace kt739::tools
