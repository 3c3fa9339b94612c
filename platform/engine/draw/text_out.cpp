// EngTextOut: a string's opaque rectangle, then its glyphs' ink through the foreground brush,
// then its extra rectangles, each clipped to the clip object and the surface.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "engine/clip_object.h"
#include "engine/engine_error.h"
#include "engine/fonts/font_object.h"
#include "engine/scan/blitter.h"
#include "engine/scan/brush_fill.h"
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

// The ink of one glyph whose origin (on the baseline) is at `at`.
void draw_glyph(blitter& out, const GLYPHBITS& bits, const POINTL& at) {
    const std::int64_t left = std::int64_t{at.x} + bits.ptlOrigin.x;
    const std::int64_t top = std::int64_t{at.y} + bits.ptlOrigin.y;
    const RECTL box{clamp_long(left), clamp_long(top), clamp_long(left + bits.sizlBitmap.cx),
                    clamp_long(top + bits.sizlBitmap.cy)};
    const bit_mask mask{reinterpret_cast<const BYTE*>(&bits) + offsetof(GLYPHBITS, aj),
                        static_cast<std::size_t>((bits.sizlBitmap.cx + 7) / 8), left, top};
    out.blit_mask(mask, box);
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
    const std::optional<drawable> bitmap = drawable::of(pso);
    const string_object* string = find_string(pstro);
    font_object* font = find_font(pfo);
    const std::optional<mix_rop2s> rop2s = text_rop2s(mix);
    if (!bitmap || string == nullptr || font == nullptr || !rop2s) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const brush_pattern fore = brush_pattern::for_target(pboFore, *bitmap->surface, pptlOrg);
    const brush_pattern opaque = brush_pattern::for_target(pboOpaque, *bitmap->surface, pptlOrg);
    if ((!fore.valid() && rop2s->reads_pen(false)) || (prclOpaque != nullptr && !opaque.valid())) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const clip_view clip(pco);
    const SIZEL size = bitmap->view.size();
    try {
        engine_vector<const GLYPHBITS*> glyphs;
        DWORD error = ERROR_SUCCESS;
        if (!collect_glyphs(*font, *string, glyphs, error)) {
            return fail(error);
        }
        // Both fillers are made before anything is drawn, so running out of memory leaves the
        // surface as it was.
        std::optional<brush_filler> background;
        if (prclOpaque != nullptr) {
            background.emplace(bitmap->view, opaque, mix_rop2s{R2_COPYPEN, R2_COPYPEN});
        }
        brush_filler ink(bitmap->view, fore, *rop2s);
        if (background) {
            brush_blitter brush(*background);
            clipping_blitter(clip, size, brush).blit_rect(*prclOpaque);
        }
        if (!rop2s->is_nop()) {
            brush_blitter brush(ink);
            clipping_blitter clipped(clip, size, brush);
            const std::span<const GLYPHPOS> positions = string->positions();
            for (std::size_t i = 0; i < positions.size(); ++i) {
                draw_glyph(clipped, *glyphs[i], positions[i].ptl);
            }
            for_each_extra(prclExtra, [&](const RECTL& extra) { clipped.blit_rect(extra); });
        }
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    bitmap->surface->note_changed();
    return TRUE;
}

} // extern "C"
