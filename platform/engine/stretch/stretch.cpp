// EngStretchBlt and EngStretchBltROP: checking the request, mapping both axes, choosing the rows
// of the mode, and writing them to the target through the clip or, for other ROP4s and for a
// source that shares the target's bits, into a scratch bitmap that EngBitBlt then applies.
#include "engine/stretch/stretch.h"
#include "engine/engine_error.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/blit/bitblt.h"
#include "engine/blit/rop.h"
#include "engine/clip_object.h"
#include "engine/stretch/stretch_rows.h"
#include "engine/surface_object.h"
#include "host/engine.h"

namespace kt739::engine {
namespace {

// stretch_blt refuses a mode outside these four, even for a ROP4 that never reads the source;
// with_rows relies on this and treats whatever is neither HALFTONE nor COLORONCOLOR as one of the
// two combining modes.
bool valid_mode(ULONG mode) {
    return mode == BLACKONWHITE || mode == WHITEONBLACK || mode == COLORONCOLOR || mode == HALFTONE;
}

// A locked engine bitmap made for one call; view() is empty when it could not be made.
class scratch_bitmap {
  public:
    scratch_bitmap(pixel_format format, LONG width, LONG height) noexcept {
        // Rows are padded to whole 32-bit units, and the product is taken in 64 bits so that a
        // large width cannot overflow. At 24 bits a pixel, width 5 gives (120 + 31) / 32 * 4 = 16
        // bytes.
        const auto stride =
            static_cast<LONG>((std::int64_t{width} * bits_per_pixel(format) + 31) / 32 * 4);
        handle_.reset(reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{width, height}, stride, bmf_of(format), BMF_TOPDOWN, nullptr)));
        if (handle_) {
            so_ = EngLockSurface(handle_.get());
        }
    }
    // The body of a destructor runs before the members are destroyed, so the surface is unlocked
    // while handle_ still holds it.
    ~scratch_bitmap() {
        if (so_ != nullptr) {
            EngUnlockSurface(so_);
        }
    }
    // A copy would unlock the same surface a second time.
    scratch_bitmap(const scratch_bitmap&) = delete;
    scratch_bitmap& operator=(const scratch_bitmap&) = delete;

    SURFOBJ* so() const { return so_; }
    std::optional<bitmap_view> view() const {
        return so_ != nullptr ? bitmap_view::of(*so_) : std::nullopt;
    }

  private:
    owned_surface handle_;
    SURFOBJ* so_ = nullptr;
};

// Everything a stretch has worked out before it draws.
struct stretch_plan {
    // The plan refers to the request and both surfaces without owning them, so it must not outlive
    // the stretch_blt call that builds it.
    const stretch_request& request;
    surface_object& target;
    bitmap_view target_view;
    surface_object& source;
    bitmap_view source_view;
    std::optional<bitmap_view> mask_view; // only when the ROP4's halves tell the mask apart
    stretch_axis x;
    stretch_axis y;
    // The bounds the drawing loops cover. The row producers are built for its columns, so element
    // 0 of a produced row is the pixel at visible.left().
    surface_rect visible;
};

// Pixels a .. b - 1 of a 1-bit row from values[0 ..], eight to a byte: the bits of a byte are
// gathered and stored together, keeping the pixels of its first and last bytes outside the span.
void write_bits(BYTE* row, LONG a, LONG b, const ULONG* values) {
    LONG x = a;
    while (x < b) {
        // (x | 7) + 1 is the first pixel of the next byte, capped at b. A span 5 .. 18 is handled
        // as 5 .. 8, 8 .. 16 and 16 .. 18.
        const LONG byte_end = std::min<LONG>((x | 7) + 1, b);
        BYTE bits = 0;
        BYTE mask = 0;
        for (; x < byte_end; ++x) {
            const BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
            mask = static_cast<BYTE>(mask | bit);
            if ((*values++ & 1u) != 0) {
                bits = static_cast<BYTE>(bits | bit);
            }
        }
        // The inner loop has left x one past the last pixel gathered, so x - 1 is what names the
        // byte: after pixels 5 .. 7, x is 8 and the byte is 0. Bits outside the mask are kept.
        BYTE& target = row[(x - 1) >> 3];
        target = static_cast<BYTE>((target & ~mask) | bits);
    }
}

