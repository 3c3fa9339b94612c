// The spooler service layer: property queries, printer data, the print processor's capability
// value, the platform code, and that no failing query leaves an allocation behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "settings/spooler_queries.h"
#include "support/test_printer.h"

namespace {

using namespace kt739;
using kt739::test::test_printer;

// A capability value as the spooler publishes it.
std::vector<std::uint8_t> CapsValue(DWORD level, DWORD nup, DWORD order, DWORD copies) {
    // The structure is four DWORDs, so the value is 16 bytes long. The returned vector copies
    // those bytes before the local structure goes out of scope.
    const PRINTPROCESSOR_CAPS_1 caps = {level, nup, order, copies};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&caps);
    return {bytes, bytes + sizeof(caps)};
}

// Baseline that passes every check of CanUsePrintProcessor: no attributes set, a port other than
// FILE: and a level 1 capability value. It has no stored devmode, so tests that query one must add
// it. Tests change single properties of this baseline, which ties a different answer to that one
// change.
spooler::printer_config UsablePrinter() {
    spooler::printer_config config;
    config.name = u"KT739";
    config.port = u"USB001";
    config.print_processor = u"winprint";
    // Bit n of the second value stands for n + 1 pages per sheet. 0x812B has bits 0, 1, 3, 5, 8
    // and 15 set, which means 1, 2, 4, 6, 9 and 16 pages.
    config.data[PRINT_PROC_CAPS_VALUE_NAME] = CapsValue(1, 0x0000812B, REVERSE_PRINT, 999);
    return config;
}

// Builds a record of sizeof(DEVMODEW) + extra bytes in which neighbouring bytes differ, so a copy
// that is shifted or cut at the wrong place shows up in a comparison. Apart from the two size
// members, the header keeps the pattern and holds no meaningful settings.
std::vector<std::uint8_t> StoredDevmode(WORD extra) {
    std::vector<std::uint8_t> bytes(sizeof(DEVMODEW) + extra);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = std::uint8_t(i * 7 + 1);
    }
    DEVMODEW header;
    // The header is copied out, edited and copied back, because the byte vector holds no DEVMODEW
    // object that could be accessed through a cast pointer. The two sizes must agree with the
    // vector's length, since they tell a reader where the record ends.
    std::memcpy(&header, bytes.data(), sizeof(header));
    header.dmSize = sizeof(DEVMODEW);
    header.dmDriverExtra = extra;
    std::memcpy(bytes.data(), &header, sizeof(header));
    return bytes;
}

// ---- QueryPrinterInfo ----

