// A layout printed once per row of merge data, its placeholders filled from the row.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "layout/layout.h"
#include "merge/csv_table.h"

namespace kt739::tools {

// The most cards one merge makes: every card is read, and its images found, before the job
// starts.
constexpr std::size_t max_merged_cards = 100'000;

// The layout's cards for each of the rows (counted from 1), in order. A placeholder may stand
// in any string property of an element but its type; an image's src with one is taken
// relative to `data_folder`, as the data names the file. Cards and elements are named after
// their row in messages ("people.csv: row 3: card.json: card 1, element 2 (text)").
// input_error before any card is made for a placeholder that names no column; for a row whose
// fields the layout cannot use, or whose image is missing, naming the row, the column and the
// element's property.
std::vector<card> merge_rows(const nlohmann::json& layout, const std::string& layout_name,
                             const std::filesystem::path& layout_folder, const csv_table& data,
                             const std::filesystem::path& data_folder,
                             std::span<const std::size_t> rows);

// The layout file merged with the CSV file for the rows --rows picks (all without it).
std::vector<card> merge_files(const std::filesystem::path& layout,
                              const std::filesystem::path& data,
                              const std::optional<std::string>& rows);

} // namespace kt739::tools