// Pixels a .. b - 1 of a target row from values[0 ..], skipping those whose draw flag is 0.
void write_span(BYTE* row, LONG a, LONG b, pixel_format format, const ULONG* values,
                const BYTE* draw) {
    // A null draw means that every pixel is written, which lets the common formats use tight
    // loops. With flags, or in a format not finished in the switch, the general loop at the end
    // does the work.
    if (draw == nullptr) {
        switch (format) {
        case pixel_format::bpp1:
            write_bits(row, a, b, values);
            return;
        case pixel_format::bpp8:
            for (LONG x = a; x < b; ++x) {
                row[x] = static_cast<BYTE>(*values++);
            }
            return;
        case pixel_format::bpp24: {
            // Four little-endian bytes a pixel, the fourth overwritten by the next pixel; the
            // last pixel's three bytes alone, so nothing past the span changes.
            BYTE* p = row + std::ptrdiff_t{a} * 3;
            // The span must hold at least one pixel: the loop stops only on meeting last exactly,
            // and for an empty span last would lie before p.
            BYTE* const last = row + std::ptrdiff_t{b - 1} * 3;
            static_assert(std::endian::native == std::endian::little);
            for (; p != last; p += 3) {
                std::memcpy(p, values++, 4);
            }
            const ULONG value = *values;
            p[0] = static_cast<BYTE>(value);
            p[1] = static_cast<BYTE>(value >> 8);
            p[2] = static_cast<BYTE>(value >> 16);
            return;
        }
        case pixel_format::bpp32:
            break;
        }
    }
    for (LONG x = a; x < b; ++x, ++values) {
        // The flag pointer moves only when there are flags, while values moves for each pixel in
        // the loop header, so a skipped pixel still uses up its value and the two stay in step.
        if (draw == nullptr || *draw++ != 0) {
            write_index(row, x, format, *values);
        }
    }
}

// Writes the rows straight into the target within the clip's spans.
void write_direct(const stretch_plan& plan, stretch_rows& rows, const mask_rows* mask) {
    const bitmap_view& target = plan.target_view;
    const clip_view clip(plan.request.clip);
    const LONG x0 = plan.visible.left();
    const LONG x1 = plan.visible.right();
    const auto width = static_cast<std::size_t>(x1 - x0);
    // The buffers cover the full visible width, not just the clip's spans, so a span starting at a
    // finds its pixels at index a - x0.
    engine_vector<ULONG> out(width);
    engine_vector<BYTE> bits(mask != nullptr ? width : 0);
    bool drew = false;
    for (LONG y = plan.visible.top(); y < plan.visible.bottom(); ++y) {
        // A first walk over the clip's spans finds out whether this row has any, so that rows
        // clipped away entirely are not computed.
        bool any = false;
        clip.for_each_span(y, x0, x1, target.size(), [&](LONG, LONG) { any = true; });
        if (!any) {
            continue;
        }
        BYTE* row = target.row(y);
        drew = true;
        // Some rows can be written by their producer straight into the target, without the out
        // buffer. This path takes no draw flags, so it is closed when there is a mask.
        if (mask == nullptr && rows.writes(y)) {
            clip.for_each_span(y, x0, x1, target.size(),
                               [&](LONG a, LONG b) { rows.write(y, row, a, b); });
            continue;
        }
        rows.produce(y, out);
        if (mask != nullptr) {
            mask->produce(y, bits);
        }
        clip.for_each_span(y, x0, x1, target.size(), [&](LONG a, LONG b) {
            const auto i = static_cast<std::size_t>(a - x0);
            write_span(row, a, b, target.format(), out.data() + i,
                       mask != nullptr ? bits.data() + i : nullptr);
        });
    }
    // The target is reported as changed once, after the last row, and not at all when the clip let
    // nothing through.
    if (drew) {
        plan.target.note_changed();
    }
}

