// Fuzz target: any stored settings of the printer (the spooler's default DEVMODEW with its
// driver-extra bytes, the private tail and the print processor's capability value), then a
// device enabled on it with its surface and one page printed.
//
// Input: a flags byte, a byte choosing the Windows version, the printer's attributes (4 bytes),
// then three length-prefixed values: the stored DEVMODEW (16-bit length), the private tail and
// the capability value (8-bit lengths); the rest draws the page's rectangles.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "settings/print_proc_caps.h"

namespace {

using namespace kt739;

const char16_t* const kPrinterNames[] = {u"KT739", u"\\\\print-server\\KT739,LocalOnly",
                                         u"Card printer", u""};

std::vector<std::uint8_t> value(fuzz::input& in, std::size_t length) {
    auto bytes = in.bytes(length);
    return {bytes.begin(), bytes.end()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    const std::uint8_t flags = in.byte();
    fuzz::leak_check leaks;
    fuzz::version_choice version(in.byte());

    spooler::printer_config config;
    config.name = kPrinterNames[(flags >> 4) % 4];
    config.attributes = in.take<DWORD>();
    if (flags & 0x40) {
        config.port = u"file:";
    }
    const std::size_t devmode_length = in.take<std::uint16_t>() % 2048;
    if (flags & 0x1) {
        config.devmode = value(in, devmode_length);
    }
    const std::size_t tail_length = in.byte();
    if (flags & 0x2) {
        config.data[SETTINGS_TAIL_VALUE_NAME] = value(in, tail_length);
    }
    const std::size_t caps_length = in.byte() % 32;
    if (flags & 0x4) {
        config.data[PRINT_PROC_CAPS_VALUE_NAME] = value(in, caps_length);
    }
    test::test_printer printer(std::move(config));

    fuzz::driver_hooks hooks;
    fuzz::device dev(hooks, printer.handle(), nullptr);
    if (!dev.enabled() || !dev.enable_surface()) {
        return 0;
    }
    if (flags & 0x8) {
        return 0;
    }
    std::u16string name = u"card";
    hooks.hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(dev.surface(), name.data(), 1);
    fuzz::play_page(hooks, dev, in, 3);
    hooks.hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(dev.surface(), 0);
    return 0;
}
