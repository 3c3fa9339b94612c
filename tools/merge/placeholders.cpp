// Splitting strings at their placeholders and filling them from a row.
#include "merge/placeholders.h"

#include <algorithm>

#include "base/command_error.h"
#include "base/text.h"

namespace kt739::tools {
namespace {

// A lone brace is ordinary text. There is no escape for the opening mark: wherever it occurs in a
// property, a placeholder begins.
constexpr std::string_view open_mark = "{{";
constexpr std::string_view close_mark = "}}";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string column_list(const csv_table& table) {
    std::string names;
    for (const std::string& column : table.columns) {
        names += (names.empty() ? "" : ", ") + column;
    }
    return printable(names);
}

} // namespace

// Looks for the opening mark only, so text with an unclosed placeholder also counts and parse can
// report it.
bool text_template::has_placeholder(std::string_view text) {
    return text.find(open_mark) != std::string_view::npos;
}

// Cuts the text into literal parts and column parts. With the columns id and name, "Hi {{ name
// }}!" has its marks at 3 and 11; the name between them is trimmed, and the parts are "Hi ",
// column 1 and "!".
text_template text_template::parse(std::string_view text, const csv_table& table,
                                   const std::string& where) {
    text_template result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find(open_mark, at);
        if (open == std::string_view::npos) {
            result.parts_.push_back({std::string(text.substr(at)), std::nullopt});
            break;
        }
        // Adjacent placeholders, or one at the very start, leave no empty literal part between
        // them.
        if (open > at) {
            result.parts_.push_back({std::string(text.substr(at, open - at)), std::nullopt});
        }
        // The search starts behind the opening mark and takes the nearest closing one, so
        // placeholders do not nest.
        const std::size_t close = text.find(close_mark, open + open_mark.size());
        if (close == std::string_view::npos) {
            throw input_error(where + " " + quote(text.substr(open)) +
                              " opens a placeholder that no \"}}\" closes");
        }
        const std::string_view written = text.substr(open, close + close_mark.size() - open);
        const std::string_view name =
            trimmed(text.substr(open + open_mark.size(), close - open - open_mark.size()));
        // Header names are never empty, so an empty placeholder gets a message of its own instead
        // of a failed lookup.
        if (name.empty()) {
            throw input_error(where + " " + quote(written) + " names no column");
        }
        const std::optional<std::size_t> column = table.column(name);
        if (!column) {
            throw input_error(where + " " + quote(written) + " names no column of " + table.name +
                              "; its columns are " + column_list(table));
        }
        // Only the position is kept, so the template fits any row of the table it was parsed
        // against.
        result.parts_.push_back({{}, column});
        at = close + close_mark.size();
    }
    return result;
}

// The fields must reach every column used, as the index is not checked. Field text is inserted as
// it is and not searched again, so "{{" in the data stays literal.
std::string text_template::fill(std::span<const std::string> fields) const {
    std::string text;
    for (const part& p : parts_) {
        text += p.column ? fields[*p.column] : p.text;
    }
    return text;
}

// Each column appears once, in order of first use, so a message does not repeat one that the text
// uses twice.
std::vector<std::size_t> text_template::columns() const {
    std::vector<std::size_t> used;
    for (const part& p : parts_) {
        if (p.column && std::find(used.begin(), used.end(), *p.column) == used.end()) {
            used.push_back(*p.column);
        }
    }
    return used;
}

} // namespace kt739::tools
