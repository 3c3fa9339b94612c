// The sinks on every platform: a file truncated and written byte for byte, a missing folder, a
// device never created.
#include <cerrno>
#include <system_error>

#include "spooler/sink_fixture.h"

namespace kt739::spooler::test {
namespace {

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

// No line end is rewritten, as a file opened in text mode would on Windows.
TEST_F(SinkTest, FileSinkWritesLineEndsAsGiven) {
    const fs::path path = dir_ / "job.prn";
    const std::vector<std::uint8_t> bytes = {'a', '\n', 'b', '\r', '\n', 0x1A, '\n'};
    {
        file_sink out(path.string());
        EXPECT_EQ(out.write(bytes.data(), bytes.size()), std::optional<std::size_t>(bytes.size()));
    }
    EXPECT_EQ(Read(path), bytes);
}

TEST_F(SinkTest, FileSinkInAMissingDirectoryThrows) {
    EXPECT_THROW(file_sink((dir_ / "missing" / "job.prn").string()), std::system_error);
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

} // namespace
} // namespace kt739::spooler::test
