// EngTextOut: a string's opaque rectangle, then its glyphs' ink through the foreground brush,
// then its extra rectangles, each clipped to the clip object and the surface.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "engine/brush_fill.h"
#include "engine/clip_object.h"
#include "engine/engine_error.h"
#include "engine/font_object.h"
#include "engine/string_object.h"
#include "engine/surface_object.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::engine {
namespace {

// Clamping both edges keeps a rectangle's overlap with any surface exact, since surfaces lie
// inside the LONG range.
LONG clamp_long(std::int64_t v) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
}

bool ink_at(const BYTE* row, LONG c) {
    return (row[c >> 3] & (0x80u >> (c & 7))) != 0;
}

// Calls run(c0, c1) for each run of ink in columns first .. end - 1 of a glyph row, skipping
// blank bytes whole.
template <class Run> void ink_runs(const BYTE* row, LONG first, LONG end, Run&& run) {
    LONG c = first;
    while (c < end) {
        if ((c & 7) == 0 && row[c >> 3] == 0) {
            c += 8;
        } else if (!ink_at(row, c)) {
            ++c;
        } else {
            const LONG start = c;
            while (c < end && ink_at(row, c)) {
                ++c;
            }
            run(start, c);
        }
    }
}

// The ink of one glyph whose origin (on the baseline) is at `at`.
void draw_glyph(brush_filler& filler, const clip_view& clip, const SIZEL& size,
                const GLYPHBITS& bits, const POINTL& at) {
    const std::int64_t left = std::int64_t{at.x} + bits.ptlOrigin.x;
    const std::int64_t top = std::int64_t{at.y} + bits.ptlOrigin.y;
    const RECTL box{clamp_long(left), clamp_long(top), clamp_long(left + bits.sizlBitmap.cx),
                    clamp_long(top + bits.sizlBitmap.cy)};
    const auto row_bytes = static_cast<std::size_t>((bits.sizlBitmap.cx + 7) / 8);
    const BYTE* pixels = reinterpret_cast<const BYTE*>(&bits) + offsetof(GLYPHBITS, aj);
    clip.for_each(box, size, [&](const surface_rect& piece) {
        const auto first = static_cast<LONG>(piece.left() - left);
        const auto end = static_cast<LONG>(piece.right() - left);
        for (LONG y = piece.top(); y < piece.bottom(); ++y) {
            const BYTE* row = pixels + static_cast<std::size_t>(y - top) * row_bytes;
            ink_runs(row, first, end, [&](LONG c0, LONG c1) {
                filler.span(y, static_cast<LONG>(left + c0), static_cast<LONG>(left + c1));
            });
        }
    });
}

// The mix as drawing uses it: a foreground byte of 0 is the plain copy callers mean by it.
std::optional<mix_rop2s> text_rop2s(MIX mix) {
    return mix_rop2s::of(foreground_rop2(mix) == 0 ? (mix & ~MIX{0xFF}) | R2_COPYPEN : mix);
}

// The glyph bitmap of every position, from the font passed (glyph handles belong to it).
bool collect_glyphs(font_object& font, const string_object& string,
                    engine_vector<const GLYPHBITS*>& out, DWORD& error) {
    out.reserve(string.positions().size());
    for (const GLYPHPOS& position : string.positions()) {
        const glyph_lookup glyph = font.glyph(position.hg);
        if (glyph.data == nullptr) {
            error = glyph.error;
            return false;
        }
        out.push_back(glyph.data->gdf.pgb);
    }
    return true;
}

// The extra rectangles: a list ending with an all-zero rectangle.
template <class Visit> void for_each_extra(const RECTL* prclExtra, Visit&& visit) {
    constexpr RECTL end{0, 0, 0, 0};
    for (const RECTL* r = prclExtra; r != nullptr && !same_rect(*r, end); ++r) {
        visit(*r);
    }
}

} // namespace
} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                   RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                   BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    surface_object* surface = find_surface(pso);
    // A device surface has no bits for the engine to draw into.
    const std::optional<bitmap_view> view =
        surface != nullptr && surface->is_bitmap() ? surface->view() : std::nullopt;
    const string_object* string = find_string(pstro);
    font_object* font = find_font(pfo);
    const std::optional<mix_rop2s> rop2s = text_rop2s(mix);
    if (!view || string == nullptr || font == nullptr || !rop2s) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const brush_pattern fore = brush_pattern::for_target(pboFore, *surface, pptlOrg);
    const brush_pattern opaque = brush_pattern::for_target(pboOpaque, *surface, pptlOrg);
    if ((!fore.valid() && rop2s->reads_pen(false)) || (prclOpaque != nullptr && !opaque.valid())) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const clip_view clip(pco);
    const SIZEL size = view->size();
    try {
        engine_vector<const GLYPHBITS*> glyphs;
        DWORD error = ERROR_SUCCESS;
        if (!collect_glyphs(*font, *string, glyphs, error)) {
            return fail(error);
        }
        // Both blitters are made before anything is drawn, so running out of memory leaves
        // the surface as it was.
        std::optional<brush_filler> background;
        if (prclOpaque != nullptr) {
            background.emplace(*view, opaque, mix_rop2s{R2_COPYPEN, R2_COPYPEN});
        }
        brush_filler ink(*view, fore, *rop2s);
        if (background) {
            clip.for_each(*prclOpaque, size, [&](const surface_rect& r) { background->rect(r); });
        }
        if (!rop2s->is_nop()) {
            const std::span<const GLYPHPOS> positions = string->positions();
            for (std::size_t i = 0; i < positions.size(); ++i) {
                draw_glyph(ink, clip, size, *glyphs[i], positions[i].ptl);
            }
            for_each_extra(prclExtra, [&](const RECTL& extra) {
                clip.for_each(extra, size, [&](const surface_rect& r) { ink.rect(r); });
            });
        }
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    surface->note_changed();
    return TRUE;
}

} // extern "C"
