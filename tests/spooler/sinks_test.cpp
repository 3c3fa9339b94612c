// The sinks: a file created or truncated, a device node never created, a descriptor's short
// and failed writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "spooler/spooler_control.h"

namespace {

using namespace kt739::spooler;
namespace fs = std::filesystem;

class SinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kt739-sink-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::vector<std::uint8_t> Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

TEST_F(SinkTest, FileSinkCreatesTheFileWithMode0644) {
    const fs::path path = dir_ / "job.prn";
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
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(SinkTest, FileSinkTruncatesAnExistingFile) {
    const fs::path path = dir_ / "job.prn";
    std::ofstream(path, std::ios::binary) << "previous contents";
    {
        file_sink out(path.string());
        const std::uint8_t byte = 0x41;
        EXPECT_EQ(out.write(&byte, 1), std::optional<std::size_t>(1));
    }
    EXPECT_EQ(Read(path), (std::vector<std::uint8_t>{0x41}));
}

TEST_F(SinkTest, FileSinkInAMissingDirectoryThrows) {
    EXPECT_THROW(file_sink((dir_ / "missing" / "job.prn").string()), std::system_error);
}

TEST_F(SinkTest, DeviceSinkWritesToAnExistingNode) {
    device_sink out("/dev/null");
    const std::vector<std::uint8_t> bytes(70000, 0x55);
    EXPECT_EQ(out.write(bytes.data(), bytes.size()), std::optional<std::size_t>(bytes.size()));
}

TEST_F(SinkTest, DeviceSinkNeverCreatesAFile) {
    const fs::path path = dir_ / "lp0";
    try {
        device_sink out(path.string());
        ADD_FAILURE() << "opened a node that does not exist";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SinkTest, DescriptorSinkPassesOnShortAndFailedWrites) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    const long capacity = ::fcntl(fds[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    {
        descriptor_sink out(fds[1], true);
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
        descriptor_sink out(fds[1], false);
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

} // namespace
