// Where the kt739 program's output goes: through pipes and symbolic links, under long names,
// to a reader that went away, and what is left when a signal ends the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "files/file_read.h"
#include "program_runner.h"

namespace kt739::tools::test {
namespace {

const std::string rect_card =
    one_card("{\"type\": \"rect\", \"x\": 5, \"y\": 5, \"width\": 10, \"height\": 10}");

class ProgramOutput : public testing::Test {
  protected:
    void SetUp() override {
        write_text(folder_ / "card.json", rect_card);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test compares
        // against an empty reference.
        ASSERT_EQ(run(folder_, {"print", "card.json", "-o", "plain.prn"}).status, 0);
        plain_ = read_file_bytes(folder_ / "plain.prn");
    }

    void make_fifo(const std::string& name) {
        ASSERT_EQ(mkfifo((folder_ / name).c_str(), 0600), 0) << std::strerror(errno);
    }

    // symlink_status does not follow links, so a link that leads to a pipe answers false here.
    bool is_fifo(const std::string& name) const {
        return std::filesystem::symlink_status(folder_ / name).type() ==
               std::filesystem::file_type::fifo;
    }

    scratch_folder folder_;
    std::vector<std::uint8_t> plain_; // the card's stream printed to a plain file
};

TEST_F(ProgramOutput, AFifoIsWrittenThroughNotReplaced) {
    make_fifo("out.prn");
    std::filesystem::create_symlink("out.prn", folder_ / "link.prn");
    for (const std::string output : {"out.prn", "link.prn"}) {
        // Opened without waiting for a writer; the program's short stream fits the buffer.
        const int reader = open((folder_ / "out.prn").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        const run_result result = run(folder_, {"print", "card.json", "-o", output});
        EXPECT_EQ(result.status, 0) << output << ": " << result.err;
        std::vector<std::uint8_t> received;
        std::uint8_t chunk[4096];
        // The program has exited by now, so no writer is left: read hands over the buffered bytes
        // and then returns 0, which ends the loop.
        for (ssize_t got; (got = read(reader, chunk, sizeof(chunk))) > 0;) {
            received.insert(received.end(), chunk, chunk + got);
        }
        close(reader);
        EXPECT_EQ(received, plain_) << output;
        EXPECT_TRUE(is_fifo("out.prn")) << output;
        EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.prn")) << output;
        EXPECT_EQ(temporary_files_in(folder_), std::vector<std::filesystem::path>{});
    }
}

TEST_F(ProgramOutput, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
    std::filesystem::create_directory(folder_ / "sub");
    write_text(folder_ / "sub" / "target.prn", "the old job");
    // A chain of two links, the second relative to its own folder.
    std::filesystem::create_symlink("inner.prn", folder_ / "sub" / "link.prn");
    std::filesystem::create_symlink("target.prn", folder_ / "sub" / "inner.prn");
    // The path runs from out.prn to sub/link.prn, sub/inner.prn and sub/target.prn. Taking
    // "inner.prn" relative to the run's folder instead of sub would miss the target.
    std::filesystem::create_symlink("sub/link.prn", folder_ / "out.prn");
    const run_result result = run(folder_, {"print", "card.json", "-o", "out.prn"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "out.prn"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "sub" / "link.prn"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "sub" / "inner.prn"));
    EXPECT_EQ(read_file_bytes(folder_ / "sub" / "target.prn"), plain_);
    EXPECT_EQ(temporary_files_in(folder_), std::vector<std::filesystem::path>{});
}

TEST_F(ProgramOutput, ADanglingSymbolicLinkGetsItsFile) {
    // The link's target does not exist yet, so the new file has to appear under the target's name
    // while the link stays a link.
    std::filesystem::create_symlink("made.prn", folder_ / "out.prn");
    const run_result result = run(folder_, {"print", "card.json", "-o", "out.prn"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "out.prn"));
    EXPECT_EQ(read_file_bytes(folder_ / "made.prn"), plain_);
}

TEST_F(ProgramOutput, ANameOfTwoHundredAndFiftyCharactersIsWritten) {
    // 246 + 4 gives 250 characters, under the usual limit of 255 bytes. A temporary name formed by
    // adding the 13 characters of ".kt739-" and its suffix to this one would be 263 long and fail.
    const std::string name = std::string(246, 'n') + ".prn";
    const run_result result = run(folder_, {"print", "card.json", "-o", name});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file_bytes(folder_ / name), plain_);
}

TEST_F(ProgramOutput, APipeIsReadAsAStream) {
    make_fifo("pipe.prn");
    const started_program dump = start(folder_, {"dump", "pipe.prn"});
    {
        // Opening a pipe for writing blocks until somebody opens it for reading, so dump has to be
        // started first. The end of this block closes the writer, which is the end of file dump
        // needs before finish can return.
        std::ofstream writer(folder_ / "pipe.prn", std::ios::binary);
        writer.write(reinterpret_cast<const char*>(plain_.data()), std::streamsize(plain_.size()));
    }
    const run_result piped = finish(folder_, dump);
    EXPECT_EQ(piped.status, 0) << piped.err;
    // This run overwrites stdout.txt, which is harmless because finish has already read the first
    // listing into piped.out.
    const run_result listed = run(folder_, {"dump", "plain.prn"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(piped.out, listed.out);
}

struct closed_pipe_case {
    const char* name;
    std::vector<std::string> arguments;
    std::string message; // all of standard error
};

// ProgramOutput already brings testing::Test, so only the parameter interface is added;
// TestWithParam would add a second Test base.
class ClosedPipe : public ProgramOutput, public testing::WithParamInterface<closed_pipe_case> {};

// The reader is gone before the program writes: the program says so instead of dying silently.
TEST_P(ClosedPipe, IsAWriteErrorWithAMessage) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Closed before the program starts, so its first write fails whatever the timing.
    close(ends[0]);
    // start puts SIGPIPE back to its default action, so a program that did not handle it would be
    // ended by the signal and show up in result.signal.
    const started_program program = start(folder_, GetParam().arguments, ends[1]);
    close(ends[1]);
    const run_result result = finish(folder_, program);
    EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(result.err, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedPipe,
    testing::Values(
        closed_pipe_case{"Print",
                         {"print", "card.json", "-o", "-"},
                         "kt739: standard output: writing the job failed: Broken pipe\n"},
        closed_pipe_case{"DumpRows",
                         {"dump", "--rows", "plain.prn"},
                         "kt739: cannot write to standard output\n"}),
    [](const testing::TestParamInfo<closed_pipe_case>& info) { return info.param.name; });

// The parameter is the number of the signal to send.
class KilledBy : public ProgramOutput, public testing::WithParamInterface<int> {};

// The printer file is a pipe nobody writes yet: the program has made its temporary output and
// waits for its settings when the signal comes.
TEST_P(KilledBy, LeavesNoTemporaryFileAndDiesByTheSignal) {
    make_fifo("printer.json");
    const started_program program =
        start(folder_, {"print", "card.json", "--printer-file", "printer.json", "-o", "out.prn"});
    // A failed start leaves pid at -1, and kill with -1 signals every process the user may signal,
    // so the test must stop here.
    ASSERT_GT(program.pid, 0);
    // Only a guard against waiting for ever should the file never come.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (temporary_files_in(folder_).empty() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Not fatal on purpose of order: after a timeout the test still has to kill and wait for the
    // program, which would otherwise stay blocked on the pipe.
    EXPECT_EQ(temporary_files_in(folder_).size(), 1u);
    kill(program.pid, GetParam());
    const run_result result = finish(folder_, program);
    EXPECT_EQ(result.signal, GetParam()) << result.status << ": " << result.err;
    EXPECT_EQ(temporary_files_in(folder_), std::vector<std::filesystem::path>{});
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.prn"));
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledBy, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             // Gives "INT", "TERM" and "HUP", which hold only characters allowed
                             // in a test name.
                             return std::string(sigabbrev_np(info.param));
                         });

} // namespace
} // namespace kt739::tools::test
