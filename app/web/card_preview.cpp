// The sample card through the driver into memory, decoded and drawn as PNG.
#include "web/card_preview.h"

#include <memory>
#include <string>

#include "commands/demo_command.h"
#include "images/png_writer.h"
#include "jobs/job_settings.h"
#include "printer/geometry.h"
#include "printer/raster.h"
#include "printer/stream.h"
#include "printing/print_job.h"
#include "spooler/spooler_control.h"

namespace kt739::app {

// Any mode without a match in halftone_methods leaves the request's own default method in place.
std::vector<std::uint8_t> render_card_preview(const gdi::driver_library& driver, int mode) {
    job_request request;
    request.color = color_request::color;
    for (const halftone_method& method : halftone_methods) {
        if (method.mode == mode) {
            request.halftone_method = std::string(method.name);
        }
    }
    const tools::layout sample = tools::sample_layout();
    const tools::printer_setup printer(settings_for(request));
    const auto sink = std::make_shared<spooler::memory_sink>();
    // The sink has to be attached to the printer's handle before print_cards runs, because the
    // stream is read back from it afterwards.
    spooler::set_sink(printer.handle(), sink);
    tools::print_cards(driver, printer, sample.cards, u"halftone preview", tools::sample_images());
    const printer::document document = printer::parse_stream(sink->bytes());
    // Only the first page is drawn; a stream without pages makes at(0) throw std::out_of_range.
    return tools::encode_dot_png(printer::render_page(
        document.pages.at(0), printer::card_geometry(printer::orientation::portrait)));
}

const std::vector<std::uint8_t>& card_previews::png(const gdi::driver_library& driver, int mode) {
    // The lock is held while rendering too, so two requests for one mode never print the card
    // twice, though requests for other modes wait as well.
    const std::lock_guard lock(mutex_);
    auto found = pngs_.find(mode);
    if (found == pngs_.end()) {
        // The picture is made before anything is inserted, so a throw leaves no entry and the next
        // request tries again.
        found = pngs_.emplace(mode, render_card_preview(driver, mode)).first;
    }
    // The reference outlives the lock: std::map does not move its nodes, and no entry is erased or
    // replaced here.
    return found->second;
}

} // namespace kt739::app
