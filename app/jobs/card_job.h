// One print job of the printer application through the driver: a device context on a spooler
// printer whose sink is the job's device, a document, and a page per raster page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "gdi/device_context.h"
#include "gdi/driver_library.h"
#include "jobs/page_raster.h"
#include "options/settings_options.h"
#include "spooler/spooler_control.h"

namespace kt739::app {

class card_job {
  public:
    // Registers the spooler printer with the settings and the sink, enables the device in the
    // settings' orientation and sets the copy count through the escape when it differs from
    // the settings'. Throws tools::command_error or gdi::gdi_error.
    card_job(const gdi::driver_library& driver, const tools::settings_options& settings,
             DWORD copies, std::shared_ptr<spooler::sink> sink, const std::u16string& document);

    // The raster is turned onto the device page when the two differ in shape. Each throws
    // gdi::gdi_error when the front or the driver refuses.
    void start_page(const raster_format& format, std::uint32_t band_rows = default_band_rows);
    void write_line(std::uint32_t y, std::span<const std::uint8_t> line);
    void end_page();
    void end();

    bool landscape() const;

  private:
    tools::printer_setup printer_;
    std::optional<gdi::device_context> dc_;
    std::optional<page_raster> page_;
    std::u16string document_;
};

} // namespace kt739::app