// Stretches into a scratch bitmap (and the mask into another) covering the visible bounds,
// then lets EngBitBlt apply the ROP4 with the brush, the clip and the mask.
BOOL write_through_rop(const stretch_plan& plan, stretch_rows& rows, const mask_rows* mask) {
    const surface_rect& visible = plan.visible;
    const scratch_bitmap stretched(plan.target_view.format(), visible.width(), visible.height());
    const std::optional<bitmap_view> stretched_view = stretched.view();
    std::optional<scratch_bitmap> mask_bits;
    if (mask != nullptr) {
        mask_bits.emplace(pixel_format::bpp1, visible.width(), visible.height());
    }
    const std::optional<bitmap_view> mask_view = mask_bits ? mask_bits->view() : std::nullopt;
    // Both bitmaps are checked before any row is produced, so a failure here leaves the target
    // untouched.
    if (!stretched_view || (mask != nullptr && !mask_view)) {
        return FALSE;
    }
    const auto width = static_cast<std::size_t>(visible.width());
    engine_vector<ULONG> out(width);
    engine_vector<BYTE> bits(mask != nullptr ? width : 0);
    // Every row is read from the source before bit_blt writes to the target. That is what makes
    // this path right for a source sharing the target's bits: no row is stretched from pixels
    // already overwritten.
    for (LONG y = visible.top(); y < visible.bottom(); ++y) {
        rows.produce(y, out);
        write_span(stretched_view->row(y - visible.top()), 0, visible.width(),
                   stretched_view->format(), out.data(), nullptr);
        if (mask != nullptr) {
            mask->produce(y, bits);
            BYTE* mask_row = mask_view->row(y - visible.top());
            for (std::size_t i = 0; i < width; ++i) {
                write_index(mask_row, static_cast<LONG>(i), pixel_format::bpp1, bits[i]);
            }
        }
    }
    const stretch_request& r = plan.request;
    const RECTL rect = visible.rectl();
    const POINTL zero{0, 0};
    blit_request blit;
    blit.target = r.target;
    blit.source = stretched.so();
    blit.mask = mask != nullptr ? mask_bits->so() : nullptr;
    blit.clip = r.clip;
    blit.rect = &rect;
    // Stretching and the caller's mask origin have already gone into the scratch rows, whose pixel
    // (0, 0) is the visible rectangle's top left corner, so both origins are zero. No colour
    // translation is handed on, as the pixels are already target indices.
    blit.source_origin = &zero;
    blit.mask_origin = &zero;
    blit.brush = r.brush;
    blit.brush_origin = r.halftone_origin;
    blit.rop4 = r.rop4;
    return bit_blt(blit).result;
}

// Whether the source's bytes already are the target's: 24-bit pixels on both sides meaning their
// colours in the same byte order.
bool same_colour_bytes(const colour_meanings& meanings) {
    auto order = [](const target_colours& colours) {
        const palette* pal = colours.colours();
        if (colours.format() != pixel_format::bpp24) {
            return 0;
        }
        if (pal == nullptr || pal->mode() == PAL_RGB) {
            return 1;
        }
        return pal->mode() == PAL_BGR ? 2 : 0;
    };
    const int source = order(meanings.source);
    // Order 0 stands for pixels that are not plain colour bytes, so two zeros must not count as a
    // match. A 24-bit surface without a palette counts as red first, like PAL_RGB.
    return source != 0 && source == order(meanings.target);
}

