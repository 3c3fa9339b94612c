// EngAlphaBlend: a source bitmap stretched onto a target and blended over it with a constant
// alpha, the source pixels' own premultiplied alpha, or both, in RGB.
#include "engine/blit/alpha_blend.h"
#include "engine/engine_error.h"

#include <optional>

#include "engine/blit/alpha_blend_colours.h"
#include "engine/clip_object.h"
#include "engine/surface_object.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::engine {
namespace {

bool well_ordered(const RECTL& r) {
    return r.left <= r.right && r.top <= r.bottom;
}

bool inside(const RECTL& r, const bitmap_view& view) {
    return r.left >= 0 && r.top >= 0 && r.right <= view.width() && r.bottom <= view.height();
}

// Everything one blend reads, checked.
struct blend_job {
    bitmap_view target;
    bitmap_view source;
    colour_reader source_rgb;
    colour_reader target_rgb;
    colour_writer target_index;
    nearest_axis x_axis;
    nearest_axis y_axis;
    ULONG constant_alpha;
    bool source_alpha;   // per-pixel alpha in the top byte of each 32-bit source pixel
    bool target_alpha;   // a 32-bit target keeps the blended alpha in its top byte
    bool target_indexed; // a target whose indices are palette entries

    void blend_pixel(LONG x, LONG y) const {
        const ULONG s = source.pixel(x_axis.source_of(x), y_axis.source_of(y));
        const ULONG a = source_alpha ? s >> 24 : 255;
        const ULONG d = target.pixel(x, y);
        const ULONG dest_rgb = target_rgb(d);
        const ULONG rgb = blend_colour(source_rgb(s), a, constant_alpha, dest_rgb);
        ULONG index = d;
        // A colour the blend leaves as it was keeps its index: a palette may hold a colour
        // twice, and its nearest entry need not be the one the pixel has.
        if (rgb != dest_rgb || !target_indexed) {
            index = target_index(rgb);
        }
        if (target_alpha) {
            index = (index & 0x00FFFFFF) | (blend_channel(a, a, constant_alpha, d >> 24) << 24);
        }
        if (index != d) {
            target.set_pixel(x, y, index);
        }
    }
};

} // namespace
} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

// The rules: BlendOp must be AC_SRC_OVER and AlphaFormat 0 or AC_SRC_ALPHA, the latter only
// with a 32-bit source, whose pixels then hold a colour premultiplied by the alpha in their top
// byte (bytes blue, green, red, alpha in memory for a PAL_BGR source). Both rectangles must be
// given and well ordered, and the source rectangle must lie inside the source bitmap: anything
// else fails with ERROR_INVALID_PARAMETER. A source rectangle of another size is stretched by
// nearest samples. Colours meet in RGB: source indices through the source palette, target
// indices through the target palette and back to its nearest index.
KT_EXPORT BOOL APIENTRY EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                                      BLENDOBJ* pBlendObj) {
    const std::optional<drawable> target = drawable::of(psoDest);
    const std::optional<drawable> source = drawable::of(psoSrc);
    if (!target || !source || prclDest == nullptr || prclSrc == nullptr || pBlendObj == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const BLENDFUNCTION& blend = pBlendObj->BlendFunction;
    const bool per_pixel = blend.AlphaFormat == AC_SRC_ALPHA;
    if (blend.BlendOp != AC_SRC_OVER || (blend.AlphaFormat != 0 && !per_pixel) ||
        (per_pixel && source->view.format() != pixel_format::bpp32)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const RECTL dest = *prclDest;
    const RECTL from = *prclSrc;
    if (!well_ordered(dest) || !well_ordered(from) || !inside(from, source->view)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (is_empty(dest) || is_empty(from)) {
        return TRUE;
    }

    const target_colours target_palette = target_colours_of(*target->surface, pxlo);
    const blend_job job{
        target->view,
        source->view,
        colour_reader(source_colours_of(*source->surface, pxlo)),
        colour_reader(target_palette),
        colour_writer(target_palette),
        nearest_axis(dest.left, dest.right, from.left, from.right, false),
        nearest_axis(dest.top, dest.bottom, from.top, from.bottom, false),
        blend.SourceConstantAlpha,
        per_pixel,
        target->view.format() == pixel_format::bpp32,
        target_palette.is_indexed(),
    };
    bool drawn = false;
    clip_view(pco).for_each(dest, target->view.size(), [&](const surface_rect& piece) {
        for (LONG y = piece.top(); y < piece.bottom(); ++y) {
            for (LONG x = piece.left(); x < piece.right(); ++x) {
                job.blend_pixel(x, y);
            }
        }
        drawn = true;
    });
    if (drawn) {
        target->surface->note_changed();
    }
    return TRUE;
}

} // extern "C"
