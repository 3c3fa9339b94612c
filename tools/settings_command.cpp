// Resolution and display of a printer's settings record.
#include "settings_command.h"

#include <cstdio>
#include <iomanip>
#include <stdexcept>
#include <string>

#include "builtin_printer.h"
#include "settings/settings_resolution.h"
#include "settings_fields.h"
#include "text.h"

namespace kt739::tools {
namespace {

// A name that fills its array has no terminating zero, so the scan stops at the capacity as well.
// The capacity counts UTF-16 units, not bytes.
std::string wide_field(const WCHAR* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n] != 0) {
        ++n;
    }
    return to_utf8(std::u16string_view(text, n));
}

// setw pads but never cuts, so a longer name pushes its row to the right instead of losing
// letters.
void row(std::ostream& out, std::string_view name, std::size_t offset, const std::string& value) {
    out << "  " << std::left << std::setw(20) << name << std::right << std::setw(5) << offset
        << "  " << value << '\n';
}

// Narrower fields are widened and still show eight digits: 0x0401 prints as 0x00000401. The ten
// characters and the terminator fit the buffer.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

} // namespace

// Resolves against a printer registered just for this call. The record returned is a copy by
// value, so it stays usable after the printer is gone.
DRVDEVMODE resolve_builtin_settings() {
    HANDLE printer = spooler::add_printer(builtin_printer());
    DRVDEVMODE settings{};
    std::u16string name = u"KT739";
    BOOL resolved = ResolveDevmode(&settings, nullptr, printer, name.c_str());
    // Removed before the result is looked at, so the printer does not stay registered when the
    // throw below is taken.
    spooler::remove_printer(printer);
    if (!resolved) {
        throw std::runtime_error("the settings could not be resolved (out of memory)");
    }
    return settings;
}

// Prints the values as stored, without checking or translating them. Version numbers, the dmFields
// bits and the signature are shown in hexadecimal, other numbers in decimal. A public row's offset
// counts from the start of DEVMODEW.
void print_settings(std::ostream& out, const DRVDEVMODE& settings) {
    const DEVMODEW& dm = settings.Public;
    out << "Public part\n";
    row(out, "dmDeviceName", offsetof(DEVMODEW, dmDeviceName),
        wide_field(dm.dmDeviceName, CCHDEVICENAME));
    row(out, "dmSpecVersion", offsetof(DEVMODEW, dmSpecVersion), hex(dm.dmSpecVersion));
    row(out, "dmDriverVersion", offsetof(DEVMODEW, dmDriverVersion), hex(dm.dmDriverVersion));
    row(out, "dmSize", offsetof(DEVMODEW, dmSize), std::to_string(dm.dmSize));
    row(out, "dmDriverExtra", offsetof(DEVMODEW, dmDriverExtra), std::to_string(dm.dmDriverExtra));
    row(out, "dmFields", offsetof(DEVMODEW, dmFields), hex(dm.dmFields));
    row(out, "dmOrientation", offsetof(DEVMODEW, dmOrientation), std::to_string(dm.dmOrientation));
    row(out, "dmPaperSize", offsetof(DEVMODEW, dmPaperSize), std::to_string(dm.dmPaperSize));
    row(out, "dmPaperLength", offsetof(DEVMODEW, dmPaperLength), std::to_string(dm.dmPaperLength));
    row(out, "dmPaperWidth", offsetof(DEVMODEW, dmPaperWidth), std::to_string(dm.dmPaperWidth));
    row(out, "dmScale", offsetof(DEVMODEW, dmScale), std::to_string(dm.dmScale));
    row(out, "dmCopies", offsetof(DEVMODEW, dmCopies), std::to_string(dm.dmCopies));
    row(out, "dmDefaultSource", offsetof(DEVMODEW, dmDefaultSource),
        std::to_string(dm.dmDefaultSource));
    row(out, "dmPrintQuality", offsetof(DEVMODEW, dmPrintQuality),
        std::to_string(dm.dmPrintQuality));
    row(out, "dmColor", offsetof(DEVMODEW, dmColor), std::to_string(dm.dmColor));
    row(out, "dmDuplex", offsetof(DEVMODEW, dmDuplex), std::to_string(dm.dmDuplex));
    row(out, "dmYResolution", offsetof(DEVMODEW, dmYResolution), std::to_string(dm.dmYResolution));
    row(out, "dmTTOption", offsetof(DEVMODEW, dmTTOption), std::to_string(dm.dmTTOption));
    row(out, "dmCollate", offsetof(DEVMODEW, dmCollate), std::to_string(dm.dmCollate));
    row(out, "dmFormName", offsetof(DEVMODEW, dmFormName), wide_field(dm.dmFormName, CCHFORMNAME));
    row(out, "dmNup", offsetof(DEVMODEW, dmNup), std::to_string(dm.dmNup));
    row(out, "dmMediaType", offsetof(DEVMODEW, dmMediaType), std::to_string(dm.dmMediaType));

    out << "Private part\n";
    // These rows come from the private_fields() table, so a field added there is listed without a
    // change here. read_field gives every value as a 64-bit integer, whatever the field's own
    // width.
    for (const settings_field& field : private_fields()) {
        std::int64_t value = read_field(settings, field);
        // The signature is cut to its low 32 bits, as hex() takes no more.
        row(out, field.name, field.offset,
            field.name == "Signature" ? hex(std::uint32_t(value)) : std::to_string(value));
    }
    // A structure rather than a single number, so a selection of its members is put on one row by
    // hand.
    const COLORADJUSTMENT& ca = settings.Private.ColorAdjustment;
    // Two offsets are added because the member's own counts from the start of the private part,
    // while the row shows its place in the whole record.
    row(out, "ColorAdjustment",
        offsetof(DRVDEVMODE, Private) + offsetof(PRIVDEVMODE, ColorAdjustment),
        "size " + std::to_string(ca.caSize) + ", gamma " + std::to_string(ca.caRedGamma) + "/" +
            std::to_string(ca.caGreenGamma) + "/" + std::to_string(ca.caBlueGamma) + ", black " +
            std::to_string(ca.caReferenceBlack) + ", white " + std::to_string(ca.caReferenceWhite));
    // Of the colour information only the white point is shown, as the raw integers stored.
    const DEVHTINFO& ht = settings.Private.HalftoneInfo;
    row(out, "HalftoneInfo", offsetof(DRVDEVMODE, Private) + offsetof(PRIVDEVMODE, HalftoneInfo),
        "flags " + std::to_string(ht.HTFlags) + ", pattern size " +
            std::to_string(ht.HTPatternSize) + ", white " +
            std::to_string(ht.ColorInfo.AlignmentWhite.x) + "," +
            std::to_string(ht.ColorInfo.AlignmentWhite.y));
}

} // namespace kt739::tools
