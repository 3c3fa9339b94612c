// The CSV reader: records split by a state machine over the bytes, then checked against the
// header.
#include "merge/csv_table.h"

#include <nlohmann/json.hpp>

#include <set>

#include "base/command_error.h"
#include "base/text.h"
#include "files/file_read.h"
#include "images/decoding/image_file.h"

namespace kt739::tools {
namespace {

// Beyond this a file is no list of cards any more, and holding its rows would cost more
// memory than the job.
constexpr std::uintmax_t max_csv_bytes = 64 << 20;

// Left in the text, the mark would become part of the first header name, so looking up that column
// by its plain name would find nothing.
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

// What the file is when it is one of the program's other inputs rather than data, by its first
// bytes: an image, a printer stream or a layout (JSON that parses), easily given in its place.
std::optional<std::string_view> foreign_kind(std::string_view text) {
    // Binary inputs are settled by their first bytes, before the text is searched for JSON.
    if (const std::optional<std::string_view> kind = binary_input_kind(text)) {
        return kind;
    }
    // The test for an opening brace spares ordinary data a JSON parse of the whole text. A CSV
    // whose header merely begins with a brace still passes, because the complete text has to parse
    // as JSON to be refused.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '{' && nlohmann::json::accept(text)) {
        return "a card layout (JSON)";
    }
    return std::nullopt;
}

bool is_line_break(char c) {
    return c == '\r' || c == '\n';
}

// Cuts spaces and tabs at both ends: for " name " the first kept index is 1 and the last 4, so
// four characters remain. Text of blanks alone gives an empty string.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One pass over the text, with at_ as the next unread byte, line_ its line and record_ the record
// being read. The field readers stop on a separator without consuming it, and read_record decides
// what it means. The position is never reset, so a parser serves for one parse.
class csv_parser {
  public:
    csv_parser(std::string_view text, const std::string& name) : text_(text), name_(name) {}

    csv_table parse() {
        // Either byte order is recognised here, so that the message can name the encoding; the
        // general UTF-8 check would only complain about a byte.
        if (text_.starts_with("\xFF\xFE") || text_.starts_with("\xFE\xFF")) {
            throw input_error(name_ + ": the text is UTF-16 (its byte order mark says so); save "
                                      "the file as UTF-8");
        }
        if (text_.starts_with(utf8_mark)) {
            at_ = utf8_mark.size();
        }
        csv_table table;
        table.name = name_;
        while (at_ < text_.size()) {
            // Only a line break right at the start of a record is skipped. A line holding a single
            // space is a record with one field, and an empty value in a one-column file has to be
            // written as "".
            if (is_line_break(text_[at_])) {
                skip_line_break();
                continue;
            }
            // The line is stored before reading, since a quoted field with line breaks moves line_
            // on.
            csv_record record{{}, line_};
            read_record(record);
            if (record_ == 0) {
                table.columns = header_names(record);
                // Set only once the header is accepted, so errors within the header give column
                // numbers and later ones give names.
                columns_ = &table.columns;
            } else {
                check_field_count(record, table.columns);
                table.rows.push_back(std::move(record));
            }
            ++record_;
        }
        // Also reached when the text holds nothing but a byte order mark or empty lines.
        if (record_ == 0) {
            throw input_error(name_ + ": the file is empty; its first line names the columns");
        }
        return table;
    }

  private:
    // "people.csv: row 3, column "name" (line 5)"; the header's columns by number.
    std::string where(std::size_t field, std::size_t line) const {
        std::string text =
            name_ + ": " + (record_ == 0 ? "the header" : "row " + std::to_string(record_));
        // A field beyond the header's last column has no name to show: with two columns, field
        // index 3 is reported as column 4.
        if (columns_ != nullptr && field < columns_->size()) {
            text += ", column " + quote((*columns_)[field]);
        } else {
            text += ", column " + std::to_string(field + 1);
        }
        return text + " (line " + std::to_string(line) + ")";
    }

    [[noreturn]] void fail(std::size_t field, std::size_t line, const std::string& message) const {
        throw input_error(where(field, line) + ": " + message);
    }

    void skip_line_break() {
        // CR followed by LF is consumed as one break, so the line count rises by one and not two.
        if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
            ++at_;
        }
        ++at_;
        ++line_;
    }

    // From the start of a record to just past its line break, or the end of the text.
    void read_record(csv_record& record) {
        for (;;) {
            const std::size_t field = record.fields.size();
            // Kept for check_text, which runs after the field is read, when line_ may already be
            // further down.
            const std::size_t line = line_;
            std::string value =
                at_ < text_.size() && text_[at_] == '"' ? quoted_field(field) : plain_field(field);
            check_text(value, field, line);
            record.fields.push_back(std::move(value));
            // A comma always promises another field, even at the end of the text: "a,b," gives
            // three fields, the last one empty.
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            // Both field readers stop only at a comma, a line break or the end, so what is left
            // here is a line break.
            if (at_ < text_.size()) {
                skip_line_break();
            }
            return;
        }
    }

