// Lengths with their units and colours, as a layout writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt739::tools {

enum class length_unit { mm, dot, pt, in };

// A length as written: millimetres on the card, printer dots, typographic points or inches.
struct length {
    double value = 0;
    length_unit unit = length_unit::mm;

    // The length in dots of a device of `dpi` dots per inch.
    double dots(double dpi) const;
    friend bool operator==(const length&, const length&) = default;
};

constexpr double mm_per_inch = 25.4;
constexpr double points_per_inch = 72.0;

// How far a length may reach either way: a metre, far beyond any card, so that every edge a
// layout writes stays well inside the device's coordinates.
constexpr double max_length_mm = 1000;

// The length in millimetres, "dot" at the printer's resolution.
double in_millimetres(const length& l);
// "12mm", "1e+12dot": the length as a layout writes it.
std::string length_text(const length& l);
// "12.3": `dots` of a device of `dpi` dots per inch in millimetres, to the nearest tenth, as
// messages give a size.
std::string millimetre_text(double dots, double dpi);

inline length millimetres(double value) {
    return {value, length_unit::mm};
}

// "3.5mm", "120dot", "10pt", "0.5in" (a number directly followed by its unit); nothing for any
// other text.
std::optional<length> parse_length(std::string_view text);

// A colour as the front takes it: 0x00BBGGRR.
using rgb = std::uint32_t;

constexpr rgb make_rgb(unsigned red, unsigned green, unsigned blue) {
    return rgb(red) | rgb(green) << 8 | rgb(blue) << 16;
}
constexpr unsigned red_of(rgb colour) {
    return colour & 0xFF;
}
constexpr unsigned green_of(rgb colour) {
    return colour >> 8 & 0xFF;
}
constexpr unsigned blue_of(rgb colour) {
    return colour >> 16 & 0xFF;
}

// "#rrggbb" or "#rgb" (each digit doubled) in either case, or a CSS colour name ("navy"); nothing
// for any other text.
std::optional<rgb> parse_colour(std::string_view text);
std::string colour_text(rgb colour);

} // namespace kt739::tools
