// The halftone quantizer: brackets of palette grays for every gray level, and nearest colours.
#include "engine/stretch/halftone_pattern.h"

#include <algorithm>
#include <optional>

namespace kt739::engine {
namespace {

// Matrix sanity: every threshold once.
constexpr bool each_threshold_once() {
    std::array<int, 256> seen{};
    for (BYTE cell : halftone_matrix) {
        ++seen[cell];
    }
    for (int count : seen) {
        if (count != 1) {
            return false;
        }
    }
    return true;
}
static_assert(each_threshold_once());

bool is_gray_colour(ULONG rgb) {
    return red_of(rgb) == green_of(rgb) && green_of(rgb) == blue_of(rgb);
}

constexpr ULONG cache_filled = 0x01000000;

} // namespace

halftone_quantizer::halftone_quantizer(const target_colours& colours) : colours_(colours) {
    if (!colours.is_indexed()) {
        const palette* pal = colours.colours();
        if (pal == nullptr || pal->mode() == PAL_RGB) {
            direct_ = direct_order::red_first;
        } else if (pal->mode() == PAL_BGR) {
            direct_ = direct_order::blue_first;
        }
        return;
    }
    const ULONG count = std::min<ULONG>(colours.entry_count(), index_mask(colours.format()) + 1);
    // The first index holding each gray level; a colour entry makes the target a colour one.
    std::array<std::optional<ULONG>, 256> index_of_gray{};
    for (ULONG i = 0; i < count; ++i) {
        const ULONG rgb = colours.colour_of(i);
        if (!is_gray_colour(rgb)) {
            return;
        }
        if (!index_of_gray[red_of(rgb)]) {
            index_of_gray[red_of(rgb)] = i;
        }
    }
    if (count == 0) {
        return;
    }
    gray_ = true;
    // For integer part g of a fine level: the greatest palette gray at most g and the least one
    // above g.
    std::array<int, 256> below{};
    int last = -1;
    for (int g = 0; g < 256; ++g) {
        if (index_of_gray[static_cast<std::size_t>(g)]) {
            last = g;
        }
        below[static_cast<std::size_t>(g)] = last;
    }
    int next = -1;
    for (int g = 255; g >= 0; --g) {
        bracket& b = brackets_[static_cast<std::size_t>(g)];
        const int low = below[static_cast<std::size_t>(g)];
        if (low < 0) {
            b.low_index = *index_of_gray[static_cast<std::size_t>(next)];
        } else if (next < 0) {
            b.low_index = *index_of_gray[static_cast<std::size_t>(low)];
        } else {
            b.low_index = *index_of_gray[static_cast<std::size_t>(low)];
            b.high_index = *index_of_gray[static_cast<std::size_t>(next)];
            b.low_fine = static_cast<ULONG>(low) * fine_levels;
            b.span = static_cast<ULONG>(next - low);
        }
        if (index_of_gray[static_cast<std::size_t>(g)]) {
            next = g;
        }
    }
}

ULONG halftone_quantizer::searched_index(ULONG rgb) const {
    rgb &= 0x00FFFFFF;
    if (!colours_.is_indexed()) {
        return colours_.nearest_index(rgb);
    }
    cache_slot& slot = cache_[(rgb ^ (rgb >> 8) ^ (rgb >> 16)) & 0xFF];
    if (slot.key != (rgb | cache_filled)) {
        slot.key = rgb | cache_filled;
        slot.index = colours_.nearest_index(rgb);
    }
    return slot.index;
}

} // namespace kt739::engine
