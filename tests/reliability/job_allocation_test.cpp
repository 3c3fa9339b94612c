// Every allocation of a whole two-page job made to fail, alone and together with every one
// after it: the job never crashes or leaks, the job hooks never fail, a refused drawing call
// says it ran out of memory, and the printer receives a prefix of the job's stream or a
// complete valid stream.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kernel/kernel_control.h"
#include "reliability/reliability_job.h"

namespace kt739::reliability {
namespace {

enum class fault_kind { only_nth, nth_and_after };

struct sweep_case {
    job_mode mode;
    fault_kind kind;
};

struct run_result {
    std::optional<std::string> enable_error;
    document_result document;
    std::vector<std::uint8_t> bytes;
    std::uint64_t attempts = 0;
};

// One job on a new device, with the fault armed just before the device is enabled.
run_result run_job(const gdi::driver_library& driver, job_printer& printer, const job_mode& mode,
                   const job_sources& sources, fault_kind kind, std::uint64_t n) {
    run_result result;
    printer.clear();
    kernel::fail_allocations_larger_than(mode.largest_allocation);
    if (n != 0) {
        kind == fault_kind::only_nth ? kernel::fail_nth_allocation(n)
                                     : kernel::fail_allocations_from(n);
    }
    const std::uint64_t before = kernel::allocation_attempts();
    try {
        gdi::device_context dc(driver, printer.handle());
        result.document = play_document(dc, sources);
    } catch (const gdi::gdi_error& e) {
        result.enable_error = e.what();
    }
    result.attempts = kernel::allocation_attempts() - before;
    kernel::clear_allocation_faults();
    result.bytes = printer.bytes();
    return result;
}

bool says_out_of_memory(const std::string& message) {
    return message.find("out of memory") != std::string::npos ||
           message.find("(last error 8)") != std::string::npos;
}

// The drawing call a message names, when a hook (not the front's own building) refused it.
std::optional<std::string> refusing_hook_call(const std::string& message) {
    if (message.find("failed (last error 8)") == std::string::npos) {
        return std::nullopt;
    }
    // A banded page's calls are played, and refused, when the page ends.
    const std::string played = "end_page: ";
    const std::size_t start = message.starts_with(played) ? played.size() : 0;
    return message.substr(start, message.find(':', start) - start);
}

class JobAllocationSweep : public testing::TestWithParam<sweep_case> {};

TEST_P(JobAllocationSweep, NeverCrashesLeaksOrSendsABrokenStream) {
    const sweep_case& c = GetParam();
    gdi::driver_library driver(KT739_DRIVER_PATH);
    const job_sources sources;
    job_printer printer(c.mode);

    const std::size_t live = kernel::live_allocations();
    const run_result good = run_job(driver, printer, c.mode, sources, c.kind, 0);
    ASSERT_FALSE(good.enable_error) << *good.enable_error;
    ASSERT_TRUE(good.document.completed);
    ASSERT_EQ(complete_pages(good.bytes), 2u);
    ASSERT_EQ(kernel::live_allocations(), live);
    ASSERT_GT(good.attempts, 100u) << "the front, the engine and the driver all allocate";

    std::set<std::string> refused_by_hooks;
    std::uint64_t enable_failures = 0;
    std::uint64_t completed = 0;
    for (std::uint64_t n = 1; n <= good.attempts; ++n) {
        SCOPED_TRACE(testing::Message() << c.mode.name << ", allocation " << n << " fails"
                                        << (c.kind == fault_kind::nth_and_after ? " on" : ""));
        const run_result run = run_job(driver, printer, c.mode, sources, c.kind, n);
        ASSERT_EQ(kernel::live_allocations(), live);
        if (run.enable_error) {
            ++enable_failures;
            EXPECT_TRUE(says_out_of_memory(*run.enable_error)) << *run.enable_error;
            EXPECT_TRUE(run.bytes.empty());
            continue;
        }
        EXPECT_TRUE(run.document.job_call_errors.empty()) << run.document.job_call_errors[0];
        EXPECT_TRUE(run.document.wrong_answers.empty()) << run.document.wrong_answers[0];
        for (const std::string& error : run.document.drawing_call_errors) {
            EXPECT_TRUE(says_out_of_memory(error)) << error;
            if (auto call = refusing_hook_call(error)) {
                refused_by_hooks.insert(*call);
            }
        }
        if (run.document.completed) {
            // A job can finish without an allocation the driver does without (a brush
            // realization, a stored record it replaces by defaults), but never with a broken
            // stream.
            ++completed;
            EXPECT_EQ(complete_pages(run.bytes), 2u);
            // With nothing allocated from n on, only the end of the job can have gone without:
            // its last call fills with black, which the engine draws as the driver would.
            EXPECT_TRUE(c.kind == fault_kind::only_nth || run.bytes == good.bytes);
        } else if (!is_prefix(run.bytes, good.bytes)) {
            EXPECT_TRUE(complete_pages(run.bytes)) << run.bytes.size() << " bytes";
        }
    }
    EXPECT_GT(enable_failures, 0u);
    EXPECT_LT(completed, good.attempts / 4) << "most allocations cannot be done without";
    // Engine allocations count: the engine refuses drawing calls when they fail.
    EXPECT_TRUE(refused_by_hooks.count("stretch_blt"));
    EXPECT_TRUE(refused_by_hooks.count("text_out"));
    std::string refused;
    for (const std::string& call : refused_by_hooks) {
        refused += call + "; ";
    }
    RecordProperty("allocations_swept", std::to_string(good.attempts));
    RecordProperty("enable_failures", std::to_string(enable_failures));
    RecordProperty("completed_jobs", std::to_string(completed));
    RecordProperty("refused_by_hooks", refused);
}

std::vector<sweep_case> all_cases() {
    std::vector<sweep_case> cases;
    for (const job_mode& mode : kJobModes) {
        cases.push_back({mode, fault_kind::only_nth});
        cases.push_back({mode, fault_kind::nth_and_after});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Modes, JobAllocationSweep, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<sweep_case>& info) {
                             return std::string(info.param.mode.name) +
                                    (info.param.kind == fault_kind::only_nth ? "OnlyNth"
                                                                             : "NthAndAfter");
                         });

} // namespace
} // namespace kt739::reliability
