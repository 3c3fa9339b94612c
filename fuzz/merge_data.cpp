// Fuzz target: any bytes as the CSV data of a merge, read and filled into a layout whose
// placeholders stand in texts, colours, lengths, barcode data and an image path. An
// input_error (a command_error) is the answer to data it cannot use; anything else escaping or
// a crash is a fault. Images are looked for under a folder that does not exist.
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/command_error.h"
#include "merge/data_merge.h"
#include "merge/row_selection.h"

namespace {

const nlohmann::json merge_layout = nlohmann::json::parse(R"({"cards": [{"elements": [
    {"type": "text", "text": "{{a}} and {{ b }}", "color": "{{c}}"},
    {"type": "rect", "x": "{{b}}", "width": 5, "height": 5, "fill": "#{{c}}"},
    {"type": "barcode", "symbology": "ean13", "data": "{{a}}", "module": "2dot"},
    {"type": "image", "src": "{{c}}.png", "x": 1, "width": 2, "height": 2}]}]})");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt739::tools;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const csv_table table = parse_csv(text, "people.csv");
        const std::vector<std::size_t> rows =
            pick_rows(std::nullopt, table.rows.size(), table.name, 1000);
        merge_rows(merge_layout, "card.json", "/nonexistent/layouts", table, "/nonexistent/data",
                   rows);
    } catch (const command_error&) {
    }
    return 0;
}
