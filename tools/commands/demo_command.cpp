// The built-in sample card: the layout and images of examples/id-card.json, printed and
// previewed.
#include "commands/demo_command.h"

#include <CLI/CLI.hpp>

#include <system_error>

#include "base/command_error.h"
#include "commands/print_command.h"
#include "commands/print_preview.h"
#include "files/embedded_files.h"
#include "layout/layout_reader.h"

namespace kt739::tools {
namespace {

// Prints a built-in layout to a stream file and then draws that stream as a PNG, so the picture
// comes from the bytes written and not from the layout. run_demo makes the folder, parses the
// layout, hands its cards and the embedded images to print_to_file, and only then runs the
// preview, which reads the finished file back. The option functions fill the demo_command that
// run_demo works from.
constexpr std::string_view sample_name = "id-card.json";

} // namespace

layout sample_layout() {
    const embedded_file* file = find_embedded(sample_name);
    const std::string_view text(reinterpret_cast<const char*>(file->bytes.data()),
                                file->bytes.size());
    return parse_layout(text, "the built-in sample card", {});
}

image_loader sample_images() {
    return image_loader(embedded_files());
}

CLI::App* add_demo_command(CLI::App& app) {
    return app.add_subcommand("demo", "Print the built-in sample ID card and write its preview");
}

void add_demo_options(CLI::App& sub, demo_command& command) {
    sub.add_option("-o,--output", command.directory,
                   "The folder for sample-card.prn and sample-card.png (made when missing)");
    add_settings_options(sub, command.settings);
    sub.add_option("--driver", command.driver, "The driver library to load");
}

void run_demo(const demo_command& command, std::ostream& out) {
    const std::filesystem::path directory = command.directory;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // A folder that is already there sets no error, so the default "." and repeated runs pass.
    if (error) {
        throw output_error(directory.string() + ": cannot make the folder: " + error.message());
    }
    const std::filesystem::path stream = directory / "sample-card.prn";
    const std::filesystem::path picture = directory / "sample-card.png";
    const layout sample = sample_layout();
    const std::uint64_t bytes =
        print_to_file(sample.cards, command.settings, command.driver, stream, sample_images());
    // The preview opens the stream by name, so it has to come after print_to_file, which moves the
    // file into place before it returns.
    preview_command preview =
        printed_preview(command.settings, stream.string(), picture.string(), true);
    // The closing message already names the picture, so the preview's own line about it is turned
    // off.
    preview.report = false;
    run_preview(preview);
    out << "The sample card is printed: " << stream.string() << " (" << bytes
        << " bytes for the printer)\n"
        << "What it will print:         " << picture.string() << '\n';
}

} // namespace kt739::tools
