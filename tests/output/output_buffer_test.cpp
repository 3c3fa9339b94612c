// The output buffer's batching, the spooler write loop and its failure latch.
#include <gtest/gtest.h>

#include <vector>

#include "output/job_fixture.h"
#include "output/output_buffer.h"

namespace {

using kt739::test::default_settings;
using kt739::test::enabled_device;
using kt739::test::printed_bytes;
namespace spooler = kt739::spooler;

// Drives WriteOutput and FlushOutputBuffer directly and checks the calls the spooler gets, the
// bytes it keeps and the count still pending in the PDEV. The fixture enables the surface first
// because that sets up the work area holding the 63488-byte buffer; one test leaves this out to
// see writes pass straight through. Small writes collect until a flush or a lack of room sends
// them on, and a script on the spooler sets how much it takes or when it fails. Once a write has
// failed, the status bit in the PDEV stops further calls.
class OutputBufferTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(device.enable_surface(), nullptr);
        pdev = device.pdev();
    }
    std::uint64_t calls() const { return spooler::write_calls(device.printer().handle()); }
    std::vector<BYTE> data(std::size_t n, BYTE seed = 1) {
        std::vector<BYTE> bytes(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Steps of 7 run through all 256 byte values before repeating (1, 8, 15 and so on), so
            // a lost or doubled piece of 1000 bytes shows up in the comparison.
            bytes[i] = BYTE(seed + i * 7);
        }
        return bytes;
    }

    enabled_device device{default_settings()};
    PDEV* pdev = nullptr;
};

// A null pointer is accepted with a length of zero, and flushing an empty buffer succeeds without
// a call.
TEST_F(OutputBufferTest, ZeroLengthWriteMakesNoSpoolerCall) {
    EXPECT_TRUE(WriteOutput(pdev, nullptr, 0));
    EXPECT_TRUE(FlushOutputBuffer(pdev));
    EXPECT_EQ(calls(), 0u);
}

TEST_F(OutputBufferTest, AWholeBufferIsBufferedAndOneMoreByteGoesStraightThrough) {
    auto full = data(63488);
    EXPECT_TRUE(WriteOutput(pdev, full.data(), DWORD(full.size())));
    EXPECT_EQ(calls(), 0u);
    EXPECT_EQ(pdev->OutputPending, 63488u);
    // 63488 is a multiple of 256, so with the same seed the two blocks would look alike in either
    // order; seed 5 makes their order visible.
    auto large = data(63489, 5);
    EXPECT_TRUE(WriteOutput(pdev, large.data(), DWORD(large.size())));
    EXPECT_EQ(calls(), 2u); // the pending bytes, then the large write itself
    EXPECT_EQ(pdev->OutputPending, 0u);
    std::vector<BYTE> expected = full;
    expected.insert(expected.end(), large.begin(), large.end());
    EXPECT_EQ(printed_bytes(device), expected);
}

// 63000 + 488 is exactly 63488, and that already forces a flush. A block as large as the buffer is
// held only when nothing is pending, as the test before this one shows.
TEST_F(OutputBufferTest, AWriteThatWouldFillTheBufferFlushesFirst) {
    auto first = data(63000);
    auto second = data(488, 9);
    WriteOutput(pdev, first.data(), DWORD(first.size()));
    EXPECT_TRUE(WriteOutput(pdev, second.data(), DWORD(second.size())));
    EXPECT_EQ(calls(), 1u);
    EXPECT_EQ(pdev->OutputPending, 488u);
    EXPECT_EQ(printed_bytes(device), first);
}

TEST_F(OutputBufferTest, PartialWritesAreOfferedTheRestAgain) {
    spooler::set_write_script(device.printer().handle(), {1000});
    auto bytes = data(5000);
    WriteOutput(pdev, bytes.data(), DWORD(bytes.size()));
    EXPECT_TRUE(FlushOutputBuffer(pdev));
    // 5000 bytes at no more than 1000 a call take five calls.
    EXPECT_EQ(calls(), 5u);
    EXPECT_EQ(printed_bytes(device), bytes);
    EXPECT_TRUE(pdev->JobStatus & JOB_DATA_ACCEPTED);
}

TEST_F(OutputBufferTest, AFailedWriteSilencesTheRestOfTheJob) {
    spooler::set_write_script(device.printer().handle(), {SIZE_MAX, 1});
    auto bytes = data(100);
    WriteOutput(pdev, bytes.data(), DWORD(bytes.size()));
    EXPECT_FALSE(FlushOutputBuffer(pdev));
    EXPECT_TRUE(pdev->JobStatus & JOB_WRITE_FAILED);
    EXPECT_EQ(calls(), 1u);
    // Success here means only that the bytes were buffered; the remembered failure comes back from
    // the next flush, which also drops them.
    EXPECT_TRUE(WriteOutput(pdev, bytes.data(), DWORD(bytes.size()))); // fits: accepted
    EXPECT_FALSE(FlushOutputBuffer(pdev));
    EXPECT_EQ(pdev->OutputPending, 0u);
    auto large = data(70000);
    // 70000 bytes exceed the buffer, so this write heads for the spooler at once and reports the
    // failure itself.
    EXPECT_FALSE(WriteOutput(pdev, large.data(), DWORD(large.size())));
    EXPECT_EQ(calls(), 1u);
    EXPECT_TRUE(printed_bytes(device).empty());
}

TEST_F(OutputBufferTest, ASpoolerThatTakesNothingCountsAsFailedAfterBoundedRetries) {
    spooler::set_write_script(device.printer().handle(), {SIZE_MAX, 0, false, true});
    auto bytes = data(10);
    WriteOutput(pdev, bytes.data(), DWORD(bytes.size()));
    EXPECT_FALSE(FlushOutputBuffer(pdev));
    EXPECT_TRUE(pdev->JobStatus & JOB_WRITE_FAILED);
    // The loop gives up after 16 calls that take nothing; the second flush adds none because the
    // failure is remembered.
    EXPECT_EQ(calls(), 16u);
    EXPECT_FALSE(FlushOutputBuffer(pdev));
    EXPECT_EQ(calls(), 16u);
}

// With a capacity of zero even ten bytes are too many to buffer, so they need no flush to arrive.
TEST(OutputBuffer, WithoutAWorkAreaCommandsGoStraightToTheSpooler) {
    enabled_device device(default_settings());
    PDEV* pdev = device.pdev();
    ASSERT_EQ(pdev->OutputCapacity, 0u);
    const char command[] = "0123456789";
    EXPECT_TRUE(WriteOutput(pdev, command, 10));
    EXPECT_EQ(spooler::write_calls(device.printer().handle()), 1u);
    EXPECT_EQ(kt739::test::printed_bytes(device).size(), 10u);
}

TEST(GetWorkBuffer, AnswersRegionsOfALiveInstanceOnly) {
    enabled_device device(default_settings());
    ASSERT_NE(device.enable_surface(), nullptr);
    PDEV* pdev = device.pdev();
    EXPECT_EQ(GetWorkBuffer(pdev, 10), pdev->WorkBuffers[10]);
    // Region 7 starts the work area, so index order is not memory order. The last valid index is
    // 10.
    EXPECT_EQ(GetWorkBuffer(pdev, 7), static_cast<BYTE*>(pdev->WorkArea));
    EXPECT_EQ(GetWorkBuffer(pdev, 11), nullptr);
    EXPECT_EQ(GetWorkBuffer(pdev, -1), nullptr);
    EXPECT_EQ(GetWorkBuffer(nullptr, 10), nullptr);
}

} // namespace
