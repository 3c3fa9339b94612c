// The row path of the bit-block transfer: any ROP4, with or without mask, done a chunk of pixels
// at a time: the operands are gathered into index rows, the ROP3's generated row routine
// combines them, and the result is stored.
#include <algorithm>

#include "engine/blit/bitblt_job.h"

namespace kt739::engine {
namespace {

// Pixels per chunk: the rows live on the stack.
constexpr LONG chunk = 256;

// Indices of pixels x .. x + count - 1 of a row.
void load_indices(const BYTE* row, LONG x, LONG count, pixel_format format, ULONG* out) {
    switch (format) {
    case pixel_format::bpp1:
        for (LONG i = 0; i < count; ++i) {
            const LONG at = x + i;
            out[i] = (row[at >> 3] >> (7 - (at & 7))) & 1u;
        }
        return;
    case pixel_format::bpp8:
        for (LONG i = 0; i < count; ++i) {
            out[i] = row[x + i];
        }
        return;
    case pixel_format::bpp24: {
        const BYTE* p = row + static_cast<std::ptrdiff_t>(x) * 3;
        for (LONG i = 0; i < count; ++i, p += 3) {
            out[i] = p[0] | (ULONG{p[1]} << 8) | (ULONG{p[2]} << 16);
        }
        return;
    }
    case pixel_format::bpp32: {
        const BYTE* p = row + static_cast<std::ptrdiff_t>(x) * 4;
        for (LONG i = 0; i < count; ++i, p += 4) {
            out[i] = p[0] | (ULONG{p[1]} << 8) | (ULONG{p[2]} << 16) | (ULONG{p[3]} << 24);
        }
        return;
    }
    }
}

// Stores only the bits the format holds: 1 bit, one byte, or the low 3 or 4 bytes.
void store_indices(BYTE* row, LONG x, LONG count, pixel_format format, const ULONG* in) {
    switch (format) {
    case pixel_format::bpp1:
        // A byte at a time: the pixels of the run that fall in it, the others kept.
        for (LONG i = 0; i < count;) {
            const unsigned first = static_cast<unsigned>((x + i) & 7);
            const LONG n = std::min<LONG>(8 - static_cast<LONG>(first), count - i);
            unsigned bits = 0;
            for (LONG k = 0; k < n; ++k) {
                bits |= (in[i + k] & 1u) << (7 - first - static_cast<unsigned>(k));
            }
            const unsigned keep =
                ~((0xFFu >> first) & (0xFF00u >> (first + static_cast<unsigned>(n))));
            BYTE& b = row[(x + i) >> 3];
            b = static_cast<BYTE>((b & keep) | bits);
            i += n;
        }
        return;
    case pixel_format::bpp8:
        for (LONG i = 0; i < count; ++i) {
            row[x + i] = static_cast<BYTE>(in[i]);
        }
        return;
    case pixel_format::bpp24: {
        BYTE* p = row + static_cast<std::ptrdiff_t>(x) * 3;
        for (LONG i = 0; i < count; ++i, p += 3) {
            p[0] = static_cast<BYTE>(in[i]);
            p[1] = static_cast<BYTE>(in[i] >> 8);
            p[2] = static_cast<BYTE>(in[i] >> 16);
        }
        return;
    }
    case pixel_format::bpp32: {
        BYTE* p = row + static_cast<std::ptrdiff_t>(x) * 4;
        for (LONG i = 0; i < count; ++i, p += 4) {
            p[0] = static_cast<BYTE>(in[i]);
            p[1] = static_cast<BYTE>(in[i] >> 8);
            p[2] = static_cast<BYTE>(in[i] >> 16);
            p[3] = static_cast<BYTE>(in[i] >> 24);
        }
        return;
    }
    }
}

struct operand_rows {
    ULONG pattern[chunk];
    ULONG source[chunk];
    ULONG dest[chunk];
    ULONG result[chunk];
    ULONG other[chunk];
    BYTE mask[chunk];
};

// Gathers what either ROP3 of the job reads for pixels x .. x + count - 1 of row y.
void load_operands(const blit_job& job, LONG y, LONG x, LONG count, operand_rows& rows) {
    const BYTE either = job.single_rop() ? job.foreground : job.background;
    if (rop3_uses_pattern(job.foreground) || rop3_uses_pattern(either)) {
        if (job.pattern.is_solid()) {
            std::fill_n(rows.pattern, count, job.pattern.solid_index());
        } else {
            job.pattern.fill_row(y, x, std::span(rows.pattern, static_cast<std::size_t>(count)));
        }
    }
    if (rop3_uses_source(job.foreground) || rop3_uses_source(either)) {
        load_indices(job.source->row_for(y), x + job.source->dx, count, job.source->view.format(),
                     rows.source);
        if (!job.translate.is_identity()) {
            for (LONG i = 0; i < count; ++i) {
                rows.source[i] = job.translate(rows.source[i]);
            }
        }
    }
    load_indices(job.target.row(y), x, count, job.target.format(), rows.dest);
    if (job.mask_from == mask_kind::bitmap) {
        ULONG bits[chunk];
        load_indices(job.mask->row_for(y), x + job.mask->dx, count, pixel_format::bpp1, bits);
        std::transform(bits, bits + count, rows.mask, [](ULONG b) { return static_cast<BYTE>(b); });
    } else if (job.mask_from == mask_kind::brush) {
        job.pattern.fill_mask_row(y, x, std::span(rows.mask, static_cast<std::size_t>(count)));
    }
}

} // namespace

void rows_span(const blit_job& job, LONG y, LONG x0, LONG x1, bool right_to_left) {
    operand_rows rows;
    // Rows no ROP3 of the job reads still go through the row routine, so they hold zeros.
    const BYTE either = job.single_rop() ? job.foreground : job.background;
    if (!rop3_uses_pattern(job.foreground) && !rop3_uses_pattern(either)) {
        std::fill_n(rows.pattern, chunk, 0);
    }
    if (!rop3_uses_source(job.foreground) && !rop3_uses_source(either)) {
        std::fill_n(rows.source, chunk, 0);
    }
    // Chunks in the order the span must be finished; each reads all its pixels before writing.
    for (LONG done = 0; done < x1 - x0; done += chunk) {
        const LONG count = std::min(chunk, x1 - x0 - done);
        const LONG x = right_to_left ? x1 - done - count : x0 + done;
        load_operands(job, y, x, count, rows);
        const std::size_t n = static_cast<std::size_t>(count);
        rop3_rows[job.foreground](rows.result, rows.pattern, rows.source, rows.dest, n);
        if (!job.single_rop()) {
            rop3_rows[job.background](rows.other, rows.pattern, rows.source, rows.dest, n);
            for (std::size_t i = 0; i < n; ++i) {
                rows.result[i] = rows.mask[i] != 0 ? rows.result[i] : rows.other[i];
            }
        }
        store_indices(job.target.row(y), x, count, job.target.format(), rows.result);
    }
}

} // namespace kt739::engine
