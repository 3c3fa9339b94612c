// Reading JSON with errors that name the file and the place in it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "files/file_read.h"

namespace kt739::tools {

// Parses JSON that is to be `expected` ("a layout"); a syntax error or a key that its object
// already has becomes input_error "NAME:LINE:COLUMN: what was wrong", and an image or printer
// stream "NAME: a PNG image, not a layout".
nlohmann::json parse_json(std::string_view text, const std::string& name,
                          std::string_view expected);

// Line and column (both from 1) of the byte at `offset`.
struct text_position {
    std::size_t line = 1;
    std::size_t column = 1;
};
text_position position_of(std::string_view text, std::size_t offset);

// A JSON object read by property name. `where` opens every message ("card.json: card 2,
// element 3 (text)"); a property outside `allowed` is an error as soon as the object is made.
// Every accessor throws input_error naming the property when its value has the wrong type.
class json_object {
  public:
    json_object(const nlohmann::json& value, std::string where,
                std::span<const std::string_view> allowed);
    json_object(const nlohmann::json& value, std::string where,
                std::initializer_list<std::string_view> allowed)
        : json_object(value, std::move(where),
                      std::span<const std::string_view>(allowed.begin(), allowed.size())) {}

    const std::string& where() const { return where_; }
    bool has(std::string_view key) const;
    // The value or nullptr.
    const nlohmann::json* find(std::string_view key) const;

    std::optional<std::string> string(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    // A whole number in [min, max].
    std::optional<std::int64_t> integer(std::string_view key, std::int64_t min,
                                        std::int64_t max) const;

    // input_error "<where>: <message>".
    [[noreturn]] void fail(const std::string& message) const;
    // input_error "<where>: "key" <message>".
    [[noreturn]] void fail(std::string_view key, const std::string& message) const;

  private:
    const nlohmann::json& value_;
    std::string where_;
};

// How JSON names a value's type in messages: "a string", "a number", ...
std::string json_type_name(const nlohmann::json& value);

} // namespace kt739::tools
