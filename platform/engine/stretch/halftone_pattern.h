// The ordered halftone of the stretching services: a 16 x 16 threshold matrix phased by the
// halftone origin, and the quantizer that turns averaged gray levels into the gray entries of
// a target palette and averaged colours into target indices.
#pragma once

#include <array>
#include <cstdint>

#include "engine/brush_dither.h"
#include "engine/brush_object.h"
#include "host/ddi_types.h"

namespace kt739::engine {

constexpr LONG halftone_side = 16;

// Thresholds 0 .. 255 of the 16 x 16 ordered-dither (Bayer) matrix, row by row.
constexpr std::array<BYTE, halftone_side * halftone_side> make_halftone_matrix() {
    std::array<BYTE, halftone_side * halftone_side> cells{};
    for (int y = 0; y < halftone_side; ++y) {
        for (int x = 0; x < halftone_side; ++x) {
            cells[static_cast<std::size_t>(y * halftone_side + x)] =
                static_cast<BYTE>(bayer_threshold(x, y, halftone_side));
        }
    }
    return cells;
}

inline constexpr std::array<BYTE, halftone_side* halftone_side> halftone_matrix =
    make_halftone_matrix();

// The matrix as a target sees it: target pixel (x, y) reads cell ((x - origin.x) mod 16,
// (y - origin.y) mod 16); a null origin is (0, 0).
class halftone_phase {
  public:
    explicit halftone_phase(const POINTL* origin)
        : origin_(origin != nullptr ? *origin : POINTL{0, 0}) {}

    // The 16 thresholds of target row y.
    const BYTE* row(LONG y) const {
        return halftone_matrix.data() + wrap(y, origin_.y) * halftone_side;
    }
    // The column of target x within a row.
    std::size_t column(LONG x) const { return wrap(x, origin_.x); }
    BYTE threshold(LONG x, LONG y) const { return row(y)[column(x)]; }

  private:
    static std::size_t wrap(LONG v, LONG origin) {
        const std::int64_t r = (std::int64_t{v} - origin) % halftone_side;
        return static_cast<std::size_t>(r < 0 ? r + halftone_side : r);
    }

    POINTL origin_;
};

// Gray levels carry 8 fractional bits through the halftone: 0 is black, 255 * 256 white.
constexpr ULONG fine_levels = 256;
constexpr ULONG fine_white = 255 * fine_levels;

// Gray of an RGB colour with weights that add up to 256, so a gray colour keeps its level.
constexpr ULONG gray_of(ULONG r, ULONG g, ULONG b) {
    return (77 * r + 150 * g + 29 * b + 128) >> 8;
}
static_assert(gray_of(255, 255, 255) == 255 && gray_of(1, 1, 1) == 1);

// What a halftoned level becomes on one target.
class halftone_quantizer {
  public:
    // Gray targets are indexed ones whose every entry is a gray; the others take colours.
    explicit halftone_quantizer(const target_colours& colours);

    bool is_gray() const { return gray_; }
    // Whether colour_index searches a palette rather than reordering the colour's bytes.
    bool searches() const { return !gray_ && direct_ == direct_order::other; }

    // Gray target: a fine level lying on a palette gray is that entry; one between two palette
    // grays is the upper one where the fraction of the way up exceeds (threshold + 1/2) / 256
    // and the lower one elsewhere, so a cell of the matrix shows the fraction as its share of
    // upper dots. Levels beyond the darkest or lightest gray are those entries.
    ULONG gray_index(ULONG fine, BYTE threshold) const {
        const bracket& b = brackets_[fine >> 8];
        if (b.span == 0) {
            return b.low_index;
        }
        const ULONG up = 2 * (fine - b.low_fine);
        return up > (2 * ULONG{threshold} + 1) * b.span ? b.high_index : b.low_index;
    }

    // Colour target: the colour's nearest index (the colour itself on a target without a
    // palette of entries).
    ULONG colour_index(ULONG rgb) const {
        switch (direct_) {
        case direct_order::red_first:
            return rgb & index_mask(colours_.format());
        case direct_order::blue_first:
            return make_rgb(blue_of(rgb), green_of(rgb), red_of(rgb)) &
                   index_mask(colours_.format());
        case direct_order::other:
            break;
        }
        return searched_index(rgb);
    }

  private:
    struct bracket {
        ULONG low_index = 0;
        ULONG high_index = 0;
        ULONG low_fine = 0; // the lower gray as a fine level
        ULONG span = 0;     // upper gray minus lower gray; 0: no dithering
    };
    // Targets whose indices are the colour's bytes in one order or the other are answered
    // without a search.
    enum class direct_order { other, red_first, blue_first };
    ULONG searched_index(ULONG rgb) const;

    struct cache_slot {
        ULONG key = 0; // the colour with bit 24 set once filled
        ULONG index = 0;
    };

    target_colours colours_;
    bool gray_ = false;
    direct_order direct_ = direct_order::other;
    std::array<bracket, 256> brackets_{};
    // Nearest-entry searches, remembered per colour; a quantizer serves one drawing call.
    mutable std::array<cache_slot, 256> cache_{};
};

} // namespace kt739::engine
