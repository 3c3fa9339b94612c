// kt739-host run as a person runs it: the jobs it names, each job's stream written exactly as
// the spooler received it and read back by the printer's decoder, and its errors.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "host_jobs.h"
#include "printer/geometry.h"
#include "printer/raster.h"
#include "printer/stream.h"
#include "tools/program_runner.h"

namespace kt739::host {
namespace {

using tools::read_file_bytes;
using tools::test::run;
using tools::test::scratch_folder;

// The job played in this process, into memory.
std::vector<std::uint8_t> played(const host_job& job) {
    // The driver is loaded for this call only, while the sink is shared with play_job, so the
    // received bytes can still be read once the job has been played.
    const gdi::driver_library driver(KT739_DRIVER_PATH);
    auto sink = std::make_shared<spooler::memory_sink>();
    play_job(job, driver, sink);
    return sink->bytes();
}

// The copy count each page's trailer names: the settings', until SETCOPYCOUNT or a settings
// change gives another.
std::vector<std::int64_t> expected_copies(const host_job& job) {
    std::vector<std::int64_t> copies;
    // The count carries over from page to page. A page's reset is applied before its own copy
    // count, so the copy count wins when a page has both. With settings of 2 copies, a page with
    // copy_count 5, a plain page and a page reset to 1 copy give 5, 5, 1.
    DWORD count = job.settings.copies;
    for (const job_page& page : job.pages) {
        count = page.reset ? page.reset->copies : count;
        count = page.copy_count != 0 ? page.copy_count : count;
        copies.push_back(count);
    }
    return copies;
}

TEST(HostProgram, ListNamesEveryJobInOrder) {
    const scratch_folder folder;
    const auto result = run(folder, {"--list"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        // The name ends at the first space. On a line without one, find gives npos and substr
        // keeps the whole line.
        names.push_back(line.substr(0, line.find(' ')));
    }
    std::vector<std::string> table;
    for (const host_job& job : jobs()) {
        table.emplace_back(job.name);
    }
    EXPECT_EQ(names, table);
    // A lower bound, because an empty listing would otherwise agree with an empty table.
    EXPECT_GE(table.size(), 16u);
}

class HostJob : public testing::TestWithParam<std::string_view> {};

// The program's file is compared with the same job played in this process, so playing a job has to
// give the same bytes each time. The file is then decoded to check what equal bytes alone can't:
// that the stream holds one page per job page, with the copies the settings ask for.
TEST_P(HostJob, WritesWhatTheSpoolerReceived) {
    const host_job* job = find_job(GetParam());
    ASSERT_NE(job, nullptr);
    const scratch_folder folder;
    const auto result = run(folder, {std::string(job->name), "job.prn"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::uint8_t> written = read_file_bytes(folder / "job.prn");
    EXPECT_EQ(written, played(*job));
    const printer::document document = printer::parse_stream(written);
    ASSERT_EQ(document.pages.size(), job->pages.size());
    std::vector<std::int64_t> copies;
    for (const printer::page& page : document.pages) {
        copies.push_back(page.copies);
    }
    EXPECT_EQ(copies, expected_copies(*job));
}

// The names become the test parameters, so a job added to the table gets its own HostJob test
// without an edit here.
std::vector<std::string_view> job_names() {
    std::vector<std::string_view> names;
    for (const host_job& job : jobs()) {
        names.push_back(job.name);
    }
    return names;
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so
// "gray-portrait" becomes "gray_portrait". Two jobs whose names differ only in '-' against '_'
// would collide.
std::string test_name(const testing::TestParamInfo<std::string_view>& info) {
    std::string name(info.param);
    for (char& c : name) {
        c = c == '-' ? '_' : c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Jobs, HostJob, testing::ValuesIn(job_names()), test_name);

// Each job's settings or drawing reach the printer: no two jobs give the same stream.
TEST(HostJobs, EveryJobWritesAStreamOfItsOwn) {
    std::map<std::vector<std::uint8_t>, std::string_view> streams;
    for (const host_job& job : jobs()) {
        // The whole stream is the key. When it is already there, emplace adds nothing and returns
        // the earlier entry, which lets the message name both jobs.
        const auto [other, added] = streams.emplace(played(job), job.name);
        EXPECT_TRUE(added) << job.name << " writes what " << other->second << " writes";
    }
}

// The banded job cuts its blocks at the bands' edges and prints the same card as the unbanded
// eight-bit job.
TEST(HostJobs, BandedJobPrintsTheGrayCardInBands) {
    const std::vector<std::uint8_t> banded = played(*find_job("banded"));
    const std::vector<std::uint8_t> whole = played(*find_job("gray-portrait"));
    const auto geometry = printer::card_geometry(printer::orientation::portrait);
    const printer::dot_image banded_dots =
        printer::render_page(printer::parse_stream(banded).pages.at(0), geometry);
    const printer::dot_image whole_dots =
        printer::render_page(printer::parse_stream(whole).pages.at(0), geometry);
    // More blocks show that the job really was cut into bands. Without this, equal dots could just
    // mean that both jobs ran unbanded.
    EXPECT_GT(printer::parse_stream(banded).pages[0].blocks.size(),
              printer::parse_stream(whole).pages[0].blocks.size());
    EXPECT_EQ(banded_dots.dots, whole_dots.dots);
}

// One refused command line. Status 1 goes with a wrong command line or an unknown job, status 3
// with a driver that can't be loaded or an output that can't be made.
struct refusal_case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* message; // a part of standard error
};

const refusal_case refusal_cases[] = {
    {"NoArguments", {}, 1, "usage: kt739-host"},
    {"JobWithoutOutput", {"text"}, 1, "usage: kt739-host"},
    {"ListWithAJob", {"--list", "text"}, 1, "usage: kt739-host"},
    {"UnknownOption", {"text", "job.prn", "--fast"}, 1, "usage: kt739-host"},
    {"UnknownJob", {"no-such-job", "job.prn"}, 1, "no job named 'no-such-job'"},
    {"DriverThatCannotBeLoaded",
     {"text", "job.prn", "--driver", "missing/libkt739.so"},
     3,
     "missing/libkt739.so"},
    {"OutputThatCannotBeMade", {"text", "missing/job.prn"}, 3, "cannot write missing/job.prn"},
};

class HostRefusal : public testing::TestWithParam<refusal_case> {};

// The message is searched for as a part of standard error, so the text around it may change.
// Several cases name job.prn as a proper output, and a refused run must not leave even an empty
// file there.
TEST_P(HostRefusal, SaysWhyAndExitsWithItsStatus) {
    const refusal_case& c = GetParam();
    const scratch_folder folder;
    const auto result = run(folder, c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "job.prn"));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostRefusal, testing::ValuesIn(refusal_cases),
                         [](const testing::TestParamInfo<refusal_case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kt739::host
