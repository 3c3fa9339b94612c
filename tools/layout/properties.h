// Reading the properties elements share: lengths, boxes, colours and choices among names, each
// checked, with messages naming the element and the property.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "layout/json_file.h"
#include "layout/layout_box.h"
#include "layout/units.h"

namespace kt739::tools {

// What an element's reading needs beyond its own object.
struct element_reading {
    std::filesystem::path folder; // the layout's folder, which image paths are relative to
};

// The number as messages show it: "1000", "1e+12".
std::string number_text(double value);

// A length as written, checked to lie within reach (and not below zero for sizes).
length length_value(const json_object& object, std::string_view key, const nlohmann::json& value,
                    bool non_negative = false);
std::optional<length> read_length(const json_object& object, std::string_view key,
                                  bool non_negative = false);
length required_length(const json_object& object, std::string_view key, bool non_negative = false);

// x and y (0 when left out), width and height (required, not negative).
layout_box required_box(const json_object& object);

// "#rrggbb", "#rgb" or a CSS colour name.
std::optional<rgb> read_colour(const json_object& object, std::string_view key);

// One of the names, as its value; input_error listing the names for any other text.
template <typename Value>
std::optional<Value> read_choice(const json_object& object, std::string_view key,
                                 const std::map<std::string, Value>& choices) {
    const std::optional<std::string> text = object.string(key);
    if (!text) {
        return std::nullopt;
    }
    const auto it = choices.find(*text);
    if (it == choices.end()) {
        std::string names;
        for (const auto& [name, value] : choices) {
            names += (names.empty() ? "" : ", ") + name;
        }
        object.fail(key, "must be one of " + names + ", not " + quote(*text));
    }
    return it->second;
}

} // namespace kt739::tools
