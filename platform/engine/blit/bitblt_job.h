// A checked bit-block transfer as the span routines see it: the target, the operands shifted
// to target coordinates, the source translation and the ROP3s, plus the span routines and the
// table of fast paths.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "engine/blit/rop.h"
#include "engine/brush_object.h"
#include "engine/pixel_access.h"
#include "engine/xlate_object.h"

namespace kt739::engine {

// A bitmap read at target coordinates: target pixel (x, y) meets operand pixel (x + dx, y + dy).
struct blit_operand {
    bitmap_view view;
    LONG dx = 0;
    LONG dy = 0;

    const BYTE* row_for(LONG y) const { return view.row(y + dy); }
};

// Source indices to target indices. Sources of 1 and 8 bits go through a table made once per
// transfer; wider sources through the translation object, each result cut to the target's bits.
class source_translation {
  public:
    source_translation() = default;
    source_translation(pixel_format source, const XLATEOBJ* pxlo, pixel_format target) noexcept;

    ULONG operator()(ULONG index) const {
        if (table_size_ != 0) {
            return table_[index & (table_size_ - 1)];
        }
        return (object_ != nullptr ? object_->translate(index) : index) & mask_;
    }
    // The table of a 1- or 8-bit source (2 or 256 entries); empty for wider ones.
    std::span<const ULONG> table() const { return std::span(table_).first(table_size_); }
    // Every index is kept as it is.
    bool is_identity() const { return identity_; }

  private:
    std::array<ULONG, 256> table_{};
    std::size_t table_size_ = 0;
    const xlate_object* object_ = nullptr;
    ULONG mask_ = 0xFFFFFFFF;
    bool identity_ = true;
};

// Where the mask that chooses between the two ROP3s comes from.
enum class mask_kind { none, bitmap, brush };

struct blit_job {
    explicit blit_job(const bitmap_view& on) : target(on) {}

    bitmap_view target;
    BYTE foreground = rop3_srccopy; // where the mask is 1, or everywhere without one
    BYTE background = rop3_srccopy; // where the mask is 0
    mask_kind mask_from = mask_kind::none;
    std::optional<blit_operand> source;
    source_translation translate;
    std::optional<blit_operand> mask;
    brush_pattern pattern;

    // One ROP3 for every pixel.
    bool single_rop() const { return mask_from == mask_kind::none; }
    ULONG index_mask() const { return engine::index_mask(target.format()); }
};

// Draws target pixels x0 .. x1 - 1 of row y (inside the target, and inside the source and mask
// where they are read). right_to_left: the source lies in the same row to the left, so pixels
// must be finished from the right for no source pixel to be overwritten before it is read.
using span_routine = void (*)(const blit_job& job, LONG y, LONG x0, LONG x1, bool right_to_left);

// The obviously correct path: each pixel on its own, through rop3_apply's table.
void plain_span(const blit_job& job, LONG y, LONG x0, LONG x1, bool right_to_left);

// Any job, a chunk of pixels at a time through the ROP3s' generated row routines: the last
// entry of the fast path table.
void rows_span(const blit_job& job, LONG y, LONG x0, LONG x1, bool right_to_left);

// A fast path: what it covers and the routine that draws it. Each must draw exactly what
// plain_span draws for every job it accepts.
struct fast_path {
    std::string_view name;
    bool (*accepts)(const blit_job& job);
    span_routine draw;
};

// The table, tried in order; the first that accepts a job draws it.
std::span<const fast_path> fast_paths();

} // namespace kt739::engine
