// Parsing of lengths and colours.
#include "layout/units.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "layout/css_colours.h"
#include "printer/geometry.h"

namespace kt739::tools {
namespace {

// Converts lengths and colours between text and values. parse_length and length_text share the
// unit_names table, so a suffix that can be read is also the one written. length::dots holds the
// arithmetic for each unit, and in_millimetres goes through it. parse_colour handles hex digits
// itself and leaves text without a leading "#" to css_colour.
struct unit_name {
    std::string_view suffix;
    length_unit unit;
};

// No suffix is the ending of another, so the order of the entries doesn't affect which one
// parse_length finds. A new unit needs an entry here and a case in length::dots.
constexpr unit_name unit_names[] = {
    {"mm", length_unit::mm},
    {"dot", length_unit::dot},
    {"pt", length_unit::pt},
    {"in", length_unit::in},
};

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return unsigned(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return unsigned(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return unsigned(c - 'A' + 10);
    }
    return std::nullopt;
}

} // namespace

double length::dots(double dpi) const {
    switch (unit) {
    case length_unit::dot:
        return value;
    case length_unit::pt:
        return value * dpi / points_per_inch;
    case length_unit::in:
        return value * dpi;
    case length_unit::mm:
        break;
    }
    return value * dpi / mm_per_inch;
}

// For mm, pt and in the resolution cancels out, up to rounding; only a length in dots depends on
// the default resolution chosen here.
double in_millimetres(const length& l) {
    constexpr double dpi = printer::default_resolution;
    return l.dots(dpi) * mm_per_inch / dpi;
}

std::string length_text(const length& l) {
    std::ostringstream text;
    text << l.value;
    for (const unit_name& name : unit_names) {
        if (name.unit == l.unit) {
            text << name.suffix;
        }
    }
    return text.str();
}

std::optional<length> parse_length(std::string_view text) {
    for (const unit_name& name : unit_names) {
        // Text that is nothing but a suffix, such as "mm", is passed over and ends as no length.
        if (text.size() <= name.suffix.size() || !text.ends_with(name.suffix)) {
            continue;
        }
        const std::string_view number = text.substr(0, text.size() - name.suffix.size());
        double value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        // The number must fill all the text before the suffix: "3.5 mm" leaves a space over and is
        // refused. from_chars also accepts "inf" and "nan", which the isfinite test turns away.
        if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
            return std::nullopt;
        }
        return length{value, name.unit};
    }
    return std::nullopt;
}

std::optional<rgb> parse_colour(std::string_view text) {
    if (text.empty() || text[0] != '#') {
        return css_colour(text);
    }
    // "#rgb" is "#rrggbb" with each digit doubled.
    const std::size_t digits = text.size() - 1;
    if (digits != 6 && digits != 3) {
        return std::nullopt;
    }
    const std::size_t width = digits / 3;
    unsigned channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t d = 0; d < 2; ++d) {
            // With three digits width is 1 and d % width stays 0, so each digit is read twice: in
            // "#1af" the 1 gives 1 * 16 + 1 = 17. With six digits width is 2 and both digits of
            // the pair are read.
            const auto digit = hex_digit(text[1 + i * width + d % width]);
            if (!digit) {
                return std::nullopt;
            }
            channels[i] = channels[i] * 16 + *digit;
        }
    }
    return make_rgb(channels[0], channels[1], channels[2]);
}

std::string millimetre_text(double dots, double dpi) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", dots * mm_per_inch / dpi);
    return text;
}

std::string colour_text(rgb colour) {
    // Room for "#", six digits and the terminating null, which is exactly 8.
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", red_of(colour), green_of(colour),
                  blue_of(colour));
    return text;
}

} // namespace kt739::tools