// A halftoning stretch at one to one of unadjusted colours onto a colour target changes no
// pixel: each visible span is the source's bytes. True when the request was such a copy.
bool copied_unchanged(const stretch_plan& plan) {
    // The caller must have ruled out shared bits, since the spans are copied with memcpy. On false
    // nothing has been written, and the ordinary row path can take over.
    const stretch_request& r = plan.request;
    if (r.mode != HALFTONE || !plan.x.one_to_one() || !plan.y.one_to_one() ||
        !colour_adjustment::of(r.adjustment).is_identity() ||
        !same_colour_bytes(meanings_of(plan.source, plan.target, r.xlate))) {
        return false;
    }
    const bitmap_view& target = plan.target_view;
    const clip_view clip(plan.request.clip);
    bool drew = false;
    for (LONG y = plan.visible.top(); y < plan.visible.bottom(); ++y) {
        const BYTE* source_row = plan.source_view.row(plan.y.nearest(y));
        BYTE* row = target.row(y);
        clip.for_each_span(y, plan.visible.left(), plan.visible.right(), target.size(),
                           [&](LONG a, LONG b) {
                               // Only the first pixel of the span is mapped; at one to one the
                               // rest follow in step. A span 10 .. 14 is four pixels, so 12 bytes
                               // are copied.
                               std::memcpy(row + std::ptrdiff_t{a} * 3,
                                           source_row + std::ptrdiff_t{plan.x.nearest(a)} * 3,
                                           static_cast<std::size_t>(b - a) * 3);
                               drew = true;
                           });
    }
    if (drew) {
        plan.target.note_changed();
    }
    // True even if the clip left nothing to copy: the request is finished, and the caller must not
    // go on to halftone it.
    return true;
}

// Makes the rows of the request's mode and hands them to draw.
template <class Draw> BOOL with_rows(const stretch_plan& plan, Draw&& draw) {
    // The row producers are different types living on this stack frame, so draw is called from
    // inside each branch, while its rows still exist, and must not keep a reference to them.
    const stretch_request& r = plan.request;
    const LONG x0 = plan.visible.left();
    const LONG x1 = plan.visible.right();
    if (r.mode == HALFTONE) {
        const colour_meanings meanings = meanings_of(plan.source, plan.target, r.xlate);
        halftone_rows rows(plan.source_view, meanings, colour_adjustment::of(r.adjustment),
                           r.halftone_origin, plan.x, plan.y, x0, x1);
        return draw(rows);
    }
    const source_translation translate(plan.source_view.format(), r.xlate,
                                       plan.target_view.format());
    // Pixels need combining only where an axis shrinks and several source pixels meet in one
    // target pixel. When neither does, BLACKONWHITE and WHITEONBLACK take the nearest pixel just
    // as COLORONCOLOR does.
    if (r.mode != COLORONCOLOR && (plan.x.shrinks() || plan.y.shrinks())) {
        combined_rows rows(plan.source_view, translate, plan.x, plan.y, x0, x1,
                           r.mode == BLACKONWHITE);
        return draw(rows);
    }
    nearest_rows rows(plan.source_view, translate, plan.x, plan.y, x0, x1);
    return draw(rows);
}

// Chooses between writing to the target directly and going through a scratch bitmap. Direct
// writing needs a plain copy, masked or not, and a source apart from the target's bits; the
// unchanged copy is tried first, and only without a mask.
BOOL draw(const stretch_plan& plan) {
    const stretch_request& r = plan.request;
    std::optional<mask_rows> mask;
    if (plan.mask_view) {
        mask.emplace(*plan.mask_view, r.mask_origin != nullptr ? *r.mask_origin : POINTL{0, 0},
                     plan.x, plan.y, plan.visible.left(), plan.visible.right());
    }
    const mask_rows* mask_ptr = mask ? &*mask : nullptr;
    const bool plain = r.rop4 == 0xCCCC || (mask_ptr != nullptr && r.rop4 == rop4_masked_copy);
    const bool direct = plain && !shares_bits(plan.source_view, plan.target_view);
    if (direct && mask_ptr == nullptr && copied_unchanged(plan)) {
        return TRUE;
    }
    return with_rows(plan, [&](stretch_rows& rows) {
        if (direct) {
            write_direct(plan, rows, mask_ptr);
            return TRUE;
        }
        return write_through_rop(plan, rows, mask_ptr);
    });
}

// A ROP4 that reads neither the source nor a mask: the brush over the ordered destination.
BOOL rop_without_source(const stretch_request& r) {
    // The mirroring a reversed rectangle asks for has no meaning without a source, so it is simply
    // put in order.
    const RECTL rect = ordered(*r.dest);
    blit_request blit;
    blit.target = r.target;
    blit.clip = r.clip;
    blit.rect = &rect;
    blit.brush = r.brush;
    blit.brush_origin = r.halftone_origin;
    blit.rop4 = r.rop4;
    return bit_blt(blit).result;
}

} // namespace

