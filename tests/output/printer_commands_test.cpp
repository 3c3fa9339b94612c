// The job header, page header and page trailer as bytes on the wire.
#include <gtest/gtest.h>

#include <string>

#include "output/job_fixture.h"
#include "output/output_buffer.h"
#include "output/printer_commands.h"

namespace {

using kt739::test::default_settings;
using kt739::test::enabled_device;
using kt739::test::printed_bytes;

// Checks the text of the printer commands by setting fields of the device, calling a writer and
// reading the sink as a string. With a surface enabled the writers fill the output buffer, so a
// flush has to come before the bytes are read; without one they arrive at once. The page header
// also points the PDEV at its row buffers, which holds even when its bytes are suppressed.
std::string printed_text(const enabled_device& device) {
    auto bytes = printed_bytes(device);
    return std::string(bytes.begin(), bytes.end());
}

struct HeaderCase {
    LONG offset_first;
    LONG offset_second;
    DWORD dollar;
    DWORD percent;
    const char* expected; // after 02 18
};

class PageHeader : public testing::TestWithParam<HeaderCase> {};

// Besides writing the command text, WritePageHeader points GrayRow and PackedRow into the halftone
// buffers, so it has to run before code that uses those rows.
TEST_P(PageHeader, WritesOffsetsDollarAndPercentCommands) {
    const HeaderCase& c = GetParam();
    DRVDEVMODE s = default_settings();
    s.Private.OffsetFirst = c.offset_first;
    s.Private.OffsetSecond = c.offset_second;
    s.Private.DollarParameter = c.dollar;
    s.Private.PercentLevel = c.percent;
    enabled_device device(s);
    ASSERT_NE(device.enable_surface(), nullptr);
    WritePageHeader(device.pdev());
    FlushOutputBuffer(device.pdev());
    EXPECT_EQ(printed_text(device), std::string("\x02\x18") + c.expected);
    EXPECT_EQ(device.pdev()->GrayRow, reinterpret_cast<LONG*>(device.pdev()->HalftoneBuffers[1]));
    EXPECT_EQ(device.pdev()->PackedRow, device.pdev()->HalftoneBuffers[4]);
}

// Offsets become value * 12 / 10, cut toward zero: 7 gives 8.4 and prints +0008, -7 prints -0008.
// They carry a sign and at least four digits, the dollar value at least two. Levels 1, 2 and 3
// print 060, 080 and 100; 0 and 4 fall back to 080.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageHeader,
    testing::Values(HeaderCase{0, 0, 10, 2, "\x1B!+0000,+0000\x1B$10\x1B%080"},
                    HeaderCase{-5, 7, 5, 1, "\x1B!-0006,+0008\x1B$05\x1B%060"},
                    HeaderCase{-7, 0, 123, 3, "\x1B!-0008,+0000\x1B$123\x1B%100"},
                    HeaderCase{10000, -10000, 0, 0, "\x1B!+12000,-12000\x1B$00\x1B%080"},
                    HeaderCase{0, 0, 10, 4, "\x1B!+0000,+0000\x1B$10\x1B%080"},
                    // 12 times these overflows 32 bits: the dots are computed in 64 bits.
                    HeaderCase{2000000000, -2147483647 - 1, 10, 2,
                               "\x1B!+2400000000,-2576980377\x1B$10\x1B%080"}));

TEST(PageTrailer, CarriesTheCopyCount) {
    // Four digits is a minimum, not a limit: 12345 is printed in full.
    for (auto [copies, text] : {std::pair{1, "\x1BN0001\x03"}, std::pair{9999, "\x1BN9999\x03"},
                                std::pair{12345, "\x1BN12345\x03"}}) {
        // A new device per case keeps the bytes apart. It has no surface, so the trailer reaches
        // the sink without a flush.
        enabled_device device(default_settings());
        device.pdev()->CopyCount = copies;
        EXPECT_TRUE(WritePageTrailer(device.pdev()));
        EXPECT_EQ(printed_text(device), text);
    }
}

TEST(ProcessorMismatch, SuppressesTheJobAndPageHeadersButNotTheTrailer) {
    enabled_device device(default_settings());
    ASSERT_NE(device.enable_surface(), nullptr);
    PDEV* pdev = device.pdev();
    pdev->ProcessorMismatch = 1;
    // A suppressed header still counts as success, so a caller sees no error.
    EXPECT_TRUE(WriteJobHeader(pdev));
    WritePageHeader(pdev);
    EXPECT_NE(pdev->GrayRow, nullptr); // the row buffers are bound all the same
    WritePageTrailer(pdev);
    FlushOutputBuffer(pdev);
    EXPECT_EQ(printed_text(device), "\x1BN0001\x03");
}

TEST(FormatCommand, CountsTheTextWithoutItsTerminator) {
    char text[COMMAND_TEXT_BYTES];
    // ESC and @ make 2, two numbers of four digits 8 and the comma 1, which gives 11.
    EXPECT_EQ(FormatCommand(text, "\x1B@%04d,%04d", 827, 100), 11);
    EXPECT_EQ(std::string(text), "\x1B@0827,0100");
    // The literal is split because f is a hex digit and would otherwise be read as part of the
    // \x1B escape.
    EXPECT_EQ(FormatCommand(text,
                            "\x1B"
                            "f%03d,%03d",
                            2, 1),
              9);
    EXPECT_EQ(std::string(text), "\x1B"
                                 "f002,001");
}

} // namespace
