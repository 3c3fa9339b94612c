// The property readers elements share.
#include "layout/properties.h"

#include <cmath>
#include <sstream>

#include "base/text.h"

namespace kt739::tools {
namespace {

// Reads lengths, boxes and colours from a json_object for the element readers. Lengths go through
// length_value, which turns a JSON number or string into a length and has checked_length test its
// range; read_length adds the case of a missing property, and required_length makes that an error.
// The limits are compared in millimetres whatever the unit, but the length is returned as written.
length checked_length(const json_object& object, std::string_view key, const length& value,
                      bool non_negative) {
    const double mm = in_millimetres(value);
    if (non_negative && mm < 0) {
        object.fail(key, "must not be negative");
    }
    // Written as a negated <= so that a NaN fails as well; every comparison with NaN is false, and
    // a plain > would let it through.
    if (!(std::fabs(mm) <= max_length_mm)) {
        object.fail(key, (non_negative ? "must be at most "
                                       : "must be from -" + number_text(max_length_mm) + " to ") +
                             number_text(max_length_mm) + " mm, not " + length_text(value));
    }
    return value;
}

} // namespace

// A stream's default precision is six significant digits, so 1234567 shows as "1.23457e+06"; good
// for messages, not for values to be read back.
std::string number_text(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

length length_value(const json_object& object, std::string_view key, const nlohmann::json& value,
                    bool non_negative) {
    std::optional<length> result;
    if (value.is_number()) {
        result = millimetres(value.get<double>());
    } else if (value.is_string()) {
        result = parse_length(value.get<std::string>());
        if (!result) {
            object.fail(key, quote(value.get<std::string>()) +
                                 " is not a length: a number followed by mm, dot, pt or in");
        }
    } else {
        object.fail(key, "must be a number of millimetres or a string such as \"3.5mm\", "
                         "\"120dot\" or \"10pt\", not " +
                             json_type_name(value));
    }
    return checked_length(object, key, *result, non_negative);
}

std::optional<length> read_length(const json_object& object, std::string_view key,
                                  bool non_negative) {
    const nlohmann::json* value = object.find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return length_value(object, key, *value, non_negative);
}

length required_length(const json_object& object, std::string_view key, bool non_negative) {
    if (const auto value = read_length(object, key, non_negative)) {
        return *value;
    }
    // fail is [[noreturn]], so no return has to follow it.
    object.fail(key, "is required");
}

layout_box required_box(const json_object& object) {
    // A braced list is evaluated left to right, so with several bad properties the first of x, y,
    // width and height is the one reported. x and y may be negative, as a box may start off the
    // card's edge.
    return {read_length(object, "x").value_or(length{}),
            read_length(object, "y").value_or(length{}), required_length(object, "width", true),
            required_length(object, "height", true)};
}

std::optional<rgb> read_colour(const json_object& object, std::string_view key) {
    const std::optional<std::string> text = object.string(key);
    if (!text) {
        return std::nullopt;
    }
    if (const auto colour = parse_colour(*text)) {
        return colour;
    }
    object.fail(key, quote(*text) + " is not a colour: #rrggbb, #rgb or a CSS colour name");
}

} // namespace kt739::tools
