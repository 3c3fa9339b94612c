// `kt739 print`: card layouts and images printed as one job to a file, standard output or a
// printer port.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "images/decoding/image_source.h"
#include "images/dithering/image_dither.h"
#include "layout/layout.h"
#include "options/settings_options.h"
#include "printing/print_job.h"

namespace CLI {
class App;
}

namespace kt739::tools {

struct print_command {
    std::vector<std::string> inputs;
    std::string output; // a file, or "-" for standard output
    std::string port;   // a device node
    settings_options settings;
    std::string driver;
    std::optional<dither_method> dither; // for the images that name no method of their own
    std::optional<std::string> data;     // merge data (CSV): the one layout printed per row
    std::optional<std::string> rows;     // the data rows to print, as --rows gives them
    std::string preview;                 // PNG previews of the bytes printed, when given
    bool preview_offsets = true;         // the previews show the page header's offsets
};

// The command by its name and description; its options come apart, for a line that uses it.
CLI::App* add_print_command(CLI::App& app);
void add_print_options(CLI::App& sub, print_command& command);
void run_print(const print_command& command);

// Prints the cards as one job into the sink and answers the bytes it took. output_error when
// the front, the driver or the sink fails.
std::uint64_t print_job_to(std::span<const card> cards, const settings_options& settings,
                           const std::string& driver_path, const std::string& document,
                           const image_loader& images, const std::shared_ptr<spooler::sink>& sink,
                           const std::string& sink_name, const card_progress& progress = {});
// The same into a file that appears only when it is complete.
std::uint64_t print_to_file(std::span<const card> cards, const settings_options& settings,
                            const std::string& driver_path, const std::filesystem::path& target,
                            const image_loader& images);

// The cards of every input in order: a layout file gives its cards, an image one card.
std::vector<card> load_inputs(const std::vector<std::string>& inputs);
// The cards the command prints: its inputs', or with merge data its one layout's per row.
std::vector<card> load_cards(const print_command& command);

} // namespace kt739::tools