struct StringQueryCase {
    DWORD code;
    // A size in bytes, not characters: 26 bytes hold the 12 characters of "Card Printer" and the
    // terminator, while 24 bytes leave room for 11 characters.
    DWORD buffer_bytes;
    std::u16string expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter in its output. Without it, the structure would be printed as raw bytes.
void PrintTo(const StringQueryCase& c, std::ostream* out) {
    *out << "code_" << c.code << "_bytes_" << c.buffer_bytes;
}

class StringQueryTest : public ::testing::TestWithParam<StringQueryCase> {};

TEST_P(StringQueryTest, CopiesCutsAndTerminatesIntoAZeroedBuffer) {
    const StringQueryCase& c = GetParam();
    spooler::printer_config config = UsablePrinter();
    config.name = u"Card Printer";
    config.port = u"USB001";
    config.print_processor = u"WinPrint";
    test_printer printer(config);
    // The filler differs from zero and from the text, so comparing all 64 elements checks three
    // things at once: the text, the zeroed rest of the stated size, and that nothing beyond that
    // size was written.
    std::vector<WCHAR> buffer(64, 0xEEEE);
    ASSERT_TRUE(QueryPrinterInfo(printer.handle(), nullptr, buffer.data(), c.buffer_bytes, c.code));
    std::vector<WCHAR> expected(64, 0xEEEE);
    // Whole characters are zeroed first. For 25 bytes that is 12 elements, which take 11
    // characters and the terminator; the byte left over is handled below.
    std::fill(expected.begin(), expected.begin() + c.buffer_bytes / 2, 0);
    std::copy(c.expected.begin(), c.expected.end(), expected.begin());
    if (c.buffer_bytes % 2 != 0) {
        // The odd last byte is zeroed too.
        reinterpret_cast<BYTE*>(expected.data())[c.buffer_bytes - 1] = 0;
    }
    EXPECT_EQ(buffer, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringQueryTest,
    ::testing::Values(StringQueryCase{PRINTER_QUERY_NAME, 64, u"Card Printer"},
                      StringQueryCase{PRINTER_QUERY_NAME, 26, u"Card Printer"}, // exactly fits
                      StringQueryCase{PRINTER_QUERY_NAME, 24, u"Card Printe"},
                      StringQueryCase{PRINTER_QUERY_NAME, 25, u"Card Printe"},
                      StringQueryCase{PRINTER_QUERY_NAME, 2, u""},
                      StringQueryCase{PRINTER_QUERY_NAME, 3, u""},
                      StringQueryCase{PRINTER_QUERY_PORT, 64, u"USB001"},
                      StringQueryCase{PRINTER_QUERY_PORT, 8, u"USB"},
                      StringQueryCase{PRINTER_QUERY_PRINT_PROCESSOR, 64, u"WinPrint"},
                      StringQueryCase{PRINTER_QUERY_PRINT_PROCESSOR, 10, u"WinP"}));

// One byte cannot hold even the terminator, so the query fails, yet the byte is still zeroed. A
// null buffer of size 0 must fail in the same way without being written to.
TEST(QueryPrinterInfo, StringQueryNeedsRoomForOneCharacter) {
    test_printer printer(UsablePrinter());
    BYTE byte = 0xEE;
    EXPECT_FALSE(QueryPrinterInfo(printer.handle(), nullptr, &byte, 1, PRINTER_QUERY_NAME));
    EXPECT_EQ(byte, 0);
    EXPECT_FALSE(QueryPrinterInfo(printer.handle(), nullptr, nullptr, 0, PRINTER_QUERY_NAME));
}

// With a server configured, the name comes back as \\host\KT739, so callers must not expect the
// bare queue name.
TEST(QueryPrinterInfo, RemotePrinterNameCarriesItsServer) {
    spooler::printer_config config = UsablePrinter();
    config.server = u"host";
    test_printer printer(config);
    WCHAR name[64];
    ASSERT_TRUE(
        QueryPrinterInfo(printer.handle(), nullptr, name, sizeof(name), PRINTER_QUERY_NAME));
    EXPECT_EQ(std::u16string(name), u"\\\\host\\KT739");
}

// The handle alone selects the printer. A name that belongs to no configured printer neither fails
// the query nor changes its answer.
TEST(QueryPrinterInfo, PrinterNameArgumentIsNotConsulted) {
    test_printer printer(UsablePrinter());
    WCHAR port[64];
    ASSERT_TRUE(QueryPrinterInfo(printer.handle(), u"Another printer", port, sizeof(port),
                                 PRINTER_QUERY_PORT));
    EXPECT_EQ(std::u16string(port), u"USB001");
}

struct DevmodeQueryCase {
    WORD extra;
    DWORD buffer_bytes;
    // The smaller of buffer_bytes and the record length 220 + extra. With 168 extra bytes the
    // record has 388: a buffer of 548 receives all of them, one of 300 receives the first 300.
    DWORD copied;
};

void PrintTo(const DevmodeQueryCase& c, std::ostream* out) {
    *out << "extra_" << c.extra << "_bytes_" << c.buffer_bytes;
}

class DevmodeQueryTest : public ::testing::TestWithParam<DevmodeQueryCase> {};

TEST_P(DevmodeQueryTest, CopiesTheSmallerOfBufferAndRecord) {
    const DevmodeQueryCase& c = GetParam();
    spooler::printer_config config = UsablePrinter();
    config.devmode = StoredDevmode(c.extra);
    test_printer printer(config);
    std::vector<std::uint8_t> buffer(600, 0xEE);
    ASSERT_TRUE(QueryPrinterInfo(printer.handle(), nullptr, buffer.data(), c.buffer_bytes,
                                 PRINTER_QUERY_DEVMODE));
    std::vector<std::uint8_t> expected(600, 0xEE);
    // The stated size is zeroed before the copied bytes are laid over it. For a buffer of 548 and
    // a record of 388, bytes 388 to 547 stay zero and those from 548 on keep the filler.
    std::fill(expected.begin(), expected.begin() + c.buffer_bytes, 0);
    std::copy(config.devmode->begin(), config.devmode->begin() + c.copied, expected.begin());
    EXPECT_EQ(buffer, expected);
}

// The cases cover a buffer larger than the record, an exact fit, a cut inside the private part, a
// record without a private part, and a private part of 300 bytes, which shows that the copy is not
// limited to this driver's own 168.
INSTANTIATE_TEST_SUITE_P(Cases, DevmodeQueryTest,
                         ::testing::Values(DevmodeQueryCase{168, 548, 388},
                                           DevmodeQueryCase{168, 388, 388},
                                           DevmodeQueryCase{168, 300, 300},
                                           DevmodeQueryCase{0, 388, 220},
                                           DevmodeQueryCase{300, 520, 520}));

// A printer without a stored devmode makes the query fail, but the buffer is still zeroed, so a
// caller that ignores the result reads zeros and not its old contents.
TEST(QueryPrinterInfo, DevmodeQueryFailsWithoutStoredRecord) {
    test_printer printer(UsablePrinter());
    std::vector<std::uint8_t> buffer(388, 0xEE);
    EXPECT_FALSE(
        QueryPrinterInfo(printer.handle(), nullptr, buffer.data(), 388, PRINTER_QUERY_DEVMODE));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(388, 0));
}

TEST(QueryPrinterInfo, AttributesNeedFourBytes) {
    spooler::printer_config config = UsablePrinter();
    config.attributes = 0x00001234;
    test_printer printer(config);
    BYTE buffer[8];
    std::memset(buffer, 0xEE, sizeof(buffer));
    ASSERT_TRUE(QueryPrinterInfo(printer.handle(), nullptr, buffer, 8, PRINTER_QUERY_ATTRIBUTES));
    DWORD value = 0;
    // The bytes are copied into a DWORD because a BYTE array need not be aligned for one.
    std::memcpy(&value, buffer, 4);
    EXPECT_EQ(value, 0x00001234u);
    // The OR is zero just when all four bytes are. The value takes four bytes and the rest of the
    // stated size is cleared.
    EXPECT_EQ(buffer[4] | buffer[5] | buffer[6] | buffer[7], 0);
    std::memset(buffer, 0xEE, sizeof(buffer));
    // Three bytes are too few for a DWORD, so no partial value is delivered. The three are zeroed
    // and the fourth, outside the stated size, keeps its filler.
    EXPECT_FALSE(QueryPrinterInfo(printer.handle(), nullptr, buffer, 3, PRINTER_QUERY_ATTRIBUTES));
    EXPECT_EQ(buffer[0] | buffer[1] | buffer[2], 0);
    EXPECT_EQ(buffer[3], 0xEE);
}

TEST(QueryPrinterInfo, UnknownCodesAndHandlesFail) {
    test_printer printer(UsablePrinter());
    WCHAR buffer[64];
    for (const DWORD code : {0u, 1u, 2u, 5u, 11u, 13u, 29u, 31u}) {
        // Set anew for every code, so the zero checked below must come from this call and not from
        // the one before.
        buffer[0] = u'X';
        EXPECT_FALSE(QueryPrinterInfo(printer.handle(), nullptr, buffer, sizeof(buffer), code))
            << code;
        EXPECT_EQ(buffer[0], 0) << code;
    }
    // None of these codes appears in the list of unknown ones above, so here it is the null handle
    // that has to make the query fail.
    for (const DWORD code : {4u, 10u, 12u, 14u, 30u}) {
        EXPECT_FALSE(QueryPrinterInfo(nullptr, nullptr, buffer, sizeof(buffer), code)) << code;
    }
}

// ---- GetPrinterAttributes, ReadPrinterData ----

struct AttributeCase {
    DWORD attributes;
    // Zero asks for the attribute word itself. Other masks ask whether at least one of their bits
    // is set, and the answer is then 1 or 0.
    DWORD mask;
    DWORD expected;
};

void PrintTo(const AttributeCase& c, std::ostream* out) {
    *out << std::hex << "attributes_" << c.attributes << "_mask_" << c.mask;
}

class GetPrinterAttributesTest : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(GetPrinterAttributesTest, AnswersAttributesOrMaskTest) {
    const AttributeCase& c = GetParam();
    spooler::printer_config config = UsablePrinter();
    config.attributes = c.attributes;
    test_printer printer(config);
    DWORD value = 0xDEAD;
    ASSERT_TRUE(GetPrinterAttributes(printer.handle(), nullptr, c.mask, &value));
    EXPECT_EQ(value, c.expected);
}

// 0x1004 with mask 0x1002 shares just bit 0x1000 and still answers 1, so the mask does not require
// all its bits. The answer is also 1 and not the masked value 0x1000.
INSTANTIATE_TEST_SUITE_P(Cases, GetPrinterAttributesTest,
                         ::testing::Values(AttributeCase{0x1004, 0, 0x1004},
                                           AttributeCase{0x1004, 0x1000, 1},
                                           AttributeCase{0x1004, 0x0002, 0},
                                           AttributeCase{0x1004, 0x1002, 1},
                                           AttributeCase{0, 0xFFFFFFFF, 0}));

// The output is written on success alone. This differs from ReadPrinterData, which sets its size
// to 0 for a null handle, so a caller here must check the result or initialise the variable.
TEST(GetPrinterAttributes, FailureLeavesTheValue) {
    DWORD value = 0xDEAD;
    EXPECT_FALSE(GetPrinterAttributes(nullptr, nullptr, 0, &value));
    EXPECT_EQ(value, 0xDEADu);
}

TEST(ReadPrinterData, ReportsTheSpoolersSizeInEveryCase) {
    spooler::printer_config config = UsablePrinter();
    config.data[u"Seven"] = {1, 2, 3, 4, 5, 6, 7};
    test_printer printer(config);
    BYTE buffer[16] = {};
    // The size is spoiled before each call to prove that every path writes it. A stored value
    // reports its 7 bytes even if the buffer has just 6, which tells the caller how much to
    // provide; a missing value and a null handle report 0. The first call also shows that value
    // names match regardless of case.
    DWORD size = 0xDEAD;
    EXPECT_TRUE(ReadPrinterData(printer.handle(), u"seven", buffer, 16, &size));
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(buffer[6], 7);
    size = 0xDEAD;
    EXPECT_FALSE(ReadPrinterData(printer.handle(), u"Seven", buffer, 6, &size));
    EXPECT_EQ(size, 7u);
    size = 0xDEAD;
    EXPECT_FALSE(ReadPrinterData(printer.handle(), u"Eight", buffer, 16, &size));
    EXPECT_EQ(size, 0u);
    size = 0xDEAD;
    EXPECT_FALSE(ReadPrinterData(nullptr, u"Seven", buffer, 16, &size));
    EXPECT_EQ(size, 0u);
}

// ---- ReadPrintProcCaps ----

struct CapsCase {
    const char* name;
    std::vector<std::uint8_t> value; // empty: no value stored
    DWORD attributes;
    // Null accepts any print processor. Otherwise the printer's processor must have this name,
    // compared without regard to case.
    const WCHAR* processor_filter;
    BOOL ok;
    std::vector<DWORD> list;
    DWORD order;
    DWORD booklet;
    DWORD copies;
};

class ReadPrintProcCapsTest : public ::testing::TestWithParam<CapsCase> {};

TEST_P(ReadPrintProcCapsTest, FillsOrZeroesTheCapabilities) {
    const CapsCase& c = GetParam();
    spooler::printer_config config = UsablePrinter();
    config.attributes = c.attributes;
    config.data.clear();
    if (!c.value.empty()) {
        config.data[PRINT_PROC_CAPS_VALUE_NAME] = c.value;
    }
    test_printer printer(config);
    PRINTPROCCAPS caps;
    // The structure starts out filled with 0xEE, so members that a failing call leaves unwritten
    // differ from the zeros expected below.
    std::memset(&caps, 0xEE, sizeof(caps));
    EXPECT_EQ(ReadPrintProcCaps(printer.handle(), nullptr, c.processor_filter,
                                PRINT_PROC_CAPS_VALUE_NAME, &caps),
              c.ok);
    PRINTPROCCAPS expected;
    // Clearing by memset also zeroes the unused tail of PagesPerSheet and any padding, which the
    // memcmp below includes. For failing cases the list is empty and the numbers are 0, so the
    // expected result is an entirely zeroed structure.
    std::memset(&expected, 0, sizeof(expected));
    std::copy(c.list.begin(), c.list.end(), expected.PagesPerSheet);
    expected.PagesPerSheetCount = DWORD(c.list.size());
    expected.PageOrderFlags = c.order;
    expected.BookletSupported = c.booklet;
    expected.CopiesLimit = c.copies;
    EXPECT_EQ(std::memcmp(&caps, &expected, sizeof(caps)), 0);
    // Repeats part of the memcmp in a form whose failure message shows the page counts.
    EXPECT_EQ(std::vector<DWORD>(caps.PagesPerSheet, caps.PagesPerSheet + c.list.size()), c.list);
    EXPECT_EQ(caps.PagesPerSheetCount, c.list.size());
}

// The list for a mask with all 32 bits set: bit 0 gives 1 and bit 31 gives 32, in ascending order,
// which is as many entries as a DWORD mask can produce.
std::vector<DWORD> OneToThirtyTwo() {
    std::vector<DWORD> list;
    for (DWORD n = 1; n <= 32; ++n) {
        list.push_back(n);
    }
    return list;
}

// Appends one byte to a capability value, giving 17 bytes where the structure has 16. The
// parameter is taken by value, so the caller's vector, such as kGoodCaps, is not changed.
std::vector<std::uint8_t> Longer(std::vector<std::uint8_t> value) {
    value.push_back(0);
    return value;
}

// A value counts when its level is 1 and it is no longer than 16 bytes. An empty page mask is
// still a success with an empty list. A raw-only printer is refused, but a queued one is accepted
// here; CanUsePrintProcessor is the function that turns it down.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPrintProcCapsTest,
    ::testing::Values(
        CapsCase{"NupBits",
                 CapsValue(1, 0x0000812B, REVERSE_PRINT | BOOKLET_PRINT, 999),
                 0,
                 nullptr,
                 TRUE,
                 {1, 2, 4, 6, 9, 16},
                 REVERSE_PRINT | BOOKLET_PRINT,
                 1,
                 999},
        CapsCase{"AllBits", CapsValue(1, 0xFFFFFFFF, 0, 1), 0, nullptr, TRUE, OneToThirtyTwo(), 0,
                 0, 1},
        CapsCase{
            "NoNup", CapsValue(1, 0, REVERSE_PRINT, 0), 0, nullptr, TRUE, {}, REVERSE_PRINT, 0, 0},
        CapsCase{"Level2", CapsValue(2, 0x2B, 0, 9), 0, nullptr, FALSE, {}, 0, 0, 0},
        CapsCase{"Level0", CapsValue(0, 0x2B, 0, 9), 0, nullptr, FALSE, {}, 0, 0, 0},
        CapsCase{"LongerThan16", Longer(CapsValue(1, 0x2B, 0, 9)), 0, nullptr, FALSE, {}, 0, 0, 0},
        CapsCase{"Missing", {}, 0, nullptr, FALSE, {}, 0, 0, 0},
        CapsCase{"RawOnly",
                 CapsValue(1, 0x2B, 0, 9),
                 PRINTER_ATTRIBUTE_RAW_ONLY,
                 nullptr,
                 FALSE,
                 {},
                 0,
                 0,
                 0},
        CapsCase{"QueuedIsNoObstacle",
                 CapsValue(1, 0x3, 0, 9),
                 PRINTER_ATTRIBUTE_QUEUED,
                 nullptr,
                 TRUE,
                 {1, 2},
                 0,
                 0,
                 9},
        CapsCase{"ProcessorMatchesIgnoringCase",
                 CapsValue(1, 0x1, 0, 9),
                 0,
                 u"WINPRINT",
                 TRUE,
                 {1},
                 0,
                 0,
                 9},
        CapsCase{"ProcessorDiffers", CapsValue(1, 0x1, 0, 9), 0, u"winprint2", FALSE, {}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a structure to fill, the call must return FALSE before it writes, even though the
// printer has a usable value.
TEST(ReadPrintProcCaps, NullCapsFails) {
    test_printer printer(UsablePrinter());
    EXPECT_FALSE(
        ReadPrintProcCaps(printer.handle(), nullptr, nullptr, PRINT_PROC_CAPS_VALUE_NAME, nullptr));
}

// ---- CanUsePrintProcessor ----

struct UsableCase {
    const char* name;
    DWORD attributes;
    std::u16string port;
    const WCHAR* processor_filter;
    std::vector<std::uint8_t> value; // empty: no value stored
    BOOL expected;
};

class CanUsePrintProcessorTest : public ::testing::TestWithParam<UsableCase> {};

TEST_P(CanUsePrintProcessorTest, Answers) {
    const UsableCase& c = GetParam();
    spooler::printer_config config = UsablePrinter();
    config.attributes = c.attributes;
    config.port = c.port;
    // The value that UsablePrinter() stores has to go first, or the "Missing" case would still
    // find it.
    config.data.clear();
    if (!c.value.empty()) {
        config.data[PRINT_PROC_CAPS_VALUE_NAME] = c.value;
    }
    test_printer printer(config);
    EXPECT_EQ(CanUsePrintProcessor(printer.handle(), printer.name(), c.processor_filter,
                                   PRINT_PROC_CAPS_VALUE_NAME),
              c.expected);
}

// Shared by the cases that should not fail because of the capability value. 0x2B has bits 0, 1, 3
// and 5 set, meaning 1, 2, 4 and 6 pages per sheet.
const std::vector<std::uint8_t> kGoodCaps = CapsValue(1, 0x2B, REVERSE_PRINT, 99);

// The port is compared as a whole and without regard to case: "file:" and "FiLe:" are refused,
// while "FILE" and "FILE:2" are ordinary ports. A queued printer is refused, a direct one is not.
// A wrong level, an overlong value and a missing value are refused as in ReadPrintProcCaps.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanUsePrintProcessorTest,
    ::testing::Values(
        UsableCase{"Usable", 0, u"USB001", nullptr, kGoodCaps, TRUE},
        UsableCase{"DirectIsUsable", PRINTER_ATTRIBUTE_DIRECT, u"USB001", nullptr, kGoodCaps, TRUE},
        UsableCase{"Queued", PRINTER_ATTRIBUTE_QUEUED, u"USB001", nullptr, kGoodCaps, FALSE},
        UsableCase{"RawOnly", PRINTER_ATTRIBUTE_RAW_ONLY, u"USB001", nullptr, kGoodCaps, FALSE},
        UsableCase{"FilePort", 0, u"FILE:", nullptr, kGoodCaps, FALSE},
        UsableCase{"FilePortLower", 0, u"file:", nullptr, kGoodCaps, FALSE},
        UsableCase{"FilePortMixed", 0, u"FiLe:", nullptr, kGoodCaps, FALSE},
        UsableCase{"FileWithoutColon", 0, u"FILE", nullptr, kGoodCaps, TRUE},
        UsableCase{"FilePrefixOnly", 0, u"FILE:2", nullptr, kGoodCaps, TRUE},
        UsableCase{"ProcessorMatches", 0, u"USB001", u"WinPrint", kGoodCaps, TRUE},
        UsableCase{"ProcessorDiffers", 0, u"USB001", u"lpr", kGoodCaps, FALSE},
        UsableCase{"Level2", 0, u"USB001", nullptr, CapsValue(2, 0x2B, 0, 99), FALSE},
        UsableCase{"LongerThan16", 0, u"USB001", nullptr, Longer(kGoodCaps), FALSE},
        UsableCase{"Missing", 0, u"USB001", nullptr, {}, FALSE}),
    [](const auto& info) { return std::string(info.param.name); });

// GetPrinterW calls of CanUsePrintProcessor: attributes (1, 2), port (3, 4), processor (5, 6).
TEST(CanUsePrintProcessor, FailedPortQueryDoesNotStopTheTest) {
    spooler::printer_config config = UsablePrinter();
    // This port would be refused if it could be read. An answer of TRUE therefore shows that the
    // failed query caused the port check to be skipped.
    config.port = u"FILE:";
    test_printer printer(config);
    for (const std::uint64_t call : {3u, 4u}) {
        // The call number counts from this point, not from the creation of the printer: in the
        // second pass earlier calls have already been made, and 4 still has to hit the port query.
        spooler::fail_get_printer_call(printer.handle(), call);
        EXPECT_TRUE(CanUsePrintProcessor(printer.handle(), printer.name(), nullptr,
                                         PRINT_PROC_CAPS_VALUE_NAME))
            << call;
    }
    for (const std::uint64_t call : {1u, 2u, 5u, 6u}) {
        spooler::fail_get_printer_call(printer.handle(), call);
        EXPECT_FALSE(CanUsePrintProcessor(printer.handle(), printer.name(), nullptr,
                                          PRINT_PROC_CAPS_VALUE_NAME))
            << call;
    }
}

// ---- GetPlatformCode ----

struct PlatformCase {
    DWORD major;
    DWORD minor;
    DWORD platform;
    BYTE product;
    // -1 means that the version has no code.
    LONG code;
};

void PrintTo(const PlatformCase& c, std::ostream* out) {
    *out << c.major << "." << c.minor << "_platform_" << c.platform << "_product_"
         << int(c.product);
}

class PlatformCodeTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformCodeTest, ClassifiesTheVersion) {
    const PlatformCase& c = GetParam();
    kernel::windows_version version;
    version.major = c.major;
    version.minor = c.minor;
    version.platform_id = c.platform;
    version.product_type = c.product;
    // Must stay alive until GetPlatformCode has been called, because it puts the version under
    // test in place of the current one.
    test::windows_version_scope scope(version);
    EXPECT_EQ(GetPlatformCode(), c.code);
}

constexpr DWORD kNt = VER_PLATFORM_WIN32_NT;
constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;

// Major version 3 gives 101 whatever the platform, while version 4 needs NT or 9x. The product
// type decides from 5.2 on: there 1 gives 201 and both 2 and 3 give 105, and in 6.0 they give 106
// and 107. Versions 6.1 and 6.2 have a code for type 1 alone. Combinations outside the table, such
// as 5.3, 6.3 and 10.0, give -1 and are not rounded to a neighbour.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformCodeTest,
    ::testing::Values(PlatformCase{3, 51, kNt, 1, 101},
                      PlatformCase{3, 10, VER_PLATFORM_WIN32s, 0, 101},
                      PlatformCase{4, 0, kNt, 1, 102}, PlatformCase{4, 0, kNt, 3, 102},
                      PlatformCase{4, 10, k9x, 0, 2}, PlatformCase{4, 90, k9x, 0, 2},
                      PlatformCase{4, 0, VER_PLATFORM_WIN32s, 0, -1},
                      PlatformCase{5, 0, kNt, 1, 103}, PlatformCase{5, 0, kNt, 3, 103},
                      PlatformCase{5, 1, kNt, 1, 104}, PlatformCase{5, 2, kNt, 1, 201},
                      PlatformCase{5, 2, kNt, 2, 105}, PlatformCase{5, 2, kNt, 3, 105},
                      PlatformCase{5, 2, kNt, 0, -1}, PlatformCase{5, 3, kNt, 1, -1},
                      PlatformCase{6, 0, kNt, 1, 106}, PlatformCase{6, 0, kNt, 2, 107},
                      PlatformCase{6, 0, kNt, 3, 107}, PlatformCase{6, 1, kNt, 1, 108},
                      PlatformCase{6, 1, kNt, 2, -1}, PlatformCase{6, 1, kNt, 3, -1},
                      PlatformCase{6, 2, kNt, 1, 109}, PlatformCase{6, 2, kNt, 3, -1},
                      PlatformCase{6, 3, kNt, 1, -1}, PlatformCase{10, 0, kNt, 1, -1},
                      PlatformCase{2, 0, kNt, 1, -1}));

