// The device event hook: the print-processor mismatch checks at surface enable, the reset at
// instance enable, and that the other events do nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/pdev.h"
#include "settings/settings_tables.h"
#include "settings/spooler_queries.h"
#include "support/test_printer.h"

namespace {

using namespace kt739;
using kt739::test::test_printer;

// Bit n-1 stands for n pages per sheet: 0x0B sets bits 0, 1 and 3, and 0x23 below sets bits 0, 1
// and 5.
constexpr DWORD kNup124 = 0x0B; // 1, 2, 4
constexpr DWORD kNup126 = 0x23; // 1, 2, 6
constexpr DWORD kBothOrders = REVERSE_PRINT | BOOKLET_PRINT;

// The braces fill the structure by position, so the parameters must keep the order of its members.
// The result is the raw bytes of the structure, ready to be stored as a printer data value by
// Config.
std::vector<std::uint8_t> CapsValue(DWORD level, DWORD nup, DWORD order, DWORD copies) {
    const PRINTPROCESSOR_CAPS_1 caps = {level, nup, order, copies};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&caps);
    return {bytes, bytes + sizeof(caps)};
}

// The settings fields the checks read; routing index 1 hands a feature to the print processor.
struct Features {
    // With all three routings at 0 no feature is handed over, so a factory below that sets one
    // routing exercises one check alone.
    DWORD nup_routing = 0;
    DWORD order_routing = 0;
    DWORD copies_routing = 0;
    DWORD pages_per_sheet = 0;
    DWORD dm_nup = DMNUP_SYSTEM;
    DWORD booklet = 0;
    DWORD reverse = 0;
    DWORD duplex_fields = 0; // DM_DUPLEX or 0
    SHORT duplex = DMDUP_SIMPLEX;
    DWORD copies = 1;
};

// One printer, one set of requested features and the flag value expected after surface enable.
struct MismatchCase {
    const char* name;
    Features features;
    std::vector<std::uint8_t> caps; // empty: no value stored
    std::u16string port;
    DWORD attributes;
    WORD expected;
};

class DeviceEventTest : public ::testing::Test {
  protected:
    // The handle is borrowed, so the test_printer has to outlive the returned PDEV; the tests
    // declare the printer first for that reason.
    std::unique_ptr<PDEV> MakePdev(HANDLE printer, const Features& f) {
        auto pdev = std::make_unique<PDEV>();
        pdev->Printer = printer;
        WideCopy(pdev->PrinterName, PRINTER_NAME_CHARS, u"KT739");
        pdev->Settings = test::default_settings();
        PRIVDEVMODE& p = pdev->Settings.Private;
        p.NupRouting = f.nup_routing;
        p.OrderRouting = f.order_routing;
        p.CopiesRouting = f.copies_routing;
        p.PagesPerSheet = f.pages_per_sheet;
        p.Booklet = f.booklet;
        p.ReverseOrder = f.reverse;
        p.Copies = f.copies;
        DEVMODEW& dm = pdev->Settings.Public;
        dm.dmNup = f.dm_nup;
        // Clearing the bit before adding duplex_fields makes 0 mean "duplex not specified"
        // whatever the default settings carry, while the other field bits stay as they were.
        dm.dmFields = (dm.dmFields & ~DM_DUPLEX) | f.duplex_fields;
        dm.dmDuplex = f.duplex;
        return pdev;
    }
    static spooler::printer_config Config(const std::vector<std::uint8_t>& caps,
                                          const std::u16string& port, DWORD attributes) {
        spooler::printer_config config;
        config.port = port;
        config.attributes = attributes;
        // An empty vector leaves the value out altogether, which is a different state from storing
        // a value of length zero.
        if (!caps.empty()) {
            config.data[PRINT_PROC_CAPS_VALUE_NAME] = caps;
        }
        return config;
    }
    // A test that stops early could leave an allocation fault armed, and it would then strike in
    // the next test.
    void TearDown() override { kernel::clear_allocation_faults(); }
};

class MismatchTest : public DeviceEventTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(MismatchTest, SurfaceEnableSetsTheFlagOnlyForAnImpossibleFeature) {
    const MismatchCase& c = GetParam();
    test_printer printer(Config(c.caps, c.port, c.attributes));
    auto pdev = MakePdev(printer.handle(), c.features);
    // Instance enable comes first because it resets the flag; surface enable can raise it but does
    // not lower it. Both report success even when a mismatch is found.
    EXPECT_TRUE(NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_PDEV));
    EXPECT_TRUE(NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_SURFACE));
    EXPECT_EQ(pdev->ProcessorMismatch, c.expected);
}

