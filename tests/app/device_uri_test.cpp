// The device URI a printer is added with: a file: path the file device cannot take is refused
// with why, and the ones it takes (a folder, a file, a character device) are taken.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app_server.h"
#include "devices/device_schemes.h"

namespace kt739::app::test {
namespace {

// Checks both sides of the rule on file: URIs: the text file_uri_problem returns for a path, or
// nullopt when it has no objection, and what the application's add command does with the same URI.
// The fixture starts a server and lays out a folder, a one-byte file and a fifo in its folder.
// Case paths are short and relative; uri() turns them into what the application is given and at()
// into what its message should name, so the two must resolve a path alike.
class device_uri_test : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(server.folder() / "folder");
        std::ofstream(server.folder() / "file").put('x');
        ASSERT_EQ(mkfifo((server.folder() / "fifo").c_str(), 0600), 0);
    }

    // The file: URI of the path, written relative to the test's folder.
    std::string uri(const std::string& path) const {
        return path.starts_with('/') ? "file://" + path
                                     : "file://" + (server.folder() / path).string();
    }

    std::string at(const std::string& path) const {
        return path.starts_with('/') ? path : (server.folder() / path).string();
    }

    app_server server;
};

struct refused_case {
    const char* name;
    const char* path;
    // What the answer says, with {} for the path and {parent} for its folder.
    const char* answer;
};

// Builds the expected message from its pattern. For "/no/such/folder" the parent is everything
// before the last slash, "/no/such", giving "neither /no/such/folder nor its folder /no/such
// exists".
std::string filled(std::string text, const std::string& path) {
    const std::string parent = path.substr(0, path.rfind('/'));
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{parent}", parent},
                                      std::pair<std::string, std::string>{"{}", path}}) {
        // Each search starts again at the beginning of the text, so a value must not contain its
        // own mark, or the loop would never end.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

// GoogleTest finds this overload by argument lookup and shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const refused_case& c, std::ostream* out) {
    *out << c.name;
}

const refused_case refused_cases[] = {
    {"no_such_folder", "/no/such/folder", "neither {} nor its folder {parent} exists"},
    {"missing_in_a_folder", "folder/missing",
     "{} does not exist: make the folder (or the file) first"},
    {"under_a_file", "file/inside", "{parent} is not a folder, so there is no {}"},
    {"a_fifo", "fifo", "{} is not a folder, file or device"},
};

class refused_uri_test : public device_uri_test,
                         public testing::WithParamInterface<refused_case> {};

TEST_P(refused_uri_test, is_refused_saying_why) {
    const std::string answer = filled(GetParam().answer, at(GetParam().path));
    // The function's answer must match whole; the command's error output below need only contain
    // it after its own prefix.
    EXPECT_EQ(file_uri_problem(uri(GetParam().path).c_str()), answer);
    const command_result added = server.run({"add", "-u", server.system_uri(), "-d", "card", "-m",
                                             "kt739", "-v", uri(GetParam().path)});
    EXPECT_EQ(added.status, 1);
    EXPECT_NE(added.err.find("Unable to add printer: " + answer), std::string::npos) << added.err;
    // A refused add must also leave no printer behind, so the name given above may not appear in
    // the list.
    const command_result printers = server.run({"printers", "-u", server.system_uri()});
    EXPECT_EQ(printers.out.find("card"), std::string::npos) << printers.out;
}

INSTANTIATE_TEST_SUITE_P(app, refused_uri_test, testing::ValuesIn(refused_cases),
                         [](const testing::TestParamInfo<refused_case>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique.
                             return std::string(info.param.name);
                         });

// A file that cannot be written; the superuser writes any, so the case is the others'.
TEST_F(device_uri_test, a_file_that_cannot_be_written_is_refused_saying_why) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser may write any file";
    }
    // Replaces the whole mode, leaving 0400, so opening the file for writing fails even for its
    // owner.
    std::filesystem::permissions(server.folder() / "file", std::filesystem::perms::owner_read);
    EXPECT_EQ(file_uri_problem(uri("file").c_str()),
              "the file " + at("file") + " cannot be written: Permission denied");
}

TEST_F(device_uri_test, a_scheme_without_a_device_is_named) {
    const command_result added = server.run(
        {"add", "-u", server.system_uri(), "-d", "card", "-m", "kt739", "-v", "nosuch://x"});
    EXPECT_EQ(added.status, 1);
    EXPECT_NE(added.err.find("there is no device for nosuch: URIs"), std::string::npos)
        << added.err;
}

TEST_F(device_uri_test, a_folder_a_file_and_a_character_device_are_taken) {
    for (const std::string& path :
         {std::string("folder"), std::string("file"), std::string("/dev/null")}) {
        EXPECT_EQ(file_uri_problem(uri(path).c_str()), std::nullopt) << path;
    }
    // The query is added only here; the check above sees the plain folder URI.
    server.add_printer("folder", uri("folder") + "?ext=bin");
    server.add_printer("file", uri("file"));
    server.add_printer("null", uri("/dev/null"));
    const command_result printers = server.run({"printers", "-u", server.system_uri()});
    for (const char* name : {"folder", "file", "null"}) {
        EXPECT_NE(printers.out.find(name), std::string::npos) << printers.out;
    }
}

} // namespace
} // namespace kt739::app::test
