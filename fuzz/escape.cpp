// Fuzz target: DrvEscape with any escape codes and any input and output buffers on an enabled
// device, several escapes a run, some of them inside a document between pages.
//
// Input: a flags byte, then escapes until the input runs out (at most 16). Each escape is a
// selector byte (code 8 or 17, or any code read next), the input size and output size (16-bit
// each, below 64), the input bytes; its low bits say whether each buffer is null and whether a
// page follows. Input and output buffers are exactly as long as the sizes given.
#include <memory>
#include <string>

#include "fuzz_support.h"

namespace {

using namespace kt739;

constexpr ULONG kQueryEscSupport = 8;
constexpr ULONG kSetCopyCount = 17;
constexpr int kMaxEscapes = 16;

void escape(const fuzz::driver_hooks& hooks, fuzz::device& dev, fuzz::input& in,
            std::uint8_t selector) {
    ULONG code = kQueryEscSupport;
    if (selector & 0x1) {
        code = kSetCopyCount;
    }
    if (selector & 0x2) {
        code = in.take<ULONG>();
    }
    const std::size_t in_size = in.below(64);
    const std::size_t out_size = in.below(64);
    std::unique_ptr<std::uint8_t[]> in_buffer(new std::uint8_t[in_size]());
    std::unique_ptr<std::uint8_t[]> out_buffer(new std::uint8_t[out_size]());
    auto bytes = in.bytes(in_size);
    std::copy(bytes.begin(), bytes.end(), in_buffer.get());
    void* pv_in = (selector & 0x4) ? nullptr : in_buffer.get();
    void* pv_out = (selector & 0x8) ? nullptr : out_buffer.get();
    hooks.hook<PFN_DrvEscape>(INDEX_DrvEscape)(dev.surface(), code, ULONG(in_size), pv_in,
                                               ULONG(out_size), pv_out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    const std::uint8_t flags = in.byte();
    fuzz::leak_check leaks;

    test::test_printer printer;
    fuzz::driver_hooks hooks;
    fuzz::device dev(hooks, printer.handle(), nullptr);
    if (!dev.enabled()) {
        return 0;
    }
    const bool document = (flags & 0x1) != 0;
    if (document && !dev.enable_surface()) {
        return 0;
    }
    std::u16string name = u"card";
    if (document) {
        hooks.hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(dev.surface(), name.data(), 1);
    }
    for (int i = 0; i < kMaxEscapes && in.remaining() > 0; ++i) {
        const std::uint8_t selector = in.byte();
        escape(hooks, dev, in, selector);
        if (document && (selector & 0x10)) {
            fuzz::play_page(hooks, dev, in, 1);
        }
    }
    if (document) {
        fuzz::play_page(hooks, dev, in, 1);
        hooks.hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(dev.surface(), 0);
    }
    return 0;
}
