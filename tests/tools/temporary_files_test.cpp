// Temporary files: made under a short private name, moved into place, removed otherwise, also
// when the program exits or is killed with one still temporary.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "files/file_read.h"
#include "files/temporary_files.h"
#include "tools_test_support.h"

namespace kt739::tools::test {
namespace {

// Counts only the folder's direct children. A dot name counts too, since the iterator skips
// nothing but "." and "..", so a temporary file left behind shows up whatever it is called.
std::size_t entries_in(const scratch_folder& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++count;
    }
    return count;
}

// The framework builds a new fixture object for each test, so every test starts with an empty
// folder and the counts need no baseline.
class TemporaryFile : public testing::Test {
  protected:
    scratch_folder folder_;
};

TEST_F(TemporaryFile, IsPrivateUnderAShortNameAndGoesWithItsObject) {
    std::filesystem::path path;
    {
        const temporary_file file(folder_.path());
        // Copied out, because the check after the block runs when the object is gone.
        path = file.path();
        EXPECT_EQ(path.parent_path(), folder_.path());
        // Seven characters of prefix and six more: 7 + 6 = 13.
        EXPECT_EQ(path.filename().string().size(), 13u);
        // A search that may start no later than position 0 can only match there, so this asks
        // whether the name begins with the prefix.
        EXPECT_EQ(path.filename().string().rfind(".kt739-", 0), 0u);
        struct stat info {};
        ASSERT_EQ(fstat(file.descriptor(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_TRUE(std::filesystem::exists(path));
        close(file.descriptor());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(TemporaryFile, MovedIntoPlaceItReplacesTheTargetAndStays) {
    std::ofstream(folder_ / "target") << "old";
    {
        temporary_file file(folder_.path());
        ASSERT_EQ(write(file.descriptor(), "new", 3), 3);
        close(file.descriptor());
        file.move_to(folder_ / "target");
    }
    EXPECT_EQ(read_file_text(folder_ / "target"), "new");
    // The single entry is the target: neither the move nor the object's end leaves a second name.
    EXPECT_EQ(entries_in(folder_), 1u);
}

TEST_F(TemporaryFile, AFailedMoveLeavesItTemporary) {
    {
        temporary_file file(folder_.path());
        close(file.descriptor());
        // The subfolder "no" was never made, so the move has nowhere to go. The object must then
        // still own its file and remove it at the end of the block.
        EXPECT_THROW(file.move_to(folder_ / "no" / "target"), std::system_error);
        EXPECT_TRUE(std::filesystem::exists(file.path()));
    }
    EXPECT_EQ(entries_in(folder_), 0u);
}

TEST_F(TemporaryFile, AMissingFolderIsTheSystemsError) {
    try {
        const temporary_file file(folder_ / "no");
        ADD_FAILURE() << "made " << file.path();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
}

// The exit and the signal come while the object still holds the file: neither unwinds to it.
TEST_F(TemporaryFile, IsRemovedAtExit) {
    // The statement runs in a child process, and the parent then counts what the child left in the
    // folder. The child's exit destroys no automatic objects, so the fixture there does not clear
    // the folder first and hide a leftover.
    EXPECT_EXIT(
        {
            install_temporary_file_cleanup();
            // Held where the leak checker sees it: only the exit may remove it.
            static const temporary_file* held = new temporary_file(folder_.path());
            std::exit(held != nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(entries_in(folder_), 0u);
}

TEST_F(TemporaryFile, IsRemovedByATerminatingSignal) {
    // The child has to die of SIGTERM itself: a handler that removed the file and then exited
    // normally would fail this check.
    EXPECT_EXIT(
        {
            install_temporary_file_cleanup();
            static const temporary_file* held = new temporary_file(folder_.path());
            raise(held != nullptr ? SIGTERM : SIGABRT);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(entries_in(folder_), 0u);
}

} // namespace
} // namespace kt739::tools::test