// The defaults describe a request that is handed over and not overridden. DMNUP_ONEUP in dm_nup or
// a routing of 0 must each suppress the check.
Features Nup(DWORD pages, DWORD dm_nup = DMNUP_SYSTEM, DWORD routing = 1) {
    Features f;
    f.nup_routing = routing;
    f.pages_per_sheet = pages;
    f.dm_nup = dm_nup;
    return f;
}

// A booklet needs both the DM_DUPLEX bit and a dmDuplex other than simplex, so the two are passed
// separately and can be made wrong one at a time.
Features Booklet(DWORD duplex_fields, SHORT duplex) {
    Features f;
    f.order_routing = 1;
    f.booklet = 1;
    f.duplex_fields = duplex_fields;
    f.duplex = duplex;
    return f;
}

Features Reverse(DWORD reverse, DWORD routing = 1) {
    Features f;
    f.order_routing = routing;
    f.reverse = reverse;
    return f;
}

Features Copies(DWORD copies, DWORD routing = 1) {
    Features f;
    f.copies_routing = routing;
    f.copies = copies;
    return f;
}

// The last argument is the copies limit: 2 copies pass and 3 do not. The second value differs in
// the order flags alone, which isolates the booklet and reverse checks.
const std::vector<std::uint8_t> kCaps126 = CapsValue(1, kNup126, kBothOrders, 2);
const std::vector<std::uint8_t> kCapsNoOrders = CapsValue(1, kNup126, 0, 2);