    std::string plain_field(std::size_t field) {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ',' && !is_line_break(text_[at_])) {
            // Blanks before an opening quote lead here too, because they make the field a plain
            // one. Plain fields otherwise keep their blanks.
            if (text_[at_] == '"') {
                fail(field, line_,
                     "a quote inside a field that does not start with one; put the field in "
                     "quotes and write the quote twice (\"say \"\"hello\"\"\")");
            }
            ++at_;
        }
        return std::string(text_.substr(start, at_ - start));
    }

    std::string quoted_field(std::size_t field) {
        // An unclosed quote swallows the rest of the file, so the error gives the line where the
        // field opened rather than the last one.
        const std::size_t opened_on = line_;
        std::string value;
        ++at_;
        for (;;) {
            if (at_ == text_.size()) {
                fail(field, opened_on, "the quoted field is not closed before the end of the file");
            }
            const char c = text_[at_];
            if (c == '"') {
                // Two quotes stand for one and the field goes on; a single quote ends it. The
                // field "say ""hi""" therefore yields say "hi".
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                    value += '"';
                    at_ += 2;
                    continue;
                }
                ++at_;
                break;
            }
            if (is_line_break(c)) {
                // A line break in a field is a new line in the card's text, whichever the file
                // uses.
                skip_line_break();
                value += '\n';
                continue;
            }
            value += c;
            ++at_;
        }
        // After the closing quote only a comma, a line break or the end may follow; even a space
        // is refused.
        if (at_ < text_.size() && text_[at_] != ',' && !is_line_break(text_[at_])) {
            fail(field, line_,
                 "text after the closing quote; a quote inside a quoted field is written twice");
        }
        return value;
    }

    // Steps through the value one character at a time by its UTF-8 length, where 0 means an
    // invalid sequence. The line reported is the one the field starts on, even if the bad byte is
    // on a later line of it.
    void check_text(std::string_view value, std::size_t field, std::size_t line) const {
        for (std::size_t i = 0; i < value.size();) {
            if (value[i] == '\0') {
                fail(field, line, "holds a NUL byte, which no text or file name can");
            }
            const std::size_t length = utf8_length(value.substr(i));
            if (length == 0) {
                fail(field, line,
                     printable(value.substr(i, 1)) + " is not UTF-8; save the file as UTF-8");
            }
            i += length;
        }
    }

    // Names are compared after trimming, so "name" and " name " collide, while "Name" and "name"
    // are two columns. Only header names are trimmed; data fields keep their blanks.
    std::vector<std::string> header_names(const csv_record& header) const {
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            std::string name = trimmed(header.fields[i]);
            if (name.empty()) {
                fail(i, header.line, "the column has no name");
            }
            if (!seen.insert(name).second) {
                fail(i, header.line, quote(name) + " names two columns");
            }
            names.push_back(std::move(name));
        }
        return names;
    }

    // Every stored row has exactly one field per column, which lets text_template::fill index the
    // fields by column position without a check. The error names the whole row, as no single
    // column is to blame.
    void check_field_count(const csv_record& record,
                           const std::vector<std::string>& columns) const {
        if (record.fields.size() == columns.size()) {
            return;
        }
        std::string names;
        for (const std::string& column : columns) {
            names += (names.empty() ? "" : ", ") + column;
        }
        throw input_error(name_ + ": row " + std::to_string(record_) + " (line " +
                          std::to_string(record.line) +
                          "): " + std::to_string(record.fields.size()) + " field" +
                          (record.fields.size() == 1 ? "" : "s") + ", but the header has " +
                          std::to_string(columns.size()) + " column" +
                          (columns.size() == 1 ? "" : "s") + " (" + printable(names) + ")");
    }

    // The text and the name belong to the caller and must outlive the parser.
    std::string_view text_;
    const std::string& name_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    std::size_t record_ = 0; // 0 the header, then the data rows from 1
    const std::vector<std::string>* columns_ = nullptr;
};

} // namespace

// The match is exact, including case. Header names are unique once parsed, so the first match is
// the only one.
std::optional<std::size_t> csv_table::column(std::string_view wanted) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == wanted) {
            return i;
        }
    }
    return std::nullopt;
}

std::string csv_table::row_where(std::size_t row) const {
    return name + ": row " + std::to_string(row);
}

csv_table parse_csv(std::string_view text, const std::string& name) {
    return csv_parser(text, name).parse();
}

csv_table read_csv_file(const std::filesystem::path& path) {
    check_input(path);
    std::error_code error;
    // The overload with an error code does not throw. When the size cannot be had, the limit is
    // not applied and the read goes ahead.
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (!error && bytes > max_csv_bytes) {
        throw input_error(path.string() + ": the data file is too large: " + std::to_string(bytes) +
                          " bytes, above the limit of " + std::to_string(max_csv_bytes) + " bytes");
    }
    const std::string text = read_file_text(path);
    // Checked before parsing, since an image or a layout would otherwise be reported as a quoting
    // or encoding error somewhere inside it.
    if (const std::optional<std::string_view> kind = foreign_kind(text)) {
        throw input_error(path.string() + ": " + std::string(*kind) +
                          ", not merge data; --data takes a CSV file with a header row");
    }
    return parse_csv(text, path.string());
}

} // namespace kt739::tools
