// CUPS' conformance test files run with ipptool against the printer, each on a server of its own,
// with the sample documents they name made in the server's folder. The failures left are those
// neither the card printer nor PAPPL 1.3 can answer, each named with its cause; any other fails
// the test, which then shows the server's errors and the end of its log.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <thread>

#include "app_server.h"

namespace kt739::app::test {
namespace {

// PWG 5100.14 asks of every printer identify-actions other than none, overrides-supported with
// document-number and pages, and printer-supply with its descriptions: the card printer has no
// display, light or sound to identify itself by and reports no supply levels, and PAPPL 1.3 has
// no page overrides.
constexpr const char* everywhere_attributes =
    "PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes";

// What the ipptool run takes at most, the sanitizer build's included.
constexpr int ipptool_seconds = 150;

struct suite_case {
    const char* file;
    std::set<std::string> expected_failures;
};

void PrintTo(const suite_case& c, std::ostream* out) {
    *out << c.file;
}

// The names of the tests that failed, from ipptool's -t report.
std::set<std::string> failures(const std::string& report) {
    std::set<std::string> names;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t mark = line.rfind("[FAIL]");
        if (mark == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, mark);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        names.insert(name);
    }
    return names;
}

// The last lines of the text.
std::string tail(const std::string& text, std::size_t lines) {
    std::size_t start = text.size();
    for (std::size_t seen = 0; start > 0 && seen <= lines; --start) {
        seen += text[start - 1] == '\n';
    }
    return text.substr(start);
}

std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe != nullptr && std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        out += buffer;
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return out;
}

class conformance_test : public testing::TestWithParam<suite_case> {};

TEST_P(conformance_test, fails_only_where_pappl_cannot_answer) {
    const suite_case& c = GetParam();
    app_server server;
    const std::filesystem::path device = server.folder() / "device";
    std::filesystem::create_directories(device);
    server.add_printer("card", "file://" + device.string());
    // ipptool reads documents beside the test file.
    const std::filesystem::path work = server.folder() / "ipptool";
    std::filesystem::create_directories(work);
    for (const char* file : {"ipp-1.1.test", "ipp-2.0.test", "ipp-everywhere.test"}) {
        std::filesystem::copy_file(std::filesystem::path(KT739_IPPTOOL_DIR) / file, work / file);
    }
    ASSERT_EQ(std::system(("bash " KT739_SOURCE_DIR "/tests/app/make_ipptool_documents.sh '" +
                           work.string() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    // The tests ask for a printer-up-time above zero seconds.
    std::this_thread::sleep_for(1100ms);
    const std::string report = output_of(
        "cd '" + work.string() + "' && timeout " + std::to_string(ipptool_seconds) +
        " ipptool -f color.jpg -t -I -T 30 " + server.printer_uri("card") + " " + c.file + " 2>&1");
    const auto server_state = [&] {
        return "the server's errors:\n" + tools::read_file_text(server.folder() / "server.out") +
               "\nthe end of its log:\n" + tail(server.log(), 150);
    };
    EXPECT_EQ(failures(report), c.expected_failures) << report << server_state();
    EXPECT_TRUE(accepts_connections(server.port())) << server_state();
}

INSTANTIATE_TEST_SUITE_P(
    app, conformance_test,
    testing::Values(suite_case{"ipp-1.1.test", {}}, suite_case{"ipp-2.0.test", {}},
                    suite_case{"ipp-everywhere.test", {everywhere_attributes}}),
    [](const testing::TestParamInfo<suite_case>& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find(".test"));
        for (char& ch : name) {
            if (ch == '-' || ch == '.') {
                ch = '_';
            }
        }
        return name;
    });

} // namespace
} // namespace kt739::app::test
