// File reading, JSON parsing and property access with positioned messages.
#include "layout/json_file.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <span>
#include <vector>

#include "base/command_error.h"
#include "base/text.h"
#include "images/decoding/image_file.h"

namespace kt739::tools {
namespace {

// nlohmann's message starts "[json.exception.parse_error.101] parse error at line 3, column 7: ";
// the place is given by our own prefix, so only what follows the last ": " of that head stays.
std::string parse_detail(const std::string& message) {
    const std::size_t head = message.find("parse error");
    if (head == std::string::npos) {
        return message;
    }
    const std::size_t colon = message.find(": ", head);
    // The detail quotes what was read, which may be any byte of the file.
    return printable(colon == std::string::npos ? message : message.substr(colon + 2));
}

// Deeper nesting than any layout or printer file has would only cost memory: nlohmann builds
// every level before it finds anything wrong.
constexpr std::size_t max_json_depth = 100;

// The offset of the bracket that opens level max_json_depth + 1, if any; strings are skipped.
std::optional<std::size_t> too_deep_at(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_json_depth) {
                return i;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

// Hands the text to the parser a character at a time and keeps how far it has read, so that a
// key the parser reports can be placed.
class tracked_input {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    tracked_input(const char* at, const char** read) : at_(at), read_(read) {}
    reference operator*() const { return *at_; }
    tracked_input& operator++() {
        *read_ = ++at_;
        return *this;
    }
    tracked_input operator++(int) {
        tracked_input before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const tracked_input& a, const tracked_input& b) {
        return a.at_ == b.at_;
    }

  private:
    const char* at_;
    const char** read_;
};

// Thrown from the parser's callback at a key that its object already has.
struct duplicate_key {
    std::string key;
};

// The opening quote of the string whose closing quote is at `close`. Within a string every quote
// is escaped by an odd run of backslashes; the opening one follows no backslash.
std::size_t string_start(std::string_view text, std::size_t close) {
    for (std::size_t at = close; at-- > 0;) {
        if (text[at] != '"') {
            continue;
        }
        std::size_t backslashes = 0;
        while (backslashes < at && text[at - 1 - backslashes] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return at;
        }
    }
    return 0;
}

// nlohmann keeps the last of duplicate keys; a layout that names a property twice is refused
// instead, as one of the two would be dropped unseen.
nlohmann::json parse_without_duplicates(std::string_view text, const char** read) {
    std::vector<std::set<std::string>> open_objects;
    const auto check = [&open_objects](int, nlohmann::json::parse_event_t event,
                                       nlohmann::json& parsed) {
        using event_t = nlohmann::json::parse_event_t;
        if (event == event_t::object_start) {
            open_objects.emplace_back();
        } else if (event == event_t::object_end) {
            open_objects.pop_back();
        } else if (event == event_t::key &&
                   !open_objects.back().insert(parsed.get<std::string>()).second) {
            throw duplicate_key{parsed.get<std::string>()};
        }
        return true;
    };
    return nlohmann::json::parse(tracked_input(text.data(), read),
                                 tracked_input(text.data() + text.size(), read), check);
}

std::string place(const std::string& name, std::string_view text, std::size_t offset) {
    const text_position at = position_of(text, offset);
    return name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

} // namespace

text_position position_of(std::string_view text, std::size_t offset) {
    text_position at;
    const std::size_t end = std::min(offset, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

nlohmann::json parse_json(std::string_view text, const std::string& name,
                          std::string_view expected) {
    if (const std::optional<std::string_view> kind = binary_input_kind(text)) {
        throw input_error(name + ": " + std::string(*kind) + ", not " + std::string(expected));
    }
    if (const std::optional<std::size_t> at = too_deep_at(text)) {
        throw input_error(place(name, text, *at) + ": nested more than " +
                          std::to_string(max_json_depth) + " levels deep");
    }
    const char* read = text.data();
    try {
        return parse_without_duplicates(text, &read);
    } catch (const duplicate_key& duplicate) {
        // The parser has read the key's closing quote last.
        const auto close = std::size_t(read - text.data()) - 1;
        throw input_error(place(name, text, string_start(text, close)) + ": duplicate key " +
                          quote(duplicate.key));
    } catch (const nlohmann::json::parse_error& error) {
        // error.byte counts from 1 and points at the last character read.
        throw input_error(place(name, text, error.byte == 0 ? 0 : error.byte - 1) + ": " +
                          parse_detail(error.what()));
    } catch (const nlohmann::json::out_of_range& error) {
        // A number too large for a double; nlohmann names the number but not its place.
        const std::string message = error.what();
        const std::size_t head = message.find("] ");
        throw input_error(name + ": " +
                          (head == std::string::npos ? message : message.substr(head + 2)));
    }
}

std::string json_type_name(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::object:
        return "an object";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    default:
        return value.is_number() ? "a number" : "a value";
    }
}

json_object::json_object(const nlohmann::json& value, std::string where,
                         std::span<const std::string_view> allowed)
    : value_(value), where_(std::move(where)) {
    if (!value_.is_object()) {
        fail("expected an object, found " + json_type_name(value_));
    }
    for (const auto& [key, member] : value_.items()) {
        bool known = false;
        for (std::string_view name : allowed) {
            known = known || key == name;
        }
        if (!known) {
            fail("unknown property " + quote(key));
        }
    }
}

bool json_object::has(std::string_view key) const {
    return find(key) != nullptr;
}

const nlohmann::json* json_object::find(std::string_view key) const {
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
}

void json_object::fail(const std::string& message) const {
    throw input_error(where_ + ": " + message);
}

void json_object::fail(std::string_view key, const std::string& message) const {
    fail(quote(key) + " " + message);
}

std::optional<std::string> json_object::string(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        fail(key, "must be a string, not " + json_type_name(*value));
    }
    return value->get<std::string>();
}

std::optional<double> json_object::number(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        fail(key, "must be a number, not " + json_type_name(*value));
    }
    return value->get<double>();
}

std::optional<bool> json_object::boolean(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        fail(key, "must be true or false, not " + json_type_name(*value));
    }
    return value->get<bool>();
}

std::optional<std::int64_t> json_object::integer(std::string_view key, std::int64_t min,
                                                 std::int64_t max) const {
    const std::optional<double> value = number(key);
    if (!value) {
        return std::nullopt;
    }
    if (std::floor(*value) != *value || *value < double(min) || *value > double(max)) {
        fail(key,
             "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return std::int64_t(*value);
}

} // namespace kt739::tools
