// How alpha blending and gradient fills meet colours: which palette gives a source's or a
// target's indices their meaning, reading indices as RGB, and a target's nearest index for an
// RGB colour, remembered per colour.
#pragma once

#include <array>
#include <cstddef>

#include "engine/brush_object.h"
#include "engine/pixel_access.h"
#include "engine/surface_object.h"
#include "host/ddi_types.h"

namespace kt739::engine {

// What a source's indices mean: the source palette of the colour translation when it has one
// (the caller's word on the source), else the source surface's palette, else what the engine
// assumes for its format (see target_colours).
target_colours source_colours_of(const surface_object& source, const XLATEOBJ* pxlo) noexcept;

// What a target's indices mean: the target surface's palette when it has one, else the
// destination palette of the colour translation, else the engine's assumption for the format.
target_colours target_colours_of(const surface_object& target, const XLATEOBJ* pxlo) noexcept;

// Indices to RGB colours 0x00BBGGRR; 1- and 8-bit indices through a table made once.
class colour_reader {
  public:
    explicit colour_reader(const target_colours& colours) noexcept;

    ULONG operator()(ULONG index) const {
        return table_size_ != 0 ? table_[index & (table_size_ - 1)] : colours_.colour_of(index);
    }

  private:
    target_colours colours_;
    std::array<ULONG, 256> table_{};
    std::size_t table_size_ = 0;
};

// RGB colours to a target's indices: the nearest entry of an indexed palette (each colour's
// answer remembered in a small table, since blends and ramps repeat colours), the colour
// composed into the layout of any other.
class colour_writer {
  public:
    explicit colour_writer(const target_colours& colours) noexcept : colours_(colours) {}

    ULONG operator()(ULONG rgb) const;
    const target_colours& colours() const { return colours_; }

  private:
    struct slot {
        ULONG key = 0; // the colour with bit 24 set once the slot is filled
        ULONG index = 0;
    };

    target_colours colours_;
    mutable std::array<slot, 256> cache_{};
};

} // namespace kt739::engine