// Compares whole address ranges, from the lowest row to the end of the highest, so it may report
// sharing for bitmaps whose pixels merely interleave. With a negative delta row 0 is the highest:
// rows at 132, 116 and 100 with 16 bytes each span 100 .. 148.
bool shares_bits(const bitmap_view& a, const bitmap_view& b) {
    auto span_of = [](const bitmap_view& v) {
        const auto first = reinterpret_cast<std::uintptr_t>(v.row(0));
        const auto last = reinterpret_cast<std::uintptr_t>(v.row(v.height() - 1));
        const auto row_bytes = static_cast<std::uintptr_t>(v.delta() < 0 ? -v.delta() : v.delta());
        return std::pair(std::min(first, last), std::max(first, last) + row_bytes);
    };
    const auto [a_lo, a_hi] = span_of(a);
    const auto [b_lo, b_hi] = span_of(b);
    return a_lo < b_hi && b_lo < a_hi;
}

BOOL stretch_blt(const stretch_request& r) noexcept {
    const std::optional<drawable> target = drawable::of(r.target);
    if (!target || r.dest == nullptr || !valid_mode(r.mode)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const BYTE fg = rop4_foreground(r.rop4);
    const BYTE bg = rop4_background(r.rop4);
    // The mask matters only when the two halves of the ROP4 differ. With 0xCCCC both are 0xCC, so
    // a mask passed along is neither checked nor read.
    const bool masked = r.mask != nullptr && fg != bg;
    const bool reads_source = rop3_uses_source(fg) || (fg != bg && rop3_uses_source(bg));
    // This comes before the source is checked, so a null source or source rectangle is accepted
    // here. A masked ROP4 goes on even if it reads no source, because the mask is stretched along
    // the same axes and needs the source rectangle.
    if (!reads_source && !masked) {
        return rop_without_source(r);
    }
    const std::optional<drawable> source = drawable::of(r.source);
    std::optional<bitmap_view> mask_view;
    if (masked) {
        mask_view = view_of_surface(r.mask);
    }
    if (!source || r.source_rect == nullptr ||
        (masked && (!mask_view || mask_view->format() != pixel_format::bpp1))) {
        return fail(ERROR_INVALID_PARAMETER);
    }

    const RECTL& d = *r.dest;
    const RECTL& s = *r.source_rect;
    const std::optional<stretch_axis> x =
        stretch_axis::make(d.left, d.right, s.left, s.right, source->view.width());
    const std::optional<stretch_axis> y =
        stretch_axis::make(d.top, d.bottom, s.top, s.bottom, source->view.height());
    // An axis that yields no mapping means nothing to draw, which is success, as is an empty
    // visible area below.
    if (!x || !y) {
        return TRUE;
    }
    const RECTL mapped{x->drawn().begin, y->drawn().begin, x->drawn().end, y->drawn().end};
    const std::optional<surface_rect> visible =
        clip_view(r.clip).visible_bounds(mapped, target->view.size());
    if (!visible) {
        return TRUE;
    }
    // The function is noexcept, so an allocation failure in the row buffers has to be turned into
    // an error code here; escaping, it would end the process.
    try {
        return draw(stretch_plan{r, *target->surface, target->view, *source->surface, source->view,
                                 mask_view, *x, *y, *visible});
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                      CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                      POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                      POINTL* pptlMask, ULONG iMode) {
    // This service has no ROP4 of its own: a mask selects the masked copy, and without one both
    // halves copy the source. The brush is null, as neither needs it.
    return stretch_blt(stretch_request{psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg,
                                       prclDest, prclSrc, pptlMask, iMode, nullptr,
                                       psoMask != nullptr ? rop4_masked_copy : 0xCCCC});
}

KT_EXPORT BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                         CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                         POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                         POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    return stretch_blt(stretch_request{psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg,
                                       prclDest, prclSrc, pptlMask, iMode, pbo, rop4});
}

} // extern "C"
