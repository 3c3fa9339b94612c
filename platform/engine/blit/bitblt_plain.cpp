// The plain bit-block transfer: source translation and the per-pixel span every fast path is
// measured against.
#include "engine/blit/bitblt_job.h"

namespace kt739::engine {

// A 1- or 8-bit source has every index translated here once, so the span routines only look
// results up; wider sources keep the object and translate per pixel.
source_translation::source_translation(pixel_format source, const XLATEOBJ* pxlo,
                                       pixel_format target) noexcept
    : object_(find_xlate(pxlo)), mask_(index_mask(target)) {
    // Dropping an identity object lets the wide-source test below treat it like no translation at
    // all.
    if (object_ != nullptr && object_->is_identity()) {
        object_ = nullptr;
    }
    if (source == pixel_format::bpp1 || source == pixel_format::bpp8) {
        table_size_ = source == pixel_format::bpp1 ? 2 : 256;
        for (ULONG i = 0; i < table_size_; ++i) {
            table_[i] = (object_ != nullptr ? object_->translate(i) : i) & mask_;
            // The comparison follows the cut to the target's bits: from 8 bits to 1, index 2
            // becomes 0, so the translation is not an identity.
            identity_ = identity_ && table_[i] == i;
        }
        return;
    }
    // Without an object, indices survive only if the target's mask is no narrower than the
    // source's.
    identity_ = object_ == nullptr && index_mask(source) <= mask_;
}

namespace {

// The ROP3 for pixel x of row y: the mask's choice, or the only one.
BYTE rop_at(const blit_job& job, const BYTE* mask_row, LONG x, LONG y) {
    switch (job.mask_from) {
    case mask_kind::none:
        return job.foreground;
    case mask_kind::bitmap:
        return read_index(mask_row, x + job.mask->dx, pixel_format::bpp1) != 0 ? job.foreground
                                                                               : job.background;
    case mask_kind::brush:
        return job.pattern.foreground_at(x, y) ? job.foreground : job.background;
    }
    return job.foreground;
}

} // namespace

void plain_span(const blit_job& job, LONG y, LONG x0, LONG x1, bool right_to_left) {
    const pixel_format format = job.target.format();
    BYTE* row = job.target.row(y);
    const BYTE* source_row = job.source ? job.source->row_for(y) : nullptr;
    const BYTE* mask_row = job.mask ? job.mask->row_for(y) : nullptr;
    const ULONG keep = job.index_mask();
    // With x0 = 10 and x1 = 14, right to left visits 13, 12, 11, 10.
    for (LONG i = 0; i < x1 - x0; ++i) {
        const LONG x = right_to_left ? x1 - 1 - i : x0 + i;
        const BYTE rop = rop_at(job, mask_row, x, y);
        // An operand the ROP3 ignores becomes 0 and is never fetched, so a job without a source
        // leaves source_row null unread.
        const ULONG p = rop3_uses_pattern(rop) ? job.pattern.index_at(x, y) : 0;
        const ULONG s = rop3_uses_source(rop)
                            ? job.translate(read_index(source_row, x + job.source->dx,
                                                       job.source->view.format()))
                            : 0;
        const ULONG d = read_index(row, x, format);
        // Inverting ROP3s also set bits above the index: on 1 bit, inverting d = 1 gives
        // 0xFFFFFFFE, which keep cuts to 0.
        write_index(row, x, format, rop3_apply(rop, p, s, d) & keep);
    }
}

} // namespace kt739::engine
