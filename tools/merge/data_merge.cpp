// Merging: the layout's JSON scanned once for placeholders, then filled and read per row.
#include "merge/data_merge.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/command_error.h"
#include "base/text.h"
#include "files/file_read.h"
#include "images/decoding/image_file.h"
#include "layout/layout_reader.h"
#include "merge/placeholders.h"
#include "merge/row_selection.h"

namespace kt739::tools {
namespace {

// An element's string property with placeholders in it.
struct filled_property {
    // Positions in the layout's "cards" and "elements" arrays, from 0; the numbers in `where`
    // count from 1.
    std::size_t card = 0;
    std::size_t element = 0;
    std::string key;
    std::string where; // the element as the layout reader names it
    text_template text;
    bool image_source = false;
};

// Null when the value is no object, lacks the key or holds something other than an array there.
// The pointer leads into the caller's JSON and is valid only while that lives unchanged.
const nlohmann::json* array_at(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? &*found : nullptr;
}

// Every element property of the layout with a placeholder. Parts the layout reader will refuse
// (a card that is no object, an element without a type) are passed over: reading the first
// row says what is wrong with them.
std::vector<filled_property> find_placeholders(const nlohmann::json& layout,
                                               const std::string& name, const csv_table& data) {
    std::vector<filled_property> found;
    const nlohmann::json* cards = array_at(layout, "cards");
    for (std::size_t c = 0; cards != nullptr && c < cards->size(); ++c) {
        const nlohmann::json* elements = array_at((*cards)[c], "elements");
        for (std::size_t e = 0; elements != nullptr && e < elements->size(); ++e) {
            const nlohmann::json& element = (*elements)[e];
            // The type is looked up only in an object; anything else gets the end iterator and is
            // skipped by the test below.
            const auto type = element.is_object() ? element.find("type") : element.end();
            if (!element.is_object() || type == element.end() || !type->is_string()) {
                continue;
            }
            const std::string where = name + ": card " + std::to_string(c + 1) + ", element " +
                                      std::to_string(e + 1) + " (" + type->get<std::string>() + ")";
            for (const auto& [key, value] : element.items()) {
                // The type is never filled from data, so which elements are images is the same for
                // every row.
                if (key == "type" || !value.is_string() ||
                    !text_template::has_placeholder(value.get_ref<const std::string&>())) {
                    continue;
                }
                // Parsing the template looks up its columns at once, so an unknown column is an
                // error here, before any row is read.
                found.push_back({c, e, key, where,
                                 text_template::parse(value.get_ref<const std::string&>(), data,
                                                      where + ": " + quote(key)),
                                 *type == "image" && key == "src"});
            }
        }
    }
    return found;
}

// "people.csv: row 3, column "photo"", or "columns "first" and "last"".
std::string row_and_columns(const csv_table& data, std::size_t row,
                            const std::vector<std::size_t>& columns) {
    // Three columns read as: columns "a", "b" and "c".
    std::string text = data.row_where(row);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        text += i == 0                    ? columns.size() == 1 ? ", column " : ", columns "
                : i + 1 == columns.size() ? " and "
                                          : ", ";
        text += quote(data.columns[columns[i]]);
    }
    return text;
}

// The columns a reading error of the row came from: the property it names when that property
// has placeholders; when it names no property, every column of the element it names. An error
// naming a property without placeholders is the layout's own.
std::vector<std::size_t> columns_behind(const std::string& message,
                                        std::span<const filled_property> properties) {
    // Works on the message's text: the element's `where` and ": " come first, then a quoted
    // property name if the error has one. This depends on the layout reader naming elements
    // exactly as find_placeholders does.
    std::vector<std::size_t> element_columns;
    for (const filled_property& p : properties) {
        if (!message.starts_with(p.where + ": ")) {
            continue;
        }
        const std::string_view said = std::string_view(message).substr(p.where.size() + 2);
        if (said.starts_with(quote(p.key) + " ")) {
            return p.text.columns();
        }
        // Another property is named. If that one has placeholders, its own turn in the loop
        // returns its columns; if not, the result stays empty.
        if (said.starts_with('"')) {
            continue;
        }
        // No property is named, so the columns of all the element's templates are gathered, each
        // one once.
        for (const std::size_t column : p.text.columns()) {
            if (std::find(element_columns.begin(), element_columns.end(), column) ==
                element_columns.end()) {
                element_columns.push_back(column);
            }
        }
    }
    return element_columns;
}

// Holds what is common to all rows: the layout and the templates found in it. Each call of add
// fills a fresh copy of the layout and appends the resulting cards.
class row_merger {
  public:
    // Finding the placeholders is part of construction, so a bad one throws before any card is
    // made.
    row_merger(const nlohmann::json& layout, const std::string& layout_name,
               const std::filesystem::path& layout_folder, const csv_table& data,
               const std::filesystem::path& data_folder)
        : layout_(layout), layout_name_(layout_name), layout_folder_(layout_folder), data_(data),
          data_folder_(data_folder), properties_(find_placeholders(layout, layout_name, data)) {}

