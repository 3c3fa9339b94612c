// HALFTONE rows: source rows filtered along x and kept for the next target rows, summed along
// y, divided by the covered area and halftoned or matched to the target.
//
// Coverages are exact integers (see stretch_map), so every sum is an integer too. Held in
// doubles, sums stay exact while the reduced source widths stay below 2^18 on each axis, and
// the divisions below then round exactly; only larger reductions round at all.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/stretch/stretch_rows.h"

namespace kt739::engine {
namespace {

// floor(x / d) for whole numbers x >= 0 and d > 0 held exactly, from an approximation of 1 / d:
// the product is off by less than one, and one step either way puts it right.
double floor_div(double x, double d, double inverse) {
    // Truncation is the floor here, since nothing is negative.
    double q = static_cast<double>(static_cast<std::int64_t>(x * inverse));
    if (q * d > x) {
        q -= 1;
    } else if ((q + 1) * d <= x) {
        q += 1;
    }
    return q;
}

} // namespace

halftone_rows::halftone_rows(const bitmap_view& source, const colour_meanings& meanings,
                             const colour_adjustment& adjust, const POINTL* origin,
                             const stretch_axis& x, const stretch_axis& y, LONG x0, LONG x1)
    : source_(source), quantizer_(meanings.target),
      levels_(source, meanings.source, adjust, quantizer_.is_gray()), phase_(origin), y_(y),
      x0_(x0), channels_(static_cast<std::size_t>(levels_.channels())) {
    const auto width = static_cast<std::size_t>(x1 - x0);
    columns_.reserve(width);
    column_inverses_.reserve(width);
    for (LONG t = x0; t < x1; ++t) {
        columns_.push_back(x.footprint(t));
        column_inverses_.push_back(1.0 / columns_.back().total);
        single_columns_ = single_columns_ && columns_.back().first == columns_.back().last;
    }
    // Footprints move one way along the row, forwards or (mirrored) backwards.
    consecutive_ = single_columns_ &&
                   columns_.back().first - columns_.front().first == static_cast<LONG>(width) - 1;
    const ULONG* index_levels = levels_.index_levels();
    const std::size_t index_count = source.format() == pixel_format::bpp1 ? 2 : 256;
    // A palette search for every index is worth it only when the source has few of them.
    indexed_ =
        single_columns_ && index_levels != nullptr && (!quantizer_.searches() || index_count == 2);
    if (indexed_ && quantizer_.is_gray()) {
        // An index whose level halftones the same at the lowest and the highest threshold
        // does so at every threshold; when all do, the row needs no thresholds.
        fixed_ = true;
        for (std::size_t i = 0; i < index_count; ++i) {
            const ULONG fine = index_levels[i] * fine_levels;
            index_values_[i] = fine;
            fixed_ = fixed_ && quantizer_.gray_index(fine, 0) == quantizer_.gray_index(fine, 255);
        }
        for (std::size_t i = 0; fixed_ && i < index_count; ++i) {
            index_values_[i] = quantizer_.gray_index(index_values_[i], 0);
        }
    } else if (indexed_) {
        fixed_ = true;
        for (std::size_t i = 0; i < index_count; ++i) {
            index_values_[i] = quantizer_.colour_index(index_levels[i]);
        }
    }
    if (fixed_ && consecutive_ && index_count == 2) {
        byte_results_ = true;
        const pixel_format target = meanings.target.format();
        bit_target_ = target == pixel_format::bpp1;
        if (target == pixel_format::bpp8 || target == pixel_format::bpp24) {
            target_bytes_ = target == pixel_format::bpp8 ? 1 : 3;
            // Indices little-endian, as the target stores them.
            for (std::size_t i = 0; i < 2; ++i) {
                for (std::size_t k = 0; k < target_bytes_; ++k) {
                    index_bytes_[i * target_bytes_ + k] =
                        static_cast<BYTE>(index_values_[i] >> (8 * k));
                }
            }
            byte_pixels_.resize(256 * 8 * target_bytes_);
            BYTE* out = byte_pixels_.data();
            for (std::size_t byte = 0; byte < 256; ++byte) {
                for (std::size_t k = 0; k < 8; ++k) {
                    const std::size_t index = (byte >> (7 - k)) & 1u;
                    out = std::copy_n(&index_bytes_[index * target_bytes_], target_bytes_, out);
                }
            }
        }
    }
    read_lo_ = std::min(columns_.front().first, columns_.back().first);
    read_hi_ = std::max(columns_.front().last, columns_.back().last) + 1;
}

void halftone_rows::make_produce_buffers() {
    if (!sums_.empty()) {
        return;
    }
    const std::size_t width = columns_.size();
    row_levels_.resize(static_cast<std::size_t>(read_hi_ - read_lo_) * channels_);
    for (cached_row& slot : cache_) {
        slot.values.resize(width * channels_);
    }
    if (byte_results_) {
        byte_values_.resize(256 * 8);
        for (std::size_t byte = 0; byte < 256; ++byte) {
            for (std::size_t k = 0; k < 8; ++k) {
                byte_values_[byte * 8 + k] = index_values_[(byte >> (7 - k)) & 1u];
            }
        }
    }
    // Last, so that the buffers count as made only once all of them are.
    sums_.resize(width * channels_);
}

template <std::size_t Channels> void halftone_rows::filter(double* out) const {
    const BYTE* levels = row_levels_.data();
    for (const axis_footprint& f : columns_) {
        const BYTE* first = levels + static_cast<std::size_t>(f.first - read_lo_) * Channels;
        const BYTE* last = levels + static_cast<std::size_t>(f.last - read_lo_) * Channels;
        for (std::size_t c = 0; c < Channels; ++c) {
            double sum = f.first_weight * first[c];
            if (last != first) {
                // Pixels between the two ends are covered fully, so they share one weight.
                std::uint64_t inner = 0;
                for (const BYTE* p = first + Channels; p != last; p += Channels) {
                    inner += p[c];
                }
                sum += f.inner_weight * static_cast<double>(inner) + f.last_weight * last[c];
            }
            *out++ = sum;
        }
    }
}

const double* halftone_rows::filtered(LONG row) {
    cached_row* slot = &cache_[0];
    for (cached_row& candidate : cache_) {
        if (candidate.row == row) {
            candidate.used = ++clock_;
            return candidate.values.data();
        }
        if (candidate.used < slot->used) {
            slot = &candidate;
        }
    }
    slot->row = row;
    slot->used = ++clock_;
    levels_.read_row(row, read_lo_, read_hi_, row_levels_.data());
    if (channels_ == 1) {
        filter<1>(slot->values.data());
    } else {
        filter<3>(slot->values.data());
    }
    return slot->values.data();
}

void halftone_rows::add_row(LONG row, double weight) {
    const double* values = filtered(row);
    for (std::size_t i = 0; i < sums_.size(); ++i) {
        sums_[i] += weight * values[i];
    }
}

template <std::size_t Channels>
void halftone_rows::finish(LONG y, double row_total, std::span<ULONG> out) {
    const double row_inverse = 1.0 / row_total;
    const BYTE* thresholds = phase_.row(y);
    std::size_t cell = phase_.column(x0_);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double area = columns_[i].total * row_total;
        const double inverse = column_inverses_[i] * row_inverse;
        // The mean rounded to nearest is floor((2 * sum + area) / (2 * area)).
        if constexpr (Channels == 1) {
            const double fine = floor_div(2 * fine_levels * sums_[i] + area, 2 * area, inverse / 2);
            out[i] = quantizer_.gray_index(static_cast<ULONG>(std::min<double>(fine, fine_white)),
                                           thresholds[cell]);
            cell = (cell + 1) % halftone_side;
        } else {
            ULONG level[3];
            for (std::size_t c = 0; c < 3; ++c) {
                const double mean = floor_div(2 * sums_[i * 3 + c] + area, 2 * area, inverse / 2);
                level[c] = static_cast<ULONG>(std::min(mean, 255.0));
            }
            out[i] = quantizer_.colour_index(make_rgb(level[0], level[1], level[2]));
        }
    }
}