TEST(GetPlatformCode, DefaultVersionIsWindows7Workstation) {
    // The reported version is shared state, so it is reset here and the test does not rely on what
    // ran before it.
    kernel::reset_windows_version();
    EXPECT_EQ(GetPlatformCode(), 108);
}

TEST(GetPlatformCode, FailingVersionCallGivesMinusOne) {
    kernel::windows_version version;
    // The version numbers keep their defaults, so -1 can come from the failing call alone.
    version.fails = true;
    test::windows_version_scope scope(version);
    EXPECT_EQ(GetPlatformCode(), -1);
}

// ---- No allocation left behind ----

struct LeakCase {
    const char* name;
    std::function<void(HANDLE)> run;
};

void RunQuery(HANDLE printer, DWORD code) {
    // Larger than the 388 byte record used by the leak test, so no query is shortened for lack of
    // room. The result is ignored because that test judges the allocation count.
    BYTE buffer[600];
    QueryPrinterInfo(printer, nullptr, buffer, sizeof(buffer), code);
}

class SpoolerQueryLeakTest : public ::testing::TestWithParam<LeakCase> {
  protected:
    // Allocation faults are global to the process. Clearing them here keeps a test that ends early
    // from breaking the allocations of the next one.
    void TearDown() override { kernel::clear_allocation_faults(); }
};

