// Fuzz target: any bytes as the caller's DEVMODEW of DrvEnablePDEV, merged into the stored
// settings. The record's buffer is exactly dmSize + dmDriverExtra bytes long, so any read past
// what the caller declared is an overread the sanitizer sees.
//
// Input: a flags byte, a byte choosing the Windows version, when flag 0x2 is set the 16 bytes
// of the print processor's capability value, then the record. The record keeps its own
// dmDriverExtra when that fits its length and dmSize is the rest, so a well-formed record stays
// as it is.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "settings/print_proc_caps.h"

namespace {

using namespace kt739;

// A record shorter than this could not even say how long it is.
constexpr std::size_t kHeaderBytes = offsetof(DEVMODEW, dmFields);
constexpr std::size_t kMaxRecordBytes = 4096;

const char16_t* const kPrinterNames[] = {u"KT739", u"\\\\print-server\\KT739,LocalOnly",
                                         u"KT739 card printer on a long queue name"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    const std::uint8_t flags = in.byte();
    fuzz::leak_check leaks;
    fuzz::version_choice version(in.byte());

    spooler::printer_config config;
    config.name = kPrinterNames[(flags >> 3) % 3];
    if (flags & 0x2) {
        auto caps = in.bytes(16);
        config.data[PRINT_PROC_CAPS_VALUE_NAME] = {caps.begin(), caps.end()};
    }
    test::test_printer printer(std::move(config));

    auto body = in.bytes(kMaxRecordBytes);
    const std::size_t length = std::max(body.size(), kHeaderBytes);
    std::unique_ptr<std::uint8_t[]> record(new std::uint8_t[length]());
    std::copy(body.begin(), body.end(), record.get());
    auto* caller = reinterpret_cast<DEVMODEW*>(record.get());
    if (caller->dmDriverExtra > length) {
        caller->dmDriverExtra = WORD(caller->dmDriverExtra % (length + 1));
    }
    caller->dmSize = WORD(length - caller->dmDriverExtra);

    fuzz::driver_hooks hooks;
    fuzz::device dev(hooks, printer.handle(), (flags & 0x80) ? nullptr : caller);
    if (!dev.enabled() || !(flags & 0x1) || !dev.enable_surface()) {
        return 0;
    }
    if (flags & 0x4) {
        auto start = hooks.hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
        auto end = hooks.hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
        std::u16string name = u"card";
        start(dev.surface(), name.data(), 1);
        fuzz::input page(data, std::min<std::size_t>(size, 64));
        fuzz::play_page(hooks, dev, page, 1);
        end(dev.surface(), 0);
    }
    return 0;
}
