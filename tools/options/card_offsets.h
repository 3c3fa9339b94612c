// The printer's offsets as a person thinks of them: how far the image moves on the card as
// designed, to the right and down, in millimetres; and the two offset fields of the settings
// record that move it so, which act in the printer's frame and so depend on how the page is
// turned on its way there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/drvdevmode.h"

namespace kt739::tools {

// A move of the printed image on the card as designed, in tenths of a millimetre (the fields'
// unit): x to the right, y down.
struct card_shift {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const card_shift&, const card_shift&) = default;
};

// OffsetFirst and OffsetSecond, tenths of a millimetre.
struct offset_fields {
    std::int64_t first = 0;
    std::int64_t second = 0;
    friend bool operator==(const offset_fields&, const offset_fields&) = default;
};

// The furthest an offset option moves the image either way, in tenths of a millimetre: 10 mm.
inline constexpr std::int64_t max_card_offset = 100;

// The turn between the card as designed and the printer's frame for pages printed with these
// resolved settings, as a rotation code of the stream (0..3): the code the driver gives the
// Rotation field's blocks, or, for the landscape pages it turns a quarter itself (ColorMode 0
// and 1), the code whose turn the printer's LandscapeRotation matches.
int page_turn(const DRVDEVMODE& resolved);

// The fields that move the image by `shift` on pages of that turn, and the move the fields make.
offset_fields fields_for(card_shift shift, int turn);
card_shift shift_of(offset_fields fields, int turn);

// "0.4mm", "-2dot", "0.01in", or a bare number of millimetres, in tenths of a millimetre
// rounded to the nearest; nothing for other text or beyond max_card_offset.
std::optional<std::int64_t> parse_card_offset(const std::string& text);

} // namespace kt739::tools
