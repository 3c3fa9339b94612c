// A whole two-page job on a spooler that fails at each WritePrinter call in turn, takes a byte
// a call or takes nothing: every call of the job still succeeds, nothing reaches the printer
// after the failure, what came before is the start of the job's stream, and the next document
// on the same device prints as it should.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kernel/kernel_control.h"
#include "reliability/reliability_job.h"

namespace kt739::reliability {
namespace {

using spooler::write_script;

// What the two documents of a device sent, each with the WritePrinter calls it made.
struct two_documents {
    std::vector<std::uint8_t> first, second;
    std::uint64_t first_calls = 0;
};

void expect_clean(const document_result& document, const char* which) {
    EXPECT_TRUE(document.completed) << which;
    EXPECT_TRUE(document.job_call_errors.empty()) << which << ": " << document.job_call_errors[0];
    EXPECT_TRUE(document.drawing_call_errors.empty())
        << which << ": " << document.drawing_call_errors[0];
    EXPECT_TRUE(document.wrong_answers.empty()) << which << ": " << document.wrong_answers[0];
}

// Two documents on one device, the first on a spooler that behaves as scripted and the
// second on a sound one.
two_documents print_twice(const gdi::driver_library& driver, job_printer& printer,
                          const job_mode& mode, const job_sources& sources,
                          const write_script& script) {
    two_documents out;
    const std::size_t live = kernel::live_allocations();
    kernel::fail_allocations_larger_than(mode.largest_allocation);
    {
        gdi::device_context dc(driver, printer.handle());
        EXPECT_EQ(dc.banding(), mode.largest_allocation != 0);
        printer.clear();
        spooler::set_write_script(printer.handle(), script);
        const std::uint64_t calls = spooler::write_calls(printer.handle());
        expect_clean(play_document(dc, sources), "first document");
        out.first_calls = spooler::write_calls(printer.handle()) - calls;
        out.first = printer.bytes();

        printer.clear();
        spooler::set_write_script(printer.handle(), {});
        expect_clean(play_document(dc, sources), "second document");
        out.second = printer.bytes();
    }
    kernel::clear_allocation_faults();
    EXPECT_EQ(kernel::live_allocations(), live);
    return out;
}

class JobSpoolerFaults : public testing::TestWithParam<job_mode> {
  protected:
    gdi::driver_library driver{KT739_DRIVER_PATH};
    job_sources sources;
    job_printer printer{GetParam()};
};

// Spooler calls small enough that a page takes many of them, so that a failure can fall at
// the start, in the middle or at the end of a page.
constexpr std::size_t kChunk = 256;

TEST_P(JobSpoolerFaults, AFailedWriteSilencesTheRestOfTheDocumentOnly) {
    const job_mode& mode = GetParam();
    std::uint64_t swept = 0;
    for (std::size_t chunk : {kChunk, std::size_t(SIZE_MAX)}) {
        const two_documents good = print_twice(driver, printer, mode, sources, {chunk});
        ASSERT_EQ(complete_pages(good.first), 2u);
        ASSERT_EQ(good.first, good.second);
        ASSERT_GE(good.first_calls, chunk == kChunk ? 8u : 2u); // a flush at least per page
        for (bool after : {false, true}) {
            for (std::uint64_t k = 1; k <= good.first_calls + 1; ++k) {
                SCOPED_TRACE(testing::Message()
                             << mode.name << ", " << chunk << " bytes a call, WritePrinter call "
                             << k << (after ? " and after" : "") << " fails");
                const two_documents run =
                    print_twice(driver, printer, mode, sources, {chunk, k, after});
                ++swept;
                if (k > good.first_calls) {
                    EXPECT_EQ(run.first, good.first);
                } else {
                    // The failed call is the document's last: nothing is offered after it.
                    EXPECT_EQ(run.first_calls, k);
                    EXPECT_TRUE(is_prefix(run.first, good.first));
                    EXPECT_LE(run.first.size(), std::min<std::uint64_t>(good.first.size(), (k - 1) * chunk));
                }
                EXPECT_EQ(run.second, good.second);
            }
        }
    }
    RecordProperty("spooler_faults_swept", std::to_string(swept));
}

TEST_P(JobSpoolerFaults, WholeCallsAndSingleByteCallsGiveTheSameStream) {
    const job_mode& mode = GetParam();
    const two_documents whole = print_twice(driver, printer, mode, sources, {});
    const two_documents bytewise = print_twice(driver, printer, mode, sources, {1});
    ASSERT_EQ(complete_pages(whole.first), 2u);
    EXPECT_EQ(bytewise.first, whole.first);
    EXPECT_EQ(bytewise.first_calls, whole.first.size());
    EXPECT_EQ(bytewise.second, whole.second);
}

TEST_P(JobSpoolerFaults, ASpoolerThatTakesNothingEndsTheDocumentQuietly) {
    const job_mode& mode = GetParam();
    const two_documents good = print_twice(driver, printer, mode, sources, {});
    const two_documents run =
        print_twice(driver, printer, mode, sources, {SIZE_MAX, 0, false, true});
    EXPECT_TRUE(run.first.empty());
    EXPECT_GT(run.first_calls, 0u);
    EXPECT_LT(run.first_calls, 100u) << "the driver gives up on a spooler that takes nothing";
    EXPECT_EQ(run.second, good.second);
}

INSTANTIATE_TEST_SUITE_P(Modes, JobSpoolerFaults, testing::ValuesIn(kJobModes),
                         [](const testing::TestParamInfo<job_mode>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kt739::reliability
