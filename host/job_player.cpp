// Playing a job: its printer, the settings records an application hands the front, and the
// document.
#include <cstring>
#include <string>

#include "host_jobs.h"
#include "kernel/kernel_control.h"
#include "settings/print_proc_caps.h"
#include "settings/settings_resolution.h"

namespace kt739::host {
namespace {

constexpr const WCHAR* printer_name = u"KT739";

// Smaller than the eight-bit page's bitmap and larger than every other block the enable asks
// for, so that only the page's bitmap is refused and the surface bands.
constexpr std::size_t band_forcing_limit = 600000;

// The kt739 program's built-in printer, registered for one job and removed with it.
class job_printer {
  public:
    explicit job_printer(std::shared_ptr<spooler::sink> out)
        : handle_(spooler::add_printer(config(), std::move(out))) {}
    ~job_printer() { spooler::remove_printer(handle_); }
    job_printer(const job_printer&) = delete;
    job_printer& operator=(const job_printer&) = delete;

    HANDLE handle() const { return handle_; }

  private:
    // A print processor that can do n-up, reverse order and copies.
    static spooler::printer_config config() {
        spooler::printer_config config;
        config.name = printer_name;
        const PRINTPROCESSOR_CAPS_1 caps = {1, 0x812B, REVERSE_PRINT, 9999};
        std::vector<std::uint8_t> value(sizeof(caps));
        std::memcpy(value.data(), &caps, sizeof(caps));
        config.data[PRINT_PROC_CAPS_VALUE_NAME] = std::move(value);
        return config;
    }

    HANDLE handle_;
};

// The printer's settings with the job's changes, as an application hands them over: the public
// record and the driver-extra bytes behind it.
std::vector<BYTE> devmode_for(HANDLE printer, const job_settings& settings) {
    DRVDEVMODE record;
    if (!ResolveDevmode(&record, nullptr, printer, printer_name)) {
        throw gdi::gdi_error("the printer's settings could not be read");
    }
    PRIVDEVMODE& p = record.Private;
    p.ColorMode = settings.color_mode;
    p.Orientation = settings.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    p.LandscapeRotation = settings.landscape_rotation;
    p.Copies = settings.copies;
    BuildPublicFields(&record, printer_name);
    // dmColor cannot tell the one-bit and eight-bit modes apart; the private ColorMode can.
    record.Public.dmFields &= ~DM_COLOR;
    std::vector<BYTE> bytes(SETTINGS_EXCHANGED_SIZE);
    std::memcpy(bytes.data(), &record, bytes.size());
    return bytes;
}

// Refuses every allocation above a size while it lives.
class allocation_limit {
  public:
    explicit allocation_limit(std::size_t bytes) { kernel::fail_allocations_larger_than(bytes); }
    ~allocation_limit() { kernel::fail_allocations_larger_than(0); }
    allocation_limit(const allocation_limit&) = delete;
    allocation_limit& operator=(const allocation_limit&) = delete;
};

gdi::device_context enable(const gdi::driver_library& driver, HANDLE printer, const host_job& job) {
    const std::vector<BYTE> devmode = devmode_for(printer, job.settings);
    if (!job.banded) {
        return gdi::device_context(driver, printer, devmode);
    }
    const allocation_limit limit(band_forcing_limit);
    return gdi::device_context(driver, printer, devmode);
}

void set_copy_count(gdi::device_context& dc, DWORD copies) {
    BYTE in[sizeof(copies)];
    std::memcpy(in, &copies, sizeof(copies));
    BYTE out[sizeof(DWORD)] = {};
    if (dc.escape(SETCOPYCOUNT, in, out) == 0) {
        throw gdi::gdi_error("the driver refused the copy count " + std::to_string(copies));
    }
}

} // namespace

void play_job(const host_job& job, const gdi::driver_library& driver,
              std::shared_ptr<spooler::sink> out) {
    const job_printer printer(std::move(out));
    const job_sources sources;
    gdi::device_context dc = enable(driver, printer.handle(), job);
    dc.start_doc(std::u16string(job.name.begin(), job.name.end()));
    for (const job_page& page : job.pages) {
        if (page.reset) {
            dc.reset(devmode_for(printer.handle(), *page.reset));
        }
        if (page.copy_count != 0) {
            set_copy_count(dc, page.copy_count);
        }
        dc.start_page();
        page.draw(dc, sources);
        dc.end_page();
    }
    dc.end_doc();
}

} // namespace kt739::host
