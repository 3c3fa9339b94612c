// WritePrinter: bytes reach the sink, write scripts, call counting and refusals.
#include <numeric>

#include "spooler_fixture.h"

namespace {

using namespace kt739::spooler;

// Sends known bytes through WritePrinter and compares four things: the return value, the reported
// count, the last error and what the sink holds. Scripted cases run through one parameterised
// test, which offers the next unsent bytes on each call. The remaining tests replace the sink,
// pass bad arguments or use the sink a printer gets by default. Sequence supplies the data as 1,
// 2, 3 and so on, wrapping from 255 to 0, so lost or repeated bytes show up in the comparison.
std::vector<std::uint8_t> Sequence(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t(1));
    return bytes;
}

class WritePrinterTest : public spooler_test::SpoolerTest {};

struct CallResult {
    BOOL ok;
    DWORD written;
};

// calls and expected run in parallel and must have the same length, because the test indexes both
// with one counter.
struct ScriptCase {
    // Becomes the last part of the test's name, so it must be unique and use only letters and
    // digits.
    const char* name;
    write_script script;
    std::vector<DWORD> calls;         // bytes offered by each call, from the sequence
    std::vector<CallResult> expected; // per call
    std::size_t sink_bytes;           // the sequence's first bytes the sink holds at the end
};

class WriteScriptTest : public spooler_test::SpoolerTest,
                        public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(WriteScriptTest, CallsBehaveAsScripted) {
    const ScriptCase& c = GetParam();
    auto out = std::make_shared<memory_sink>();
    HANDLE printer = Add({}, out);
    set_write_script(printer, c.script);
    // Must be longer than all the bytes a case offers; the largest case here uses 210.
    const std::vector<std::uint8_t> data = Sequence(1000);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
        // A value no case expects, so the check fails unless WritePrinter stores a count, which
        // must be 0 when the call fails.
        DWORD written = 0xDEAD;
        SetLastError(ERROR_SUCCESS);
        const BOOL ok = WritePrinter(printer, const_cast<std::uint8_t*>(data.data() + offset),
                                     c.calls[i], &written);
        EXPECT_EQ(ok, c.expected[i].ok) << "call " << i + 1;
        EXPECT_EQ(written, c.expected[i].written) << "call " << i + 1;
        if (!ok) {
            EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT) << "call " << i + 1;
        }
        // Moves on only by what was accepted, so a failed call's bytes are offered again. In
        // FailOneCall the second and third calls both offer bytes 6 to 10, and the sink ends with
        // the first ten.
        offset += written;
    }
    EXPECT_EQ(write_calls(printer), c.calls.size());
    EXPECT_EQ(out->bytes(), std::vector<std::uint8_t>(data.begin(), data.begin() + c.sink_bytes));
}