// With kCaps126, Nup(4) is a mismatch because the list is 1, 2, 6, while Nup(6) is not. The file
// port, queued and raw-only rows use requests that would raise the flag on a plain USB001 printer,
// so their 0 shows that the checks were skipped; the port name is matched without regard to case.
// Capabilities of level 2, or none at all, also give 0 for 3 copies.
INSTANTIATE_TEST_SUITE_P(
    Cases, MismatchTest,
    ::testing::Values(
        MismatchCase{"NupNotInList", Nup(4), kCaps126, u"USB001", 0, 1},
        MismatchCase{"NupInList", Nup(6), kCaps126, u"USB001", 0, 0},
        MismatchCase{"NupOneUpRecord", Nup(4, DMNUP_ONEUP), kCaps126, u"USB001", 0, 0},
        MismatchCase{"NupZeroPages", Nup(0), kCaps126, u"USB001", 0, 0},
        MismatchCase{"NupRoutedToDriver", Nup(4, DMNUP_SYSTEM, 0), kCaps126, u"USB001", 0, 0},
        MismatchCase{"NupListHasFour", Nup(4), CapsValue(1, kNup124, 0, 2), u"USB001", 0, 0},
        MismatchCase{"BookletWithoutDuplexField", Booklet(0, 2), kCaps126, u"USB001", 0, 1},
        MismatchCase{"BookletSimplex", Booklet(DM_DUPLEX, DMDUP_SIMPLEX), kCaps126, u"USB001", 0,
                     1},
        MismatchCase{"BookletDuplexSupported", Booklet(DM_DUPLEX, 2), kCaps126, u"USB001", 0, 0},
        MismatchCase{"BookletDuplexUnsupported", Booklet(DM_DUPLEX, 2), kCapsNoOrders, u"USB001", 0,
                     1},
        MismatchCase{"ReverseSupported", Reverse(1), kCaps126, u"USB001", 0, 0},
        MismatchCase{"ReverseUnsupported", Reverse(1), kCapsNoOrders, u"USB001", 0, 1},
        MismatchCase{"ReverseOff", Reverse(0), kCapsNoOrders, u"USB001", 0, 0},
        MismatchCase{"ReverseRoutedToDriver", Reverse(1, 0), kCapsNoOrders, u"USB001", 0, 0},
        MismatchCase{"CopiesAboveLimit", Copies(3), kCaps126, u"USB001", 0, 1},
        MismatchCase{"CopiesAtLimit", Copies(2), kCaps126, u"USB001", 0, 0},
        MismatchCase{"CopiesZero", Copies(0), kCaps126, u"USB001", 0, 0},
        MismatchCase{"CopiesRoutedElsewhere", Copies(3, 0), kCaps126, u"USB001", 0, 0},
        MismatchCase{"FilePort", Copies(3), kCaps126, u"FILE:", 0, 0},
        MismatchCase{"FilePortLower", Nup(4), kCaps126, u"file:", 0, 0},
        MismatchCase{"FilePortMixed", Booklet(0, 2), kCaps126, u"File:", 0, 0},
        MismatchCase{"Queued", Copies(3), kCaps126, u"USB001", PRINTER_ATTRIBUTE_QUEUED, 0},
        MismatchCase{"RawOnly", Copies(3), kCaps126, u"USB001", PRINTER_ATTRIBUTE_RAW_ONLY, 0},
        MismatchCase{"CapsLevel2", Copies(3), CapsValue(2, kNup126, kBothOrders, 2), u"USB001", 0,
                     0},
        MismatchCase{"NoCapsValue", Copies(3), {}, u"USB001", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards the assumption behind the cases above: if index 1 meant something else, the rows
// expecting 0 could pass without the checks having run.
TEST_F(DeviceEventTest, RoutingIndexOneHandsEachFeatureToThePrintProcessor) {
    DRVDEVMODE settings = test::default_settings();
    settings.Private.NupRouting = settings.Private.OrderRouting = 1;
    settings.Private.CopiesRouting = 1;
    EXPECT_EQ(GetNupRouting(&settings), ROUTING_PRINT_PROCESSOR);
    EXPECT_EQ(GetOrderRouting(&settings), ROUTING_PRINT_PROCESSOR);
    EXPECT_EQ(GetCopiesRouting(&settings), ROUTING_PRINT_PROCESSOR);
}

TEST_F(DeviceEventTest, SurfaceEnableReadsTheCapabilitiesWhenAFeatureIsRouted) {
    // 0x812B has bits 0, 1, 3, 5, 8 and 15 set, which must unpack to 1, 2, 4, 6, 9 and 16 pages
    // per sheet.
    test_printer printer(Config(CapsValue(1, 0x812B, BOOKLET_PRINT, 7), u"USB001", 0));
    // One copy is within the limit of 7, yet routing copies to the print processor is enough to
    // have the capabilities read.
    auto pdev = MakePdev(printer.handle(), Copies(1));
    NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_SURFACE);
    const PRINTPROCCAPS& caps = pdev->PrintProcCaps;
    // Asserted, not merely expected, because the next check reads six entries on the strength of
    // this count.
    ASSERT_EQ(caps.PagesPerSheetCount, 6u);
    EXPECT_EQ(std::vector<DWORD>(caps.PagesPerSheet, caps.PagesPerSheet + 6),
              (std::vector<DWORD>{1, 2, 4, 6, 9, 16}));
    EXPECT_EQ(caps.PageOrderFlags, BOOKLET_PRINT);
    EXPECT_EQ(caps.BookletSupported, 1u);
    EXPECT_EQ(caps.CopiesLimit, 7u);
    EXPECT_EQ(pdev->ProcessorMismatch, 0);
}

TEST_F(DeviceEventTest, NothingRoutedLeavesTheCapabilitiesUnread) {
    test_printer printer(Config(CapsValue(1, 0x812B, BOOKLET_PRINT, 7), u"USB001", 0));
    auto pdev = MakePdev(printer.handle(), Features{});
    // The filler would be overwritten by a read or by zeroing, so finding it intact afterwards
    // proves that the structure was not touched.
    std::memset(&pdev->PrintProcCaps, 0xEE, sizeof(pdev->PrintProcCaps));
    NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_SURFACE);
    EXPECT_EQ(pdev->PrintProcCaps.CopiesLimit, 0xEEEEEEEEu);
    EXPECT_EQ(pdev->ProcessorMismatch, 0);
}

// GetPrinterW calls at surface enable: CanUsePrintProcessor makes 1..6, ReadPrintProcCaps 7..10.
TEST_F(DeviceEventTest, FailedCapabilityReadLeavesThemZeroed) {
    // The stored limit of 99 would allow 3 copies, so a flag of 1 below can come only from the
    // read having failed.
    test_printer printer(Config(CapsValue(1, kNup126, kBothOrders, 99), u"USB001", 0));
    for (const std::uint64_t call : {7u, 8u, 9u, 10u}) {
        // Each round needs a new PDEV, since surface enable does not clear the flag and a 1 from
        // the round before would hide a missing one.
        auto pdev = MakePdev(printer.handle(), Copies(3));
        std::memset(&pdev->PrintProcCaps, 0xEE, sizeof(pdev->PrintProcCaps));
        // The same printer serves all four rounds, so the test depends on the call number being
        // counted from this point.
        spooler::fail_get_printer_call(printer.handle(), call);
        NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_SURFACE);
        const PRINTPROCCAPS zero{};
        EXPECT_EQ(std::memcmp(&pdev->PrintProcCaps, &zero, sizeof(zero)), 0) << call;
        // A copies limit of 0 cannot print 3 copies.
        EXPECT_EQ(pdev->ProcessorMismatch, 1) << call;
    }
}

