// Rows of nearest samples, of combined source pixels, and of mask bits.
#include "engine/stretch/stretch_rows.h"

namespace kt739::engine {

// Fills target rows from a source bitmap by nearest sampling or bitwise combination, and fills
// matching rows of mask bits. The constructors resolve the horizontal mapping once into a table
// with an entry per visible column, so produce has only the vertical position to look up before it
// walks that table. Bitmap views are held by value, but the vertical axis and the colour
// translation are held by reference and must outlive these objects. The span given to produce must
// not be longer than the column table.
nearest_rows::nearest_rows(const bitmap_view& source, const source_translation& translate,
                           const stretch_axis& x, const stretch_axis& y, LONG x0, LONG x1)
    : source_(source), translate_(translate), y_(y) {
    columns_.reserve(static_cast<std::size_t>(x1 - x0));
    for (LONG t = x0; t < x1; ++t) {
        columns_.push_back(x.nearest(t));
    }
}

void nearest_rows::produce(LONG y, std::span<ULONG> out) {
    const BYTE* row = source_.row(y_.nearest(y));
    const pixel_format format = source_.format();
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = translate_(read_index(row, columns_[i], format));
    }
}

combined_rows::combined_rows(const bitmap_view& source, const source_translation& translate,
                             const stretch_axis& x, const stretch_axis& y, LONG x0, LONG x1,
                             bool use_and)
    : source_(source), translate_(translate), y_(y), and_(use_and) {
    columns_.reserve(static_cast<std::size_t>(x1 - x0));
    for (LONG t = x0; t < x1; ++t) {
        columns_.push_back(x.owned(t));
    }
    combined_.resize(columns_.size());
}

void combined_rows::produce(LONG y, std::span<ULONG> out) {
    const pixel_format format = source_.format();
    // The start value must leave the first pixel unchanged: all index bits set for AND, none for
    // OR. Starting AND from 0 would turn the whole row to index 0.
    const ULONG start = and_ ? index_mask(format) : 0;
    std::fill(combined_.begin(), combined_.end(), start);
    const axis_run rows = y_.owned(y);
    for (LONG sy = rows.begin; sy < rows.end; ++sy) {
        const BYTE* row = source_.row(sy);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            ULONG value = combined_[i];
            for (LONG sx = columns_[i].begin; sx < columns_[i].end; ++sx) {
                const ULONG index = read_index(row, sx, format);
                value = and_ ? value & index : value | index;
            }
            combined_[i] = value;
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Translation waits until the combining is done, because the bits are combined on source
        // indices; translating earlier would combine target indices instead.
        out[i] = translate_(combined_[i]);
    }
}

mask_rows::mask_rows(const bitmap_view& mask, POINTL origin, const stretch_axis& x,
                     const stretch_axis& y, LONG x0, LONG x1)
    : mask_(mask), y_(y), origin_y_(std::int64_t{origin.y} - y.source_lo()) {
    columns_.reserve(static_cast<std::size_t>(x1 - x0));
    for (LONG t = x0; t < x1; ++t) {
        const std::int64_t mx = std::int64_t{origin.x} + x.nearest(t) - x.source_lo();
        // The range test runs on 64 bits before the cast, and -1 marks a column that produce must
        // not read.
        columns_.push_back(mx >= 0 && mx < mask.width() ? static_cast<LONG>(mx) : -1);
    }
}

void mask_rows::produce(LONG y, std::span<BYTE> out) const {
    const std::int64_t my = origin_y_ + y_.nearest(y);
    if (my < 0 || my >= mask_.height()) {
        std::fill(out.begin(), out.end(), BYTE{0});
        return;
    }
    const BYTE* row = mask_.row(static_cast<LONG>(my));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = columns_[i] >= 0
                     ? static_cast<BYTE>(read_index(row, columns_[i], pixel_format::bpp1))
                     : BYTE{0};
    }
}

} // namespace kt739::engine
