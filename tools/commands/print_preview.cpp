// Previews of the program's own jobs.
#include "commands/print_preview.h"

namespace kt739::tools {

std::optional<std::size_t> recording_sink::write(const std::uint8_t* bytes, std::size_t count) {
    const std::optional<std::size_t> taken = inner_->write(bytes, count);
    if (taken) {
        bytes_.insert(bytes_.end(), bytes, bytes + *taken);
    }
    return taken;
}

preview_command printed_preview(const settings_options& settings, std::string stream,
                                std::string output, bool offsets) {
    preview_command preview;
    preview.input = std::move(stream);
    preview.output = std::move(output);
    preview.offsets = offsets;
    // The colour mode and the turn are the same for the job's cards of either orientation.
    const DRVDEVMODE resolved = printer_setup(settings).resolved();
    if (resolved.Private.ColorMode <= 1) {
        preview.landscape_rotation = resolved.Private.LandscapeRotation == 0 ? 0u : 1u;
    }
    return preview;
}

} // namespace kt739::tools