void halftone_rows::produce_single(LONG y, LONG row, std::span<ULONG> out) {
    levels_.read_row(row, read_lo_, read_hi_, row_levels_.data());
    const BYTE* levels = row_levels_.data();
    const axis_footprint* column = columns_.data();
    if (quantizer_.is_gray()) {
        const BYTE* thresholds = phase_.row(y);
        std::size_t cell = phase_.column(x0_);
        for (ULONG& value : out) {
            const ULONG level = levels[(column++)->first - read_lo_];
            value = quantizer_.gray_index(level * fine_levels, thresholds[cell]);
            cell = (cell + 1) % halftone_side;
        }
        return;
    }
    for (ULONG& value : out) {
        const BYTE* p = levels + static_cast<std::size_t>((column++)->first - read_lo_) * 3;
        value = quantizer_.colour_index(make_rgb(p[0], p[1], p[2]));
    }
}

template <class Map>
void halftone_rows::map_indices(const BYTE* row, std::span<ULONG> out, Map&& map) const {
    const bool one_bit = source_.format() == pixel_format::bpp1;
    const auto bit = [row](LONG x) -> ULONG { return (row[x >> 3] >> (7 - (x & 7))) & 1u; };
    if (!consecutive_) {
        const axis_footprint* column = columns_.data();
        for (ULONG& value : out) {
            const LONG x = (column++)->first;
            value = map(one_bit ? bit(x) : ULONG{row[x]});
        }
        return;
    }
    LONG x = columns_.front().first;
    if (!one_bit) {
        const BYTE* p = row + x;
        for (ULONG& value : out) {
            value = map(ULONG{*p++});
        }
        return;
    }
    // Up to a byte boundary, then eight pixels a byte, then the last few.
    std::size_t i = 0;
    const std::size_t n = out.size();
    for (; i < n && (x & 7) != 0; ++i, ++x) {
        out[i] = map(bit(x));
    }
    if (!byte_values_.empty()) {
        for (; i + 8 <= n; i += 8, x += 8) {
            std::memcpy(&out[i], &byte_values_[std::size_t{row[x >> 3]} * 8], 8 * sizeof(ULONG));
        }
    }
    for (; i + 8 <= n; i += 8, x += 8) {
        const ULONG byte = row[x >> 3];
        for (int k = 0; k < 8; ++k) {
            out[i + static_cast<std::size_t>(k)] = map((byte >> (7 - k)) & 1u);
        }
    }
    for (; i < n; ++i, ++x) {
        out[i] = map(bit(x));
    }
}

