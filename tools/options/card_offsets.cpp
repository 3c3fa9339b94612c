// Offsets on the card and in the printer's frame.
#include "options/card_offsets.h"

#include <charconv>
#include <cmath>

#include "layout/units.h"
#include "printer/geometry.h"

namespace kt739::tools {

int page_turn(const DRVDEVMODE& resolved) {
    const PRIVDEVMODE& p = resolved.Private;
    if (p.Orientation != 1 && p.ColorMode <= 1) {
        // The driver turns the rows itself and places them unturned; seen from the card, the
        // frame is turned as blocks of code 1 (LandscapeRotation 0) or 3 are.
        return p.LandscapeRotation == 0 ? 1 : 3;
    }
    switch (p.Rotation) {
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

offset_fields fields_for(card_shift shift, int turn) {
    // The inverse of the turn offset_on_page makes.
    switch (turn) {
    case 1:
        return {shift.y, -shift.x};
    case 2:
        return {-shift.x, -shift.y};
    case 3:
        return {-shift.y, shift.x};
    default:
        return {shift.x, shift.y};
    }
}

card_shift shift_of(offset_fields fields, int turn) {
    const printer::point moved = printer::offset_on_page(turn, fields.first, fields.second);
    return {moved.x, moved.y};
}

std::optional<std::int64_t> parse_card_offset(const std::string& text) {
    std::optional<length> given = parse_length(text);
    if (!given) {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
        given = millimetres(value);
    }
    const double tenths = in_millimetres(*given) * 10;
    if (!(std::abs(tenths) <= double(max_card_offset))) {
        return std::nullopt;
    }
    return std::int64_t(std::lround(tenths));
}

} // namespace kt739::tools