// A script gives, in order, the most bytes a call accepts, the number of the call that fails (from
// 1, with 0 for none), whether later calls fail too, and whether calls succeed with zero bytes.
// SIZE_MAX sets no limit. LimitAndFailure accepts 4, 4, 0 and 4 bytes, which makes the 12 in the
// sink.
INSTANTIATE_TEST_SUITE_P(
    Scripts, WriteScriptTest,
    ::testing::Values(
        ScriptCase{"AllAccepted", {}, {10, 0, 200}, {{TRUE, 10}, {TRUE, 0}, {TRUE, 200}}, 210},
        ScriptCase{"AtMostNBytes", {7}, {10, 3, 7}, {{TRUE, 7}, {TRUE, 3}, {TRUE, 7}}, 17},
        ScriptCase{"FailOneCall", {SIZE_MAX, 2}, {5, 5, 5}, {{TRUE, 5}, {FALSE, 0}, {TRUE, 5}}, 10},
        ScriptCase{"FailFromCall",
                   {SIZE_MAX, 2, true},
                   {5, 5, 5, 5},
                   {{TRUE, 5}, {FALSE, 0}, {FALSE, 0}, {FALSE, 0}},
                   5},
        ScriptCase{"FailFirstCall", {SIZE_MAX, 1}, {5, 5}, {{FALSE, 0}, {TRUE, 5}}, 5},
        ScriptCase{"ZeroBytes", {SIZE_MAX, 0, false, true}, {5, 5}, {{TRUE, 0}, {TRUE, 0}}, 0},
        ScriptCase{"LimitAndFailure",
                   {4, 3},
                   {10, 10, 10, 10},
                   {{TRUE, 4}, {TRUE, 4}, {FALSE, 0}, {TRUE, 4}},
                   12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WritePrinterTest, ScriptCountsFromTheCallAfterItIsSet) {
    HANDLE printer = Add({});
    BYTE byte = 1;
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, &byte, 1, &written));
    ASSERT_TRUE(WritePrinter(printer, &byte, 1, &written));
    // The 1 means the next call, although two calls have already been made. The printer's own
    // count is not restarted and includes the failed call, hence 4 at the end.
    set_write_script(printer, {SIZE_MAX, 1});
    EXPECT_FALSE(WritePrinter(printer, &byte, 1, &written));
    EXPECT_TRUE(WritePrinter(printer, &byte, 1, &written));
    EXPECT_EQ(write_calls(printer), 4u);
}

class failing_sink final : public sink {
  public:
    // An empty optional reports a failed write, as distinct from a successful write of zero bytes.
    std::optional<std::size_t> write(const std::uint8_t*, std::size_t) override {
        return std::nullopt;
    }
};

class greedy_sink final : public sink {
  public:
    // Claims more than it was offered; WritePrinter must not pass that on.
    std::optional<std::size_t> write(const std::uint8_t*, std::size_t count) override {
        return count + 5;
    }
};

TEST_F(WritePrinterTest, SinkFailureIsAWriteFault) {
    HANDLE printer = Add({}, std::make_shared<failing_sink>());
    BYTE bytes[4] = {};
    // Starts nonzero so that the check below proves the failed call reset it.
    DWORD written = 9;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(WritePrinter(printer, bytes, 4, &written));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
    EXPECT_EQ(written, 0u);

    // Setting a null sink leaves the printer with none, unlike adding a printer with a null sink,
    // which gives it a memory sink.
    set_sink(printer, nullptr);
    EXPECT_EQ(get_sink(printer), nullptr);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(WritePrinter(printer, bytes, 4, &written));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);

    set_sink(printer, std::make_shared<greedy_sink>());
    EXPECT_TRUE(WritePrinter(printer, bytes, 4, &written));
    // The sink claimed 4 + 5 = 9 bytes; the caller sees no more than the 4 it offered.
    EXPECT_EQ(written, 4u);
}

TEST_F(WritePrinterTest, BadArgumentsAreRefused) {
    HANDLE printer = Add({});
    BYTE bytes[4] = {};
    DWORD written = 0;
    SetLastError(ERROR_SUCCESS);
    // Each of the three calls has a single bad argument, so the error code can be tied to it.
    EXPECT_FALSE(WritePrinter(nullptr, bytes, 4, &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(WritePrinter(printer, bytes, 4, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(WritePrinter(printer, nullptr, 4, &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(write_calls(nullptr), 0u);
    EXPECT_EQ(get_sink(nullptr), nullptr);
}

TEST_F(WritePrinterTest, DefaultSinkKeepsTheBytesInMemory) {
    HANDLE printer = Add({});
    // The cast succeeds only if the printer added without a sink was given a memory_sink. The
    // pointer shares that sink, so later writes are visible through it.
    auto out = std::dynamic_pointer_cast<memory_sink>(get_sink(printer));
    ASSERT_NE(out, nullptr);
    BYTE bytes[3] = {7, 8, 9};
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, bytes, 3, &written));
    EXPECT_EQ(out->bytes(), (std::vector<std::uint8_t>{7, 8, 9}));
    out->clear();
    EXPECT_TRUE(out->bytes().empty());
}

} // namespace
