// EngTransparentBlt: a source bitmap stretched onto a target through the colour translation,
// leaving the target as it was wherever the source holds the transparent colour.
#include <optional>

#include "engine/blit/alpha_blend.h"
#include "engine/blit/bitblt_job.h"
#include "engine/clip_object.h"
#include "engine/engine_error.h"
#include "engine/surface_object.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::engine {
namespace {

bool inside(const RECTL& r, const bitmap_view& view) {
    return r.left >= 0 && r.top >= 0 && r.right <= view.width() && r.bottom <= view.height();
}

struct transparent_job {
    bitmap_view target;
    bitmap_view source;
    source_translation translate;
    nearest_axis x_axis;
    nearest_axis y_axis;
    ULONG transparent;

    void copy_row(LONG y, LONG x0, LONG x1) const {
        const LONG sy = y_axis.source_of(y);
        for (LONG x = x0; x < x1; ++x) {
            const ULONG s = source.pixel(x_axis.source_of(x), sy);
            if (s != transparent) {
                target.set_pixel(x, y, translate(s));
            }
        }
    }
};

} // namespace
} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

// The rules: both rectangles must be given, and the source rectangle, once its edges are put
// in order, must lie inside the source bitmap; otherwise FALSE with ERROR_INVALID_PARAMETER.
// iTransColor is compared with each source pixel's whole raw index (all 32 bits of a 32-bit
// pixel) before translation. A rectangle with left above right or top above bottom mirrors the
// image along that axis; when both rectangles are mirrored the same way they cancel. Sizes that
// differ stretch by nearest samples. ulReserved is not read.
KT_EXPORT BOOL APIENTRY EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                          XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                                          ULONG iTransColor, ULONG /*ulReserved*/) {
    const std::optional<drawable> target = drawable::of(psoDst);
    const std::optional<bitmap_view> source_view = view_of_surface(psoSrc);
    if (!target || !source_view || prclDst == nullptr || prclSrc == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const RECTL dest = ordered(*prclDst);
    const RECTL from = ordered(*prclSrc);
    if (!inside(from, *source_view)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (is_empty(dest) || is_empty(from)) {
        return TRUE;
    }
    const bool mirror_x = (prclDst->left > prclDst->right) != (prclSrc->left > prclSrc->right);
    const bool mirror_y = (prclDst->top > prclDst->bottom) != (prclSrc->top > prclSrc->bottom);
    const transparent_job job{
        target->view,
        *source_view,
        source_translation(source_view->format(), pxlo, target->view.format()),
        nearest_axis(dest.left, dest.right, from.left, from.right, mirror_x),
        nearest_axis(dest.top, dest.bottom, from.top, from.bottom, mirror_y),
        iTransColor,
    };
    bool drawn = false;
    clip_view(pco).for_each(dest, target->view.size(), [&](const surface_rect& piece) {
        for (LONG y = piece.top(); y < piece.bottom(); ++y) {
            job.copy_row(y, piece.left(), piece.right());
        }
        drawn = true;
    });
    if (drawn) {
        target->surface->note_changed();
    }
    return TRUE;
}

} // extern "C"
