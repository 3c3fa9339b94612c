// Resolution and display of a printer's settings record.
#include "commands/settings_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iomanip>
#include <string>

#include "base/command_error.h"
#include "base/text.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"
#include "printing/driver_path.h"

namespace kt739::tools {
namespace {

// Stops at the first zero or at `capacity` characters, whichever comes first, because a name that
// fills its whole array has no terminator. The capacity counts WCHARs, not bytes.
std::string wide_field(const WCHAR* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n] != 0) {
        ++n;
    }
    return to_utf8(std::u16string_view(text, n));
}

// Widths are minimums: a name longer than 20 characters is written whole and pushes the rest of
// its line to the right. setw holds for one item only, so the value is never padded.
void row(std::ostream& out, std::string_view name, std::size_t offset, const std::string& value) {
    out << "  " << std::left << std::setw(20) << name << std::right << std::setw(5) << offset
        << "  " << value << '\n';
}

// Ten characters and the terminator fit in the buffer; smaller values are padded with zeros, so
// 0x1F shows as 0x0000001F.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// Fields whose value reads better in hexadecimal.
bool shown_in_hex(std::string_view name) {
    return name == "Signature" || name == "dmFields" || name == "dmSpecVersion" ||
           name == "dmDriverVersion";
}

// Hexadecimal fields are cut to their low 32 bits, so a value of -1 would show as 0xFFFFFFFF;
// decimal ones keep their sign.
std::string field_value(const DRVDEVMODE& settings, const settings_field& field) {
    const std::int64_t value = read_field(settings, field);
    return shown_in_hex(field.name) ? hex(std::uint32_t(value)) : std::to_string(value);
}

void print_device(std::ostream& out, const printer_setup& printer, const gdi::device_context& dc) {
    const spooler::printer_config& config = printer.config();
    const GDIINFO& gdi = dc.gdiinfo();
    out << "Printer " << to_utf8(config.name) << " on " << to_utf8(config.port)
        << ", print processor " << to_utf8(config.print_processor) << '\n';
    // GDI splits the colour depth into planes and bits per plane, so the depth shown is their
    // product: 3 planes of 8 bits give 24.
    out << "Device  " << gdi.ulHorzRes << " x " << gdi.ulVertRes << " dots at " << gdi.ulLogPixelsX
        << " x " << gdi.ulLogPixelsY << " dpi, " << gdi.cBitsPixel * gdi.cPlanes
        << " bits per pixel" << (dc.banding() ? ", banded" : "") << '\n';
}

} // namespace

CLI::App* add_settings_command(CLI::App& app) {
    return app.add_subcommand("settings",
                              "Show the settings record the driver resolves, every field by name");
}

void add_settings_command_options(CLI::App& sub, settings_command& command) {
    add_settings_options(sub, command.settings);
    sub.add_option("--driver", command.driver, "The driver library to load");
}

// Shows the device before the record, so a driver that cannot be loaded or enabled ends the
// command before anything is written to `out`. Only gdi_error is turned into output_error here;
// other exceptions pass through as they are.
void run_settings(const settings_command& command, std::ostream& out) {
    const printer_setup printer(command.settings);
    const std::vector<std::uint8_t> devmode = printer.devmode();
    try {
        const gdi::driver_library driver(find_driver(command.driver));
        const gdi::device_context dc(driver, printer.handle(), devmode);
        print_device(out, printer, dc);
    } catch (const gdi::gdi_error& error) {
        throw output_error(error.what());
    }
    print_settings(out, printer.resolved());
    // Warnings go to standard error, so `out` carries nothing but the device lines and the record.
    for (const std::string& message : printer.warnings({}, true)) {
        warn_on_stderr(message);
    }
}

// The field tables drive the listing, and read_field gives each entry as an integer. Members that
// are strings or structures get rows written by hand, hooked on the name of the field they follow;
// renaming or dropping that field in its table makes the extra row vanish without an error.
void print_settings(std::ostream& out, const DRVDEVMODE& settings) {
    const DEVMODEW& dm = settings.Public;
    out << "Public part\n";
    row(out, "dmDeviceName", offsetof(DEVMODEW, dmDeviceName),
        wide_field(dm.dmDeviceName, CCHDEVICENAME));
    for (const settings_field& field : public_fields()) {
        row(out, field.name, field.offset, field_value(settings, field));
        // In DEVMODEW the form name comes directly after dmCollate, so adding its row here keeps
        // the offsets ascending.
        if (field.name == "dmCollate") {
            row(out, "dmFormName", offsetof(DEVMODEW, dmFormName),
                wide_field(dm.dmFormName, CCHFORMNAME));
        }
    }
    out << "Private part\n";
    for (const settings_field& field : private_fields()) {
        row(out, field.name, field.offset, field_value(settings, field));
        if (field.name == "PatternIndexB") {
            // The offset adds the start of the private part to the member's place in it, so it
            // counts from the start of the whole record.
            const COLORADJUSTMENT& ca = settings.Private.ColorAdjustment;
            row(out, "ColorAdjustment",
                offsetof(DRVDEVMODE, Private) + offsetof(PRIVDEVMODE, ColorAdjustment),
                "size " + std::to_string(ca.caSize) + ", gamma " + std::to_string(ca.caRedGamma) +
                    "/" + std::to_string(ca.caGreenGamma) + "/" + std::to_string(ca.caBlueGamma) +
                    ", black " + std::to_string(ca.caReferenceBlack) + ", white " +
                    std::to_string(ca.caReferenceWhite));
        }
        if (field.name == "Signature") {
            const DEVHTINFO& ht = settings.Private.HalftoneInfo;
            row(out, "HalftoneInfo",
                offsetof(DRVDEVMODE, Private) + offsetof(PRIVDEVMODE, HalftoneInfo),
                "flags " + std::to_string(ht.HTFlags) + ", pattern size " +
                    std::to_string(ht.HTPatternSize) + ", white " +
                    std::to_string(ht.ColorInfo.AlignmentWhite.x) + "," +
                    std::to_string(ht.ColorInfo.AlignmentWhite.y));
        }
    }
}

} // namespace kt739::tools
