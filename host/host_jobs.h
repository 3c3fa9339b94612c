// The built-in jobs of kt739-host: named documents, each played through a driver library onto a
// printer of its own, so that the same job's bytes can be compared between platforms.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gdi/driver_library.h"
#include "job_drawing.h"
#include "spooler/spooler_control.h"

namespace kt739::host {

// The settings a device instance is enabled with: the printer's, with these changed.
struct job_settings {
    DWORD color_mode = 3; // 0 one-bit, 1 eight-bit gray, 3 24-bit colour
    bool landscape = false;
    DWORD landscape_rotation = 0;
    DWORD copies = 1;
};

struct job_page {
    page_drawing draw;
    std::optional<job_settings> reset = std::nullopt; // a settings change before the page
    DWORD copy_count = 0;                             // SETCOPYCOUNT before the page; 0 none
};

struct host_job {
    std::string_view name;
    std::string_view summary;
    job_settings settings;
    std::vector<job_page> pages;
    // The device is enabled while no bitmap of the whole eight-bit page can be had, so that
    // its surface bands.
    bool banded = false;
};

// Every job, in the order --list names them.
std::span<const host_job> jobs();
// The job of that name, or nullptr.
const host_job* find_job(std::string_view name);

// Plays the job through the driver onto a printer of its own whose WritePrinter bytes go to the
// sink. Throws gdi_error when the front or the driver refuses a call.
void play_job(const host_job& job, const gdi::driver_library& driver,
              std::shared_ptr<spooler::sink> out);

} // namespace kt739::host
