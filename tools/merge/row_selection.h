// Which data rows a merge prints: all of them, or the ones --rows names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kt739::tools {

// The rows `ranges` names, in the order it names them (a row named twice prints twice),
// counted from 1 below the header: "2-10", "5", "3-" (to the last row) or a list of these,
// "1,4-6". All `count` rows when there are no `ranges`. usage_error "--rows ..." for text of
// another form, a row 0 or a range that ends before it starts; input_error when a row lies
// beyond the `count` rows of `data`, or when more than `most` rows would print.
std::vector<std::size_t> pick_rows(const std::optional<std::string>& ranges, std::size_t count,
                                   const std::string& data, std::size_t most);

} // namespace kt739::tools
