// The print job's device, document and pages.
#include "jobs/card_job.h"

#include "printing/print_job.h"

namespace kt739::app {

card_job::card_job(const gdi::driver_library& driver, const tools::settings_options& settings,
                   DWORD copies, std::shared_ptr<spooler::sink> sink,
                   const std::u16string& document)
    : printer_(settings), document_(document) {
    spooler::set_sink(printer_.handle(), std::move(sink));
    dc_.emplace(driver, printer_.handle(), printer_.devmode());
    if (copies != printer_.resolved().Private.Copies) {
        tools::set_copy_count(*dc_, copies);
    }
}

bool card_job::landscape() const {
    return dc_->gdiinfo().ulHorzRes > dc_->gdiinfo().ulVertRes;
}

void card_job::start_page(const raster_format& format, std::uint32_t band_rows) {
    if (!dc_->in_document()) {
        dc_->start_doc(document_);
    }
    dc_->start_page();
    const bool raster_portrait = format.height >= format.width;
    page_.emplace(*dc_, format,
                  raster_portrait == landscape() ? raster_turn::quarter_clockwise
                                                 : raster_turn::none,
                  band_rows);
}

void card_job::write_line(std::uint32_t y, std::span<const std::uint8_t> line) {
    if (page_) {
        page_->write_line(y, line);
    }
}

void card_job::end_page() {
    if (!page_) {
        return;
    }
    page_->finish();
    page_.reset();
    dc_->end_page();
}

void card_job::end() {
    if (dc_->in_document()) {
        dc_->end_doc();
    }
}

} // namespace kt739::app
