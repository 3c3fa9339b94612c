// Placeholders in a layout's strings: "{{name}}" stands for the field of that column in each
// row of the merge data.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "merge/csv_table.h"

namespace kt739::tools {

// A string as literal text and the columns it takes fields from, in order.
class text_template {
  public:
    // Whether the text has a placeholder at all.
    static bool has_placeholder(std::string_view text);
    // The placeholders of `text` looked up among the table's columns (spaces around a name do
    // not count). input_error "<where> ..." (where: the element and its property) for a "{{" that
    // no "}}" closes, an empty name or a name that is no column, listing the columns.
    static text_template parse(std::string_view text, const csv_table& table,
                               const std::string& where);

    // The text with each placeholder replaced by the row's field; fields are taken as they are,
    // a "{{" in one included.
    std::string fill(std::span<const std::string> fields) const;
    // The columns the placeholders name, each once, in the order they first appear.
    std::vector<std::size_t> columns() const;

  private:
    struct part {
        std::string text;                  // literal text, when no column
        std::optional<std::size_t> column; // the field of this column
    };
    std::vector<part> parts_;
};

} // namespace kt739::tools