// A clean run first counts the allocations and spooler calls of the operation. The operation is
// then repeated with each allocation failing in turn, with all of them failing, and with each
// spooler call failing in turn. After every run the number of live blocks must be back at its
// starting value.
TEST_P(SpoolerQueryLeakTest, FailureAtAnyStepLeavesNoAllocation) {
    spooler::printer_config config = UsablePrinter();
    config.devmode = StoredDevmode(168);
    test_printer printer(config);
    // Taken after the printer exists, so that blocks belonging to the printer itself are part of
    // the baseline and do not look like leaks.
    const std::size_t live = kernel::live_allocations();

    // Both counters keep running, so the cost of one run is the difference between two readings.
    const std::uint64_t attempts = kernel::allocation_attempts();
    const std::uint64_t calls = spooler::get_printer_calls(printer.handle());
    GetParam().run(printer.handle());
    const std::uint64_t allocations = kernel::allocation_attempts() - attempts;
    const std::uint64_t spooler_calls = spooler::get_printer_calls(printer.handle()) - calls;
    // These are assertions that stop the test, because the loops below take their limits from the
    // counts. With a count of zero they would run no pass and prove nothing.
    ASSERT_GT(allocations, 0u);
    ASSERT_EQ(spooler_calls, 2 * allocations); // one block per size-then-answer pair
    EXPECT_EQ(kernel::live_allocations(), live);

    // In pass n the first n - 1 allocations succeed, so a later failure must not strand a block
    // obtained earlier. CanUsePrintProcessor, with three allocations, gets three passes.
    for (std::uint64_t n = 1; n <= allocations; ++n) {
        kernel::fail_nth_allocation(n);
        GetParam().run(printer.handle());
        // Cleared before the check, so a fault that this run did not reach cannot strike in the
        // next one.
        kernel::clear_allocation_faults();
        EXPECT_EQ(kernel::live_allocations(), live) << "allocation " << n;
    }
    // Covers code that goes on after a failed allocation and tries another, which a single fault
    // would let succeed.
    kernel::fail_allocations_from(1);
    GetParam().run(printer.handle());
    kernel::clear_allocation_faults();
    EXPECT_EQ(kernel::live_allocations(), live) << "every allocation";

    // Calls come in pairs, so an odd k fails a size query, before its block exists, and an even k
    // fails the call that fills the block. The even ones are where a missing release would show.
    for (std::uint64_t k = 1; k <= spooler_calls; ++k) {
        spooler::fail_get_printer_call(printer.handle(), k);
        GetParam().run(printer.handle());
        EXPECT_EQ(kernel::live_allocations(), live) << "GetPrinterW call " << k;
    }
}