void halftone_rows::produce_indexed(LONG y, LONG row, std::span<ULONG> out) {
    const BYTE* bits = source_.row(row);
    const ULONG* values = index_values_.data();
    if (fixed_) {
        map_indices(bits, out, [values](ULONG index) { return values[index]; });
        return;
    }
    const BYTE* thresholds = phase_.row(y);
    std::size_t cell = phase_.column(x0_);
    map_indices(bits, out, [&](ULONG index) {
        const ULONG value = quantizer_.gray_index(values[index], thresholds[cell]);
        cell = (cell + 1) % halftone_side;
        return value;
    });
}

bool halftone_rows::writes(LONG y) const {
    if (target_bytes_ == 0 && !bit_target_) {
        return false;
    }
    const axis_footprint rows = y_.footprint(y);
    return rows.first == rows.last;
}

void halftone_rows::write_bits(const BYTE* row, BYTE* target, LONG a, LONG b) const {
    // Each target bit is its source bit kept, inverted, or set to one value: the bits of the
    // two indices' results.
    const unsigned white = (index_values_[1] & 1u) != 0 ? 0xFFu : 0u;
    const unsigned black = (index_values_[0] & 1u) != 0 ? 0xFFu : 0u;
    LONG sx = columns_.front().first + (a - x0_);
    // Target pixels x .. end - 1 share a byte; their source bits, from the first source byte
    // and as much of the next as they reach, aligned to the top of a byte.
    const auto part = [&](LONG x, LONG end) {
        const auto count = static_cast<unsigned>(end - x);
        const auto shift = static_cast<unsigned>(sx & 7);
        const BYTE* from = row + (sx >> 3);
        unsigned window = unsigned{from[0]} << 8;
        if (shift + count > 8) {
            window |= from[1];
        }
        const unsigned bits = ((window << shift) >> 8 & 0xFFu) >> (x & 7);
        const unsigned mask = ((0xFF00u >> count) & 0xFFu) >> (x & 7);
        const unsigned mapped = (bits & white) | (~bits & black);
        BYTE& out = target[x >> 3];
        out = static_cast<BYTE>((out & ~mask) | (mapped & mask));
        sx += static_cast<LONG>(count);
    };
    LONG x = a;
    if ((x & 7) != 0) {
        const LONG end = std::min<LONG>((x | 7) + 1, b);
        part(x, end);
        x = end;
    }
    // Whole target bytes: eight source bits at one shift, the second source byte read only
    // when the shift reaches into it, so only bytes that hold the span's pixels are read.
    const auto shift = static_cast<unsigned>(sx & 7);
    const BYTE* from = row + (sx >> 3);
    BYTE* out = target + (x >> 3);
    // Eight target bytes at a time as one word, each byte shifted on its own by masking off
    // the bits that crossed into its neighbour.
    const std::uint64_t white8 = white * 0x0101010101010101u;
    const std::uint64_t black8 = black * 0x0101010101010101u;
    const std::uint64_t kept = (0xFFu << shift & 0xFFu) * 0x0101010101010101u;
    for (; b - x >= 64; x += 64, sx += 64, from += 8, out += 8) {
        std::uint64_t first = 0;
        std::memcpy(&first, from, 8);
        std::uint64_t bits = first;
        if (shift != 0) {
            std::uint64_t next = 0;
            std::memcpy(&next, from + 1, 8);
            bits = (first << shift & kept) | (next >> (8 - shift) & ~kept);
        }
        const std::uint64_t mapped = (bits & white8) | (~bits & black8);
        std::memcpy(out, &mapped, 8);
    }
    for (; b - x >= 8; x += 8, sx += 8, ++from) {
        const unsigned bits =
            shift == 0 ? unsigned{*from}
                       : (unsigned{*from} << shift | unsigned{from[1]} >> (8 - shift)) & 0xFFu;
        *out++ = static_cast<BYTE>((bits & white) | (~bits & black));
    }
    if (x < b) {
        part(x, b);
    }
}

