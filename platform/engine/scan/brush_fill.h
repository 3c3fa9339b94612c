// Writing a brush into a bitmap under a mix: the brush blitter that paths, lines, text and
// EngPaint draw through, with fast paths for solid brushes.
#pragma once

#include <optional>

#include "engine/brush_object.h"
#include "engine/engine_memory.h"
#include "engine/pixel_access.h"
#include "engine/scan/blitter.h"
#include "engine/scan/mix.h"

namespace kt739::engine {

// The two ROP2s of a mix: the foreground one, and the one for a brush's background pixels.
// A background byte outside R2_BLACK .. R2_WHITE (callers often pass only the low byte) means
// the foreground ROP2. Nothing when the foreground byte is not a ROP2.
struct mix_rop2s {
    ULONG foreground = R2_COPYPEN;
    ULONG background = R2_COPYPEN;

    static std::optional<mix_rop2s> of(MIX mix);
    // The mix changes nothing whatever the brush.
    bool is_nop() const { return foreground == R2_NOP && background == R2_NOP; }
    // The mix reads the brush where it draws: a brush is needed.
    bool reads_pen(bool has_mask) const {
        return rop2_reads_pen(foreground) || (has_mask && rop2_reads_pen(background));
    }
};

class brush_filler {
  public:
    // Draws pattern on view under rop2s. The pattern must be valid unless rop2s never reads it.
    // Throws std::bad_alloc when the scratch rows a patterned brush needs cannot be allocated.
    brush_filler(const bitmap_view& view, const brush_pattern& pattern, mix_rop2s rop2s);

    // Pixels x0 .. x1 - 1 of row y; the span must lie inside the bitmap.
    void span(LONG y, LONG x0, LONG x1);

  private:
    void solid_span(BYTE* row, LONG x0, LONG x1);
    void pattern_span(BYTE* row, LONG y, LONG x0, LONG x1);
    void pattern_bits(BYTE* row, LONG x0, LONG x1);

    bitmap_view view_;
    const brush_pattern& pattern_;
    mix_rop2s rop2s_;
    ULONG index_mask_;
    engine_vector<ULONG> indices_; // the pattern's indices of one span
    engine_vector<BYTE> mask_;     // its foreground flags
};

// Writes the pixels it is given with a brush under a mix.
class brush_blitter final : public blitter {
  public:
    explicit brush_blitter(brush_filler& filler) : filler_(filler) {}
    void blit_h(LONG y, LONG x0, LONG x1) override { filler_.span(y, x0, x1); }

  private:
    brush_filler& filler_;
};

} // namespace kt739::engine