// The five queries take one block each. The two larger operations combine several queries, so
// there a failure can come after earlier queries have finished.
INSTANTIATE_TEST_SUITE_P(
    Operations, SpoolerQueryLeakTest,
    ::testing::Values(
        LeakCase{"PrintProcessor", [](HANDLE p) { RunQuery(p, PRINTER_QUERY_PRINT_PROCESSOR); }},
        LeakCase{"Devmode", [](HANDLE p) { RunQuery(p, PRINTER_QUERY_DEVMODE); }},
        LeakCase{"Port", [](HANDLE p) { RunQuery(p, PRINTER_QUERY_PORT); }},
        LeakCase{"Name", [](HANDLE p) { RunQuery(p, PRINTER_QUERY_NAME); }},
        LeakCase{"Attributes", [](HANDLE p) { RunQuery(p, PRINTER_QUERY_ATTRIBUTES); }},
        LeakCase{"ReadPrintProcCaps",
                 [](HANDLE p) {
                     PRINTPROCCAPS caps;
                     ReadPrintProcCaps(p, nullptr, nullptr, PRINT_PROC_CAPS_VALUE_NAME, &caps);
                 }},
        LeakCase{"CanUsePrintProcessor",
                 [](HANDLE p) {
                     CanUsePrintProcessor(p, nullptr, nullptr, PRINT_PROC_CAPS_VALUE_NAME);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

struct QueryFailureCase {
    DWORD code;
    DWORD failing_call; // 0: the allocation fails instead
};

void PrintTo(const QueryFailureCase& c, std::ostream* out) {
    *out << "code_" << c.code << (c.failing_call == 0 ? "_allocation" : "_call_")
         << (c.failing_call == 0 ? "" : std::to_string(c.failing_call));
}

class QueryFailureTest : public ::testing::TestWithParam<QueryFailureCase> {
  protected:
    // Required here, since the test body arms an allocation fault and does not clear it.
    void TearDown() override { kernel::clear_allocation_faults(); }
};

TEST_P(QueryFailureTest, AnswersFalseAndFreesItsBlock) {
    const QueryFailureCase& c = GetParam();
    spooler::printer_config config = UsablePrinter();
    config.devmode = StoredDevmode(168);
    test_printer printer(config);
    const std::size_t live = kernel::live_allocations();
    // A refused allocation counts as an attempt too. That is why the case with the failing
    // allocation expects 1 further down, the same as a failure of the second spooler call.
    const std::uint64_t attempts = kernel::allocation_attempts();
    if (c.failing_call == 0) {
        // The query makes one allocation, so failing the first is enough.
        kernel::fail_nth_allocation(1);
    } else {
        spooler::fail_get_printer_call(printer.handle(), c.failing_call);
    }
    BYTE buffer[600];
    // Non-zero filler, without which the final check of the first and last byte could pass on a
    // buffer that was not touched.
    std::memset(buffer, 0xEE, sizeof(buffer));
    EXPECT_FALSE(QueryPrinterInfo(printer.handle(), nullptr, buffer, sizeof(buffer), c.code));
    EXPECT_EQ(kernel::live_allocations(), live);
    // The size query failing stops before any allocation; the second call fails after it.
    EXPECT_EQ(kernel::allocation_attempts() - attempts, c.failing_call == 1 ? 0u : 1u);
    EXPECT_EQ(buffer[0] | buffer[599], 0); // zero-filled whatever happened
}

// Print processor, devmode and attributes go through all three steps: allocation, size query and
// answer. Name leaves out the failing size query, and port tests the failing answer alone.
INSTANTIATE_TEST_SUITE_P(Steps, QueryFailureTest,
                         ::testing::Values(QueryFailureCase{PRINTER_QUERY_PRINT_PROCESSOR, 0},
                                           QueryFailureCase{PRINTER_QUERY_PRINT_PROCESSOR, 1},
                                           QueryFailureCase{PRINTER_QUERY_PRINT_PROCESSOR, 2},
                                           QueryFailureCase{PRINTER_QUERY_DEVMODE, 0},
                                           QueryFailureCase{PRINTER_QUERY_DEVMODE, 1},
                                           QueryFailureCase{PRINTER_QUERY_DEVMODE, 2},
                                           QueryFailureCase{PRINTER_QUERY_PORT, 2},
                                           QueryFailureCase{PRINTER_QUERY_NAME, 0},
                                           QueryFailureCase{PRINTER_QUERY_NAME, 2},
                                           QueryFailureCase{PRINTER_QUERY_ATTRIBUTES, 0},
                                           QueryFailureCase{PRINTER_QUERY_ATTRIBUTES, 1},
                                           QueryFailureCase{PRINTER_QUERY_ATTRIBUTES, 2}));

} // namespace