    // The row counts from 1 and must be within the data, as it is used as an index without a
    // check. Cards are appended only after the whole row has been read and its images found.
    void add(std::size_t row, std::vector<card>& cards) const {
        const std::vector<std::string>& fields = data_.rows[row - 1].fields;
        // A copy per row keeps the layout itself unfilled for the next one.
        nlohmann::json filled = layout_;
        for (const filled_property& p : properties_) {
            // The value is set as a JSON string after parsing, so quotes, braces or line breaks in
            // the data cannot change the layout's structure.
            filled["cards"][p.card]["elements"][p.element][p.key] = p.text.fill(fields);
        }
        // The lambda lets the result be initialised inside a try block and still be used after it.
        layout merged = [&] {
            try {
                return read_layout(filled, layout_name_, layout_folder_);
            } catch (const command_error& error) {
                const std::vector<std::size_t> columns =
                    columns_behind(error.message(), properties_);
                // No column is behind the error, so it passes on unchanged as the layout's own.
                if (columns.empty()) {
                    throw;
                }
                throw command_error(error.status(),
                                    row_and_columns(data_, row, columns) + ": " + error.message());
            }
        }();
        // The reader was given the layout's folder, so image paths that came from data are
        // replaced here. The stored positions are reused, which relies on the reader keeping cards
        // and elements in the order of the JSON.
        for (const filled_property& p : properties_) {
            if (p.image_source) {
                find_image(merged.cards[p.card].elements[p.element], p, fields, row);
            }
        }
        // Prefixed last, because the error messages above use the names without the row.
        const std::string row_where = data_.row_where(row) + ": ";
        for (card& card : merged.cards) {
            card.where = row_where + card.where;
            for (element& element : card.elements) {
                element.where = row_where + element.where;
            }
            cards.push_back(std::move(card));
        }
    }

  private:
    // The row's image, relative to the data's folder, is there and opens as a PNG or JPEG
    // image: a wrong file named in the data is found before the job starts, not at its row.
    void find_image(element& element, const filled_property& p,
                    const std::vector<std::string>& fields, std::size_t row) const {
        // The element holds an image_element because image_source is set only for the type
        // "image"; any other kind would make std::get throw.
        image_element& image = std::get<image_element>(element.kind);
        // An absolute path in the data replaces the folder, as path's / operator does.
        image.source = data_folder_ / p.text.fill(fields);
        try {
            if (sniff_path(image.source) == file_kind::other) {
                throw input_error(image.source.string() + ": not a PNG or JPEG image");
            }
        } catch (const command_error& error) {
            throw command_error(error.status(), row_and_columns(data_, row, p.text.columns()) +
                                                    ": " + p.where + ": " + error.message());
        }
    }

    // References only: all of these must outlive the merger.
    const nlohmann::json& layout_;
    const std::string& layout_name_;
    const std::filesystem::path& layout_folder_;
    const csv_table& data_;
    const std::filesystem::path& data_folder_;
    std::vector<filled_property> properties_;
};

} // namespace

std::vector<card> merge_rows(const nlohmann::json& layout, const std::string& layout_name,
                             const std::filesystem::path& layout_folder, const csv_table& data,
                             const std::filesystem::path& data_folder,
                             std::span<const std::size_t> rows) {
    const row_merger merger(layout, layout_name, layout_folder, data, data_folder);
    std::vector<card> cards;
    for (const std::size_t row : rows) {
        merger.add(row, cards);
        // Checked after each row, so the list can pass the limit by at most one row's cards before
        // the error. With two cards per layout, row 50,001 makes 100,002 and is refused, while
        // exactly 100,000 are allowed.
        if (cards.size() > max_merged_cards) {
            throw input_error(data.name + ": the merge makes more than " +
                              std::to_string(max_merged_cards) +
                              " cards; print them as several jobs with --rows");
        }
    }
    return cards;
}

std::vector<card> merge_files(const std::filesystem::path& layout,
                              const std::filesystem::path& data,
                              const std::optional<std::string>& rows) {
    const csv_table table = read_csv_file(data);
    // A file with only a header parses without error, so the lack of rows has to be caught here.
    if (table.rows.empty()) {
        throw input_error(data.string() + ": no data rows below the header");
    }
    // The rows are picked before the layout is read, so an error in the selection is reported
    // first.
    const std::vector<std::size_t> picked =
        pick_rows(rows, table.rows.size(), data.string(), max_merged_cards);
    // The temporary strings and paths live until the call returns, which is as long as the merger
    // inside it holds references to them.
    return merge_rows(read_layout_json(layout), layout.string(), layout.parent_path(), table,
                      data.parent_path(), picked);
}

} // namespace kt739::tools
