// The sinks on every platform: a file truncated and written byte for byte, a missing folder, a
// device never created, an existing file written in place, a sink closed early.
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

// What the program's output files rely on: the file made before is written over in place.
TEST_F(SinkTest, DeviceSinkWritesAnExistingFileWithoutTruncatingIt) {
    const fs::path path = dir_ / "made-before";
    std::ofstream(path, std::ios::binary) << "previous";
    {
        device_sink out(path.string());
        const std::uint8_t bytes[] = {'A', 'B'};
        EXPECT_EQ(out.write(bytes, 2), std::optional<std::size_t>(2));
    }
    EXPECT_EQ(Read(path), (std::vector<std::uint8_t>{'A', 'B', 'e', 'v', 'i', 'o', 'u', 's'}));
}

TEST_F(SinkTest, ClosedSinkHasWrittenEverythingAndRefusesMore) {
    const fs::path path = dir_ / "job.prn";
    file_sink out(path.string());
    const std::uint8_t bytes[] = {0x1B, 0x2A};
    ASSERT_EQ(out.write(bytes, 2), std::optional<std::size_t>(2));
    EXPECT_EQ(out.close(), std::error_code());
    EXPECT_EQ(Read(path), (std::vector<std::uint8_t>{0x1B, 0x2A}));
    EXPECT_EQ(out.write(bytes, 2), std::nullopt);
    EXPECT_EQ(out.close(), std::error_code()); // a second close has nothing to do
}

} // namespace
} // namespace kt739::spooler::test
