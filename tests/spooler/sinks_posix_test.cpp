// The sinks on POSIX systems: a file's mode, a device node, standard output, a descriptor's short
// and failed writes.
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "spooler/sink_fixture.h"

namespace kt739::spooler::test {
namespace {

// A sink on a descriptor the test made (a pipe), as the platform's sinks are on theirs.
class pipe_sink final : public descriptor_sink {
  public:
    // The flag decides ownership: with true, destroying the sink closes the descriptor; with
    // false, the test must close it.
    pipe_sink(int fd, bool owns) : descriptor_sink(fd, owns) {}
};

TEST_F(SinkTest, FileSinkCreatesTheFileWithMode0644) {
    const fs::path path = dir_ / "job.prn";
    // The mask is process-wide, so it is pinned for a predictable mode (0666 & ~022 = 0644) and
    // put back after the sink is gone.
    const mode_t mask = ::umask(022);
    {
        file_sink out(path.string());
        const std::uint8_t bytes[] = {0x02, 0x1B, 0x03};
        EXPECT_EQ(out.write(bytes, 3), std::optional<std::size_t>(3));
    }
    ::umask(mask);
    EXPECT_EQ(Read(path), (std::vector<std::uint8_t>{0x02, 0x1B, 0x03}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also holds the file type, so a regular file's 0100644 is cut to 0644 here.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(SinkTest, DeviceSinkWritesToAnExistingNode) {
    device_sink out("/dev/null");
    // More than 16 bits can count: a length cut to 16 bits would come back as 4464.
    const std::vector<std::uint8_t> bytes(70000, 0x55);
    EXPECT_EQ(out.write(bytes.data(), bytes.size()), std::optional<std::size_t>(bytes.size()));
}

TEST_F(SinkTest, DescriptorSinkPassesOnShortAndFailedWrites) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Nothing reads the pipe during the writes, so a blocking descriptor would hang the test once
    // it filled.
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    const long capacity = ::fcntl(fds[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    {
        pipe_sink out(fds[1], true);
        // With a capacity of 65536 this offers 131072 bytes, so the first write has to be short.
        const std::vector<std::uint8_t> bytes(std::size_t(capacity) * 2, 0x33);
        const std::optional<std::size_t> first = out.write(bytes.data(), bytes.size());
        ASSERT_TRUE(first.has_value());
        EXPECT_GT(*first, 0u);
        EXPECT_LT(*first, bytes.size()); // the pipe took only what fits
        EXPECT_EQ(out.write(bytes.data(), bytes.size()), std::nullopt); // full: EAGAIN
        EXPECT_EQ(out.write(bytes.data(), 0), std::optional<std::size_t>(0));
    }
    EXPECT_EQ(::fcntl(fds[1], F_GETFD), -1); // the owning sink closed it
    ::close(fds[0]);
}

TEST_F(SinkTest, DescriptorSinkLeavesABorrowedDescriptorOpen) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        pipe_sink out(fds[1], false);
        const std::uint8_t bytes[] = {1, 2, 3, 4};
        EXPECT_EQ(out.write(bytes, 4), std::optional<std::size_t>(4));
    }
    EXPECT_NE(::fcntl(fds[1], F_GETFD), -1);
    std::uint8_t back[4] = {};
    EXPECT_EQ(::read(fds[0], back, 4), 4);
    EXPECT_EQ(back[3], 4);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(SinkTest, StandardOutputSinkWritesToStandardOutputAndLeavesItOpen) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Text still buffered in stdout would otherwise be flushed into the pipe and read back as the
    // sink's bytes.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(::dup2(fds[1], STDOUT_FILENO), STDOUT_FILENO);
    ::close(fds[1]);
    // Results are kept until standard output is restored, since a failed check would print its
    // message into the pipe.
    std::optional<std::size_t> written;
    std::error_code closed;
    {
        standard_output_sink out;
        const std::uint8_t bytes[] = {'a', '\n', 0x1A};
        written = out.write(bytes, 3);
        closed = out.close();
    }
    // Asked before dup2 below, which would reopen the descriptor and hide a close.
    const int still_open = ::fcntl(STDOUT_FILENO, F_GETFD);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_EQ(written, std::optional<std::size_t>(3));
    EXPECT_EQ(closed, std::error_code());
    EXPECT_NE(still_open, -1);
    std::uint8_t back[4] = {};
    // The buffer has room for a fourth byte, so a line feed expanded to two bytes would return 4.
    EXPECT_EQ(::read(fds[0], back, sizeof(back)), 3);
    EXPECT_EQ(back[2], 0x1A);
    ::close(fds[0]);
}

} // namespace
} // namespace kt739::spooler::test