template <std::size_t Size>
void halftone_rows::write_bytes(const BYTE* row, BYTE* target, LONG a, LONG b) const {
    LONG x = columns_.front().first + (a - x0_);
    BYTE* out = target + static_cast<std::size_t>(a) * Size;
    LONG n = b - a;
    const auto one = [&] {
        const std::size_t index = (row[x >> 3] >> (7 - (x & 7))) & 1u;
        std::memcpy(out, &index_bytes_[index * Size], Size);
        out += Size;
        ++x;
        --n;
    };
    while (n > 0 && (x & 7) != 0) {
        one();
    }
    // A constant size, so each byte's eight pixels are a few moves rather than a call.
    const BYTE* table = byte_pixels_.data();
    const BYTE* from = row + (x >> 3);
    for (; n >= 8; n -= 8, x += 8, out += 8 * Size) {
        std::memcpy(out, table + std::size_t{*from++} * 8 * Size, 8 * Size);
    }
    while (n > 0) {
        one();
    }
}

void halftone_rows::write(LONG y, BYTE* target, LONG a, LONG b) const {
    const BYTE* row = source_.row(y_.footprint(y).first);
    if (bit_target_) {
        write_bits(row, target, a, b);
    } else if (target_bytes_ == 1) {
        write_bytes<1>(row, target, a, b);
    } else {
        write_bytes<3>(row, target, a, b);
    }
}

void halftone_rows::produce(LONG y, std::span<ULONG> out) {
    make_produce_buffers();
    const axis_footprint rows = y_.footprint(y);
    if (indexed_ && rows.first == rows.last) {
        produce_indexed(y, rows.first, out);
        return;
    }
    if (single_columns_ && rows.first == rows.last) {
        produce_single(y, rows.first, out);
        return;
    }
    std::fill(sums_.begin(), sums_.end(), 0.0);
    add_row(rows.first, rows.first_weight);
    if (rows.last != rows.first) {
        for (LONG r = rows.first + 1; r < rows.last; ++r) {
            add_row(r, rows.inner_weight);
        }
        add_row(rows.last, rows.last_weight);
    }
    if (quantizer_.is_gray()) {
        finish<1>(y, rows.total, out);
    } else {
        finish<3>(y, rows.total, out);
    }
}

} // namespace kt739::engine
