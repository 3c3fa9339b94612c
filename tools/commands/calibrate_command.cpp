// The calibrate command: the card laid out for the settings' orientation and offsets, printed
// through the driver like any other.
#include "commands/calibrate_command.h"

#include <CLI/CLI.hpp>

#include "base/command_error.h"
#include "commands/calibration_card.h"
#include "commands/print_command.h"
#include "commands/print_preview.h"
#include "files/output_file.h"
#include "layout/layout_reader.h"

namespace kt739::tools {

CLI::App* add_calibrate_command(CLI::App& app) {
    return app.add_subcommand(
        "calibrate", "Print a card with scales at each edge for finding the printer's offsets");
}

// CLI11 keeps references to the command's fields and fills them while parsing, so the command must
// outlive the parse. A field whose option is not given keeps its default, such as calibration.prn.
void add_calibrate_options(CLI::App& sub, calibrate_command& command) {
    sub.add_option("-o,--output", command.output,
                   "The printer's bytes to this file (default: calibration.prn)");
    add_settings_options(sub, command.settings);
    sub.add_option("--driver", command.driver, "The driver library to load");
    sub.add_option("--preview", command.preview, "Also write what the card prints, as PNG")
        ->type_name("PNG");
}

void run_calibrate(const calibrate_command& command, std::ostream& out) {
    // The card is drawn from the same settings that print_to_file gets below, so the orientation
    // and offsets it states are those it is printed with.
    const DRVDEVMODE resolved = printer_setup(command.settings).resolved();
    const card_orientation orientation = resolved.Private.Orientation == DMORIENT_LANDSCAPE
                                             ? card_orientation::landscape
                                             : card_orientation::portrait;
    // The settings hold the offsets along the printer's own two directions; the page's turn makes
    // them the card's x and y, in tenths of a millimetre, so 15 is stated as 1.5 mm.
    const card_shift printed = shift_of(
        {resolved.Private.OffsetFirst, resolved.Private.OffsetSecond}, page_turn(resolved));
    const layout card =
        parse_layout(calibration_layout(orientation, printed), "the calibration card", {});
    const std::filesystem::path target = command.output;
    // Done before printing, because the preview is made later from the target: one path for both
    // would replace the printer's bytes.
    if (!command.preview.empty()) {
        refuse_input_as_output(command.preview, {target});
    }
    const std::uint64_t bytes =
        print_to_file(card.cards, command.settings, command.driver, target, image_loader());
    // The new offset is a sum: a card that states x 1.0 mm and is cut at 2 mm on the left needs
    // --offset-x 3.
    out << "The calibration card is printed: " << target.string() << " (" << bytes
        << " bytes for the printer)\n"
        << "Where an edge cuts its scale at N mm, the image runs N mm off that side: print "
           "again with --offset-x N (left) or -N (right), --offset-y N (top) or -N (bottom), "
           "added to the offsets it states.\n";
    // The preview comes last because it reads the target, which must be fully written by then.
    if (!command.preview.empty()) {
        preview_command preview =
            printed_preview(command.settings, target.string(), command.preview, true);
        run_preview(preview);
    }
}

} // namespace kt739::tools
