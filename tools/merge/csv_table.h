// Merge data as comma-separated values (RFC 4180): a header row naming the columns, then a
// record per card.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt739::tools {

struct csv_record {
    std::vector<std::string> fields; // UTF-8, a line break inside a quoted field as "\n"
    std::size_t line = 0;            // the line of the file it starts on, from 1
};

struct csv_table {
    std::string name; // the file, as messages name it
    std::vector<std::string> columns;
    std::vector<csv_record> rows; // the data rows, the header not among them

    // The column's position; nothing when no column has that name.
    std::optional<std::size_t> column(std::string_view name) const;
    // "people.csv: row 3", the data rows counted from 1.
    std::string row_where(std::size_t row) const;
};

// The text of a CSV file: fields separated by commas, records by CRLF or LF (CR alone too),
// a field in double quotes holding commas, line breaks and quotes written twice. A UTF-8 byte
// order mark at the start is skipped; lines with nothing on them are skipped too.
// input_error naming the file, the row, the column and the line for a quote out of place, an
// unclosed quoted field, a record with fewer or more fields than the header, a header with an
// empty or repeated name, a NUL byte, or text that is not UTF-8.
csv_table parse_csv(std::string_view text, const std::string& name);
csv_table read_csv_file(const std::filesystem::path& path);

} // namespace kt739::tools
