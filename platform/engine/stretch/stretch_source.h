// Source pixels as the halftoning services average them: the colour each index stands for,
// through the colour adjustment, as one gray level or as red, green and blue levels.
#pragma once

#include <array>

#include "engine/brush_object.h"
#include "engine/pixel_access.h"
#include "engine/stretch/colour_adjust.h"
#include "host/ddi_types.h"

namespace kt739::engine {

class source_levels {
  public:
    // meaning: what the source's indices stand for. gray: read_row gives gray levels (for
    // targets whose palette is all gray), else colours.
    source_levels(const bitmap_view& view, const target_colours& meaning,
                  const colour_adjustment& adjust, bool gray);

    // Bytes per pixel that read_row gives: 1 (gray) or 3 (red, green, blue).
    int channels() const { return gray_ ? 1 : 3; }
    // Pixels x0 .. x1 - 1 of row y (inside the bitmap), channels() bytes each.
    void read_row(LONG y, LONG x0, LONG x1, BYTE* out) const;
    // For 1- and 8-bit sources, what read_row gives for each index as one value: the gray level,
    // or the colour as 0x00BBGGRR; null for deeper sources.
    const ULONG* index_levels() const {
        if (layout_ != layout::table) {
            return nullptr;
        }
        return gray_ ? grays_.data() : colours_.data();
    }

  private:
    // How a pixel's colour is found: a table per index (1 and 8 bits), the bytes of a 24- or
    // 32-bit index in red-first or blue-first order, or the palette's own rule.
    enum class layout { table, red_first, blue_first, palette };

    ULONG adjusted(ULONG index) const { return adjust_.apply(meaning_.colour_of(index)); }
    template <bool Gray> void read_row_as(LONG y, LONG x0, LONG x1, BYTE* out) const;

    bitmap_view view_;
    target_colours meaning_;
    colour_adjustment adjust_;
    bool gray_;
    layout layout_ = layout::palette;
    // The adjusted colours and their grays of 1- and 8-bit indices.
    std::array<ULONG, 256> colours_{};
    std::array<ULONG, 256> grays_{};
};

class surface_object;

// What the indices of a source and a target stand for in one call: the palettes of the colour
// translation when it has them; else the target's colours on both sides when the two share
// their pixel format (24 and 32 bits count as one, since a null translation keeps indices),
// and each surface's own colours otherwise.
struct colour_meanings {
    target_colours source;
    target_colours target;
};
colour_meanings meanings_of(const surface_object& source, const surface_object& target,
                            const XLATEOBJ* pxlo);

} // namespace kt739::engine