TEST_F(DeviceEventTest, OnlyInstanceEnableClearsTheFlag) {
    test_printer printer(Config(CapsValue(1, kNup126, kBothOrders, 99), u"USB001", 0));
    auto pdev = MakePdev(printer.handle(), Copies(3));
    // Three copies fit the limit of 99, so surface enable finds nothing wrong, and a flag set
    // beforehand must still survive it.
    pdev->ProcessorMismatch = 1;
    NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_SURFACE);
    EXPECT_EQ(pdev->ProcessorMismatch, 1);
    EXPECT_TRUE(NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_PDEV));
    EXPECT_EQ(pdev->ProcessorMismatch, 0);
}

TEST_F(DeviceEventTest, OtherEventsDoNothing) {
    test_printer printer(Config(CapsValue(1, kNup126, kBothOrders, 2), u"USB001", 0));
    // Three copies exceed the limit of 2, so an event that wrongly ran the checks would raise the
    // flag.
    auto pdev = MakePdev(printer.handle(), Copies(3));
    pdev->ProcessorMismatch = 1;
    std::memset(&pdev->PrintProcCaps, 0xEE, sizeof(pdev->PrintProcCaps));
    // Comparing this count after the loop shows that these events do not query the printer either.
    const std::uint64_t calls = spooler::get_printer_calls(printer.handle());
    for (const DWORD event : {DEVICE_EVENT_DISABLE_PDEV, DEVICE_EVENT_END_DOC,
                              DEVICE_EVENT_START_PAGE, DEVICE_EVENT_DISABLE_SURFACE, 0u, 7u}) {
        EXPECT_TRUE(NotifyDeviceEvent(pdev.get(), &pdev->Settings, event)) << event;
        EXPECT_EQ(pdev->ProcessorMismatch, 1) << event;
    }
    EXPECT_EQ(pdev->PrintProcCaps.CopiesLimit, 0xEEEEEEEEu);
    EXPECT_EQ(spooler::get_printer_calls(printer.handle()), calls);

    // The first pass began with the flag at 1 and could show only that nothing clears it. Starting
    // from 0 shows that nothing sets it.
    pdev->ProcessorMismatch = 0;
    for (const DWORD event : {DEVICE_EVENT_DISABLE_PDEV, DEVICE_EVENT_END_DOC,
                              DEVICE_EVENT_START_PAGE, DEVICE_EVENT_DISABLE_SURFACE}) {
        NotifyDeviceEvent(pdev.get(), &pdev->Settings, event);
        EXPECT_EQ(pdev->ProcessorMismatch, 0) << event;
    }
}

TEST_F(DeviceEventTest, SurfaceEnableLeavesNoAllocationWhateverFails) {
    test_printer printer(Config(CapsValue(1, kNup126, kBothOrders, 2), u"USB001", 0));
    // All three features are routed so that one run passes through the three checks and the
    // capability read together.
    Features all;
    all.nup_routing = all.order_routing = all.copies_routing = 1;
    all.pages_per_sheet = 4;
    auto pdev = MakePdev(printer.handle(), all);
    const std::size_t live = kernel::live_allocations();
    const std::uint64_t attempts = kernel::allocation_attempts();
    const std::uint64_t calls = spooler::get_printer_calls(printer.handle());
    // A run without faults measures how many allocations and GetPrinterW calls there are; those
    // counts bound the two loops below.
    NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_SURFACE);
    const std::uint64_t allocations = kernel::allocation_attempts() - attempts;
    const std::uint64_t spooler_calls = spooler::get_printer_calls(printer.handle()) - calls;
    // Pinning both counts makes a change in the hook's call pattern visible here. The test that
    // fails calls 7 to 10 relies on the same total of 10.
    ASSERT_EQ(allocations, 5u);
    ASSERT_EQ(spooler_calls, 10u);
    EXPECT_EQ(kernel::live_allocations(), live);
    // Fault numbers start at 1. Whichever allocation fails, the event still returns TRUE and the
    // live count must return to its starting value.
    for (std::uint64_t n = 1; n <= allocations; ++n) {
        kernel::fail_nth_allocation(n);
        EXPECT_TRUE(NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_SURFACE));
        kernel::clear_allocation_faults();
        EXPECT_EQ(kernel::live_allocations(), live) << "allocation " << n;
    }
    // The same sweep for the spooler: a failed GetPrinterW call must release whatever buffer was
    // held at that moment.
    for (std::uint64_t k = 1; k <= spooler_calls; ++k) {
        spooler::fail_get_printer_call(printer.handle(), k);
        EXPECT_TRUE(NotifyDeviceEvent(pdev.get(), &pdev->Settings, DEVICE_EVENT_ENABLE_SURFACE));
        EXPECT_EQ(kernel::live_allocations(), live) << "GetPrinterW call " << k;
    }
}

} // namespace
