// Reading --rows.
#include "merge/row_selection.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

#include "base/command_error.h"
#include "base/text.h"

namespace kt739::tools {
namespace {

// Turns the text of --rows, or its absence, into a flat list of row numbers. read_ranges splits
// the text at commas and checks the form of each item without knowing how many rows there are.
// pick_rows then holds the ranges against the row count and the job's limit and expands them, so a
// mistake of form is reported before a row the data does not have. Nothing is sorted or merged on
// the way.
struct row_range {
    std::size_t first = 0;
    std::optional<std::size_t> last; // nothing: to the last row
};

// A row number of decimal digits alone; nothing for anything else. Numbers too large to hold
// are kept as the largest, which no data reaches.
std::optional<std::size_t> row_number(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars leaves value at 0 on overflow, which read_ranges would refuse as a row 0.
    if (error == std::errc::result_out_of_range) {
        return std::numeric_limits<std::size_t>::max();
    }
    return value;
}

std::vector<row_range> read_ranges(const std::string& text) {
    const auto refuse = [&](const std::string& why) {
        return usage_error("--rows " + quote(text) + ": " + why);
    };
    std::vector<row_range> ranges;
    std::size_t at = 0;
    for (;;) {
        // The min turns npos into the end of the text. Empty text or a trailing comma gives an
        // empty item, which is refused.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view item = std::string_view(text).substr(at, comma - at);
        const std::size_t dash = item.find('-');
        // Without a dash the npos takes the whole item; "-5" leaves nothing before the dash and is
        // refused.
        const std::optional<std::size_t> first = row_number(item.substr(0, dash));
        row_range range;
        bool well_formed = first.has_value();
        // "3-" has its dash at 1 and size 2, so last stays empty; in "1-2-3" the rest "2-3" is not
        // all digits.
        if (dash != std::string_view::npos && dash + 1 < item.size()) {
            range.last = row_number(item.substr(dash + 1));
            well_formed = well_formed && range.last.has_value();
        } else if (dash == std::string_view::npos) {
            range.last = first;
        }
        if (!well_formed) {
            throw refuse("expected rows as 2-10, 5, 3- (to the last row) or a list of them, "
                         "1,4-6");
        }
        range.first = *first;
        if (range.first == 0 || range.last == std::size_t(0)) {
            throw refuse("rows count from 1, the first row below the header");
        }
        if (range.last && *range.last < range.first) {
            throw refuse("the range " + std::string(item) + " ends before it starts");
        }
        ranges.push_back(range);
        if (comma == text.size()) {
            return ranges;
        }
        at = comma + 1;
    }
}

} // namespace

std::vector<std::size_t> pick_rows(const std::optional<std::string>& ranges, std::size_t count,
                                   const std::string& data, std::size_t most) {
    const std::string named = ranges ? "--rows " + quote(*ranges) : data;
    const std::vector<row_range> picked =
        ranges ? read_ranges(*ranges) : std::vector<row_range>{{1, count}};
    std::vector<std::size_t> rows;
    for (const row_range& range : picked) {
        const std::size_t last = range.last.value_or(count);
        // Past this check an open range has first <= count, so last - first + 1 below is at least
        // 1. Without --rows and with no data, the range 1 to 0 gives 0 there and the loop adds
        // nothing.
        if (ranges && (range.first > count || last > count)) {
            throw input_error(named + ": " + data + " has " + std::to_string(count) + " data row" +
                              (count == 1 ? "" : "s"));
        }
        // Checked before the range is expanded, so a huge one takes no memory. With most 100 and
        // 60 rows picked, 1-50 asks for 50 where 40 are left.
        if (last - range.first + 1 > most - std::min(most, rows.size())) {
            throw input_error(named + ": more than " + std::to_string(most) +
                              " rows to print in one job; print them as several with --rows");
        }
        for (std::size_t row = range.first; row <= last; ++row) {
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace kt739::tools
