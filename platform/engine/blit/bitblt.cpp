// EngBitBlt and the transfer behind it: checking the request, choosing the mask and the ROP3s,
// cutting the rectangle to every bitmap it touches, and walking the visible spans in an order
// that is safe when source and target share their bits.
#include "engine/blit/bitblt.h"

#include <cstdint>

#include "engine/blit/bitblt_job.h"
#include "engine/clip_object.h"
#include "engine/surface_object.h"

namespace kt739::engine {
namespace {

blit_outcome failure(DWORD error) {
    SetLastError(error);
    return {FALSE, "none"};
}

// The rectangle that can be drawn, kept in 64 bits while it is cut: shifting by a far-away
// origin must not overflow before the cut brings it back inside a bitmap.
struct wide_rect {
    std::int64_t left, top, right, bottom;

    bool empty() const { return left >= right || top >= bottom; }
    void cut(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
        left = std::max(left, l);
        top = std::max(top, t);
        right = std::min(right, r);
        bottom = std::min(bottom, b);
    }
};

// Cuts bound to where an operand bitmap, whose pixel origin meets target pixel (rect.left,
// rect.top), has pixels, and gives the operand's offset. Nothing when no pixel is left (the
// offset may then not fit a LONG).
std::optional<blit_operand> cut_to_operand(wide_rect& bound, const bitmap_view& view,
                                           const POINTL& origin, const RECTL& rect) {
    const std::int64_t dx = std::int64_t{origin.x} - rect.left;
    const std::int64_t dy = std::int64_t{origin.y} - rect.top;
    bound.cut(-dx, -dy, view.width() - dx, view.height() - dy);
    if (bound.empty()) {
        return std::nullopt;
    }
    // A pixel inside both bitmaps lies less than 2^31 from the other, so the offsets fit.
    return blit_operand{view, static_cast<LONG>(dx), static_cast<LONG>(dy)};
}

bool reads_source(const blit_job& job) {
    return rop3_uses_source(job.foreground) ||
           (!job.single_rop() && rop3_uses_source(job.background));
}

bool reads_pattern(const blit_job& job) {
    return rop3_uses_pattern(job.foreground) ||
           (!job.single_rop() && rop3_uses_pattern(job.background));
}

span_routine choose_span(const blit_job& job, blit_route route, std::string_view& name) {
    if (route == blit_route::automatic) {
        for (const fast_path& path : fast_paths()) {
            if (path.accepts(job)) {
                name = path.name;
                return path.draw;
            }
        }
    }
    name = "plain";
    return plain_span;
}

// Calls span for each visible run of the bound. When the source is the target's own bits the
// runs are ordered so every source pixel is read before it is overwritten: rows away from the
// source first when it lies in other rows (row by row, since runs of one clip band would
// otherwise finish rows another run of that band still reads), and runs from the right when it
// lies to the left in the same rows.
template <class Span>
void walk(const blit_job& job, const clip_view& clip, const RECTL& bound, bool shares_bits,
          Span&& span) {
    const SIZEL size = job.target.size();
    const LONG dx = shares_bits ? job.source->dx : 0;
    const LONG dy = shares_bits ? job.source->dy : 0;
    if (dy != 0) {
        for (LONG i = 0; i < bound.bottom - bound.top; ++i) {
            const LONG y = dy < 0 ? bound.bottom - 1 - i : bound.top + i;
            clip.for_each_span(y, bound.left, bound.right, size,
                               [&](LONG x0, LONG x1) { span(y, x0, x1, false); });
        }
        return;
    }
    const bool right_to_left = dx < 0;
    clip.for_each(
        bound, size,
        [&](const surface_rect& piece) {
            for (LONG y = piece.top(); y < piece.bottom(); ++y) {
                span(y, piece.left(), piece.right(), right_to_left);
            }
        },
        right_to_left ? CD_LEFTDOWN : CD_RIGHTDOWN);
}

// The bits of both bitmaps are the same memory laid out the same way.
bool same_bits(const bitmap_view& a, const bitmap_view& b) {
    return a.row(0) == b.row(0) && a.delta() == b.delta() && a.format() == b.format();
}

constexpr POINTL zero_point{0, 0};

} // namespace

blit_outcome bit_blt(const blit_request& request, blit_route route) noexcept {
    const std::optional<drawable> target = drawable::of(request.target);
    if (!target || request.rect == nullptr) {
        return failure(ERROR_INVALID_PARAMETER);
    }
    blit_job job(target->view);
    job.foreground = rop4_foreground(request.rop4);
    job.background = rop4_background(request.rop4);

    // Halves that differ need a mask: psoMask, else a brush's own background pixels, else the
    // foreground alone is drawn.
    if (job.foreground != job.background) {
        if (request.mask != nullptr) {
            job.mask_from = mask_kind::bitmap;
        } else if (request.brush != nullptr) {
            job.pattern =
                brush_pattern::for_target(request.brush, *target->surface, request.brush_origin);
            if (job.pattern.valid() && job.pattern.has_mask()) {
                job.mask_from = mask_kind::brush;
            }
        }
    }
    if (job.single_rop()) {
        job.background = job.foreground;
    }

    std::optional<bitmap_view> source_view;
    if (reads_source(job)) {
        source_view = view_of_surface(request.source);
        if (!source_view) {
            return failure(ERROR_INVALID_PARAMETER);
        }
    }
    std::optional<bitmap_view> mask_view;
    if (job.mask_from == mask_kind::bitmap) {
        mask_view = view_of_surface(request.mask);
        if (!mask_view || mask_view->format() != pixel_format::bpp1) {
            return failure(ERROR_INVALID_PARAMETER);
        }
    }
    if (reads_pattern(job) || job.mask_from == mask_kind::brush) {
        if (!job.pattern.valid()) {
            job.pattern =
                brush_pattern::for_target(request.brush, *target->surface, request.brush_origin);
        }
        if (!job.pattern.valid()) {
            return failure(ERROR_INVALID_PARAMETER);
        }
    }

    const RECTL& rect = *request.rect;
    wide_rect bound{rect.left, rect.top, rect.right, rect.bottom};
    bound.cut(0, 0, target->view.width(), target->view.height());
    if (bound.empty()) {
        return {TRUE, "none"};
    }
    if (source_view) {
        job.source = cut_to_operand(
            bound, *source_view, request.source_origin ? *request.source_origin : zero_point, rect);
        if (!job.source) {
            return {TRUE, "none"};
        }
        job.translate =
            source_translation(source_view->format(), request.xlate, target->view.format());
    }
    if (mask_view) {
        job.mask = cut_to_operand(bound, *mask_view,
                                  request.mask_origin ? *request.mask_origin : zero_point, rect);
        if (!job.mask) {
            return {TRUE, "none"};
        }
    }

    // Inside the target, so it fits LONGs again.
    const RECTL inside{static_cast<LONG>(bound.left), static_cast<LONG>(bound.top),
                       static_cast<LONG>(bound.right), static_cast<LONG>(bound.bottom)};
    const clip_view clip(request.clip);
    const bool shares_bits = job.source && same_bits(job.source->view, job.target);
    blit_outcome outcome{TRUE, "none"};
    std::string_view name;
    const span_routine span = choose_span(job, route, name);
    walk(job, clip, inside, shares_bits, [&](LONG y, LONG x0, LONG x1, bool right_to_left) {
        span(job, y, x0, x1, right_to_left);
        outcome.path = name;
    });
    if (outcome.path != "none") {
        target->surface->note_changed();
    }
    return outcome;
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                  XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                                  BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    return bit_blt(blit_request{psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                                pptlBrush, rop4})
        .result;
}

} // extern "C"
