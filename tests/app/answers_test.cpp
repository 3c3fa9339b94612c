// What the server answers about its printers and jobs where PAPPL alone answers wrongly: each
// attribute once, the printer's own id (which the delete sub-command looks it up by), and the
// reason a held job waits.
#include <gtest/gtest.h>

#include <set>

#include "app_server.h"
#include "test_documents.h"

namespace kt739::app::test {
namespace {

class answers_test : public testing::Test {
  protected:
    // The device folder must exist before the printer that prints into it is added.
    void SetUp() override {
        std::filesystem::create_directories(server.folder() / "device");
        server.add_printer("card", "file://" + (server.folder() / "device").string());
    }

    // The answer to the operation on the printer, with the job's id when one is given.
    ipp_t* ask(ipp_op_t operation, int job_id = 0) const {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     server.printer_uri("card").c_str());
        // IPP names a job by the printer's URI together with the job's id. Ids start at 1, so 0
        // can stand for an operation on the printer itself.
        if (job_id > 0) {
            ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
        }
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "tester");
        // Connects in blocking mode and gives up after 10000 milliseconds, so a server that does
        // not accept fails the test instead of hanging it.
        http_t* http = httpConnect2("127.0.0.1", server.port(), nullptr, AF_INET,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr);
        // Frees the request, while the response passes to the caller, who must ippDelete it; it
        // stays valid after the connection is closed. The call also sets what cupsLastError
        // returns.
        ipp_t* response = cupsDoRequest(http, request, "/ipp/print/card");
        httpClose(http);
        return response;
    }

    // An answer without the attribute gives 0, as ippGetInteger returns 0 for a missing one.
    int printer_id() const {
        ipp_t* response = ask(IPP_OP_GET_PRINTER_ATTRIBUTES);
        const int id = ippGetInteger(ippFindAttribute(response, "printer-id", IPP_TAG_INTEGER), 0);
        ippDelete(response);
        return id;
    }

    std::filesystem::path png() const {
        const std::filesystem::path path = server.folder() / "card.png";
        tools::test::write_png(path, 648, 1027, false, page_with_box(648, 1027));
        return path;
    }

    app_server server;
};

// Walks the whole message, because ippFindAttribute would stop at the first match and hide a
// repeat. Attributes of the same name in different groups are counted together.
int count_named(ipp_t* ipp, const char* name) {
    int count = 0;
    for (ipp_attribute_t* attr = ippFirstAttribute(ipp); attr != nullptr;
         attr = ippNextAttribute(ipp)) {
        // The separators between groups have no name, so null is tested before the comparison; the
        // result adds 0 or 1.
        count += ippGetName(attr) != nullptr && std::strcmp(ippGetName(attr), name) == 0;
    }
    return count;
}

// IPP_TAG_ZERO matches any value type, so keywords and MIME types are read alike. The attribute
// must hold strings, since ippGetString gives null for other types. A missing attribute has a
// count of 0 and gives an empty list.
std::vector<std::string> values(ipp_t* ipp, const char* name) {
    std::vector<std::string> found;
    ipp_attribute_t* attr = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    for (int i = 0; i < ippGetCount(attr); ++i) {
        found.emplace_back(ippGetString(attr, i, nullptr));
    }
    return found;
}

TEST_F(answers_test, every_answer_names_each_attribute_and_format_once) {
    // Asked three times because one answer would not show values that pile up from one answer to
    // the next; the index in the message tells which answer failed.
    for (int answer = 0; answer < 3; ++answer) {
        ipp_t* response = ask(IPP_OP_GET_PRINTER_ATTRIBUTES);
        EXPECT_EQ(count_named(response, "printer-strings-languages-supported"), 1) << answer;
        EXPECT_EQ(values(response, "printer-strings-languages-supported"),
                  std::vector<std::string>{"en"});
        const std::vector<std::string> formats = values(response, "document-format-supported");
        // A set drops repeats: six formats with one named twice would leave five, and the sizes
        // would differ. The next check compares the contents without regard to order.
        EXPECT_EQ(std::set<std::string>(formats.begin(), formats.end()).size(), formats.size());
        EXPECT_EQ(std::set<std::string>(formats.begin(), formats.end()),
                  (std::set<std::string>{"application/octet-stream", "image/jpeg", "image/png",
                                         "image/pwg-raster", "image/urf"}));
        EXPECT_EQ(values(response, "print-rendering-intent-supported"),
                  std::vector<std::string>{"auto"});
        EXPECT_EQ(values(response, "pwg-raster-document-sheet-back"),
                  std::vector<std::string>{"normal"});
        ippDelete(response);
    }
}

TEST_F(answers_test, the_printer_id_is_the_one_the_printer_keeps_across_restarts) {
    const int id = printer_id();
    // Rules out the 0 of a missing attribute, which would otherwise equal itself after the restart
    // and let the test pass.
    EXPECT_GT(id, 0);
    server.stop();
    server.start();
    EXPECT_EQ(printer_id(), id);
}

TEST_F(answers_test, a_held_job_waits_for_its_hold_until_and_prints_when_released) {
    // An indefinite hold has no time at which it ends by itself, so the job cannot start printing
    // before its state is read.
    const int id =
        server.print("card", png(), "image/png", {keyword("job-hold-until", "indefinite")});
    ASSERT_GT(id, 0) << cupsLastErrorString();
    const job_outcome held = server.job("card", id);
    EXPECT_EQ(held.state, IPP_JSTATE_HELD);
    EXPECT_EQ(held.reasons, std::vector<std::string>{"job-hold-until-specified"});
    // The response is dropped, but its status remains in cupsLastError, which has to be read
    // before the next CUPS request replaces it.
    ippDelete(ask(IPP_OP_RELEASE_JOB, id));
    EXPECT_EQ(cupsLastError(), IPP_STATUS_OK) << cupsLastErrorString();
    const job_outcome printed = server.wait_for_job("card", id);
    EXPECT_EQ(printed.state, IPP_JSTATE_COMPLETED) << printed.message;
    // Finishing is not enough: the reason for the hold must be gone as well.
    EXPECT_FALSE(printed.has_reason("job-hold-until-specified"));
}

// The printer named by its URI, by its name on the server's domain socket, or by its name on
// the system's URI.
struct delete_case {
    // The two flags choose the arguments. With both set, the URI is the system's and the name
    // picks the printer on it; with only `uri` set, the URI is the printer's own. Neither set
    // would name no printer, so that pair is not among the cases.
    const char* name;
    bool uri;
    bool printer_name;
};

void PrintTo(const delete_case& c, std::ostream* out) {
    *out << c.name;
}

class delete_test : public answers_test, public testing::WithParamInterface<delete_case> {};

TEST_P(delete_test, deletes_the_printer_for_good) {
    std::vector<std::string> arguments = {"delete"};
    if (GetParam().uri) {
        // The three cases give: delete -u with the printer's URI; delete -d card; and delete -u
        // with the system's URI followed by -d card.
        arguments.insert(
            arguments.end(),
            {"-u", GetParam().printer_name ? server.system_uri() : server.printer_uri("card")});
    }
    if (GetParam().printer_name) {
        arguments.insert(arguments.end(), {"-d", "card"});
    }
    const command_result deleted = server.run(arguments);
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    // The first pass looks right after the deletion, the second after a restart, which would bring
    // the printer back if the server's saved state still held it.
    for (int start = 0; start < 2; ++start) {
        const command_result printers = server.run({"printers", "-u", server.system_uri()});
        EXPECT_EQ(printers.status, 0) << printers.err;
        EXPECT_EQ(printers.out.find("card"), std::string::npos) << printers.out;
        server.stop();
        server.start();
    }
}

INSTANTIATE_TEST_SUITE_P(app, delete_test,
                         testing::Values(delete_case{"by_printer_uri", true, false},
                                         delete_case{"by_name", false, true},
                                         delete_case{"by_name_on_the_system_uri", true, true}),
                         [](const testing::TestParamInfo<delete_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(answers_test, a_printer_the_system_does_not_have_is_named_in_the_error) {
    // The server is running and its URI is right, so the name is the only thing wrong and the
    // error has to say so.
    const command_result deleted = server.run({"delete", "-u", server.system_uri(), "-d", "none"});
    EXPECT_EQ(deleted.status, 1);
    EXPECT_NE(deleted.err.find("no printer named 'none'"), std::string::npos) << deleted.err;
}

// A sub-command about one printer, given one the server does not have: by its name on the
// server's domain socket, by its URI, or by its name on the system's URI.
enum class printer_given { name, printer_uri, name_on_system_uri };

// Pairs each command with each way of naming the printer; all of them must fail with status 1.
struct missing_printer_case {
    const char* command;
    printer_given given;
};

// The result becomes part of a generated test name, so it may hold only letters, digits and
// underscores.
std::string given_name(printer_given given) {
    switch (given) {
    case printer_given::name:
        return "by_name";
    case printer_given::printer_uri:
        return "by_printer_uri";
    case printer_given::name_on_system_uri:
        return "by_name_on_system_uri";
    }
    return "";
}

void PrintTo(const missing_printer_case& c, std::ostream* out) {
    *out << c.command << " " << given_name(c.given);
}

class missing_printer_test : public answers_test,
                             public testing::WithParamInterface<missing_printer_case> {};

TEST_P(missing_printer_test, is_an_error_naming_the_printer) {
    std::vector<std::string> arguments = {GetParam().command};
    // Holds for both cases that pass -d. The case with a printer URI gives no name, so there the
    // expected text is replaced by one quoting the whole URI.
    std::string named = "no printer named 'none'";
    switch (GetParam().given) {
    case printer_given::name:
        arguments.insert(arguments.end(), {"-d", "none"});
        break;
    case printer_given::printer_uri:
        arguments.insert(arguments.end(), {"-u", server.printer_uri("none")});
        named = "no printer at '" + server.printer_uri("none") + "'";
        break;
    case printer_given::name_on_system_uri:
        arguments.insert(arguments.end(), {"-u", server.system_uri(), "-d", "none"});
        break;
    }
    const command_result result = server.run(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
    // Nothing may reach standard output, where a script would take it for a status or a list of
    // jobs.
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    app, missing_printer_test,
    testing::Values(missing_printer_case{"status", printer_given::name},
                    missing_printer_case{"status", printer_given::printer_uri},
                    missing_printer_case{"status", printer_given::name_on_system_uri},
                    missing_printer_case{"jobs", printer_given::name},
                    missing_printer_case{"jobs", printer_given::printer_uri},
                    missing_printer_case{"jobs", printer_given::name_on_system_uri}),
    [](const testing::TestParamInfo<missing_printer_case>& info) {
        // The command alone would repeat three times, and names within a suite must be unique;
        // joined, they read like "status_by_printer_uri".
        return std::string(info.param.command) + "_" + given_name(info.param.given);
    });

// The printer that is there is answered for as before.
TEST_F(answers_test, the_status_of_a_printer_that_is_there_is_its_state) {
    const command_result result = server.run({"status", "-d", "card"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Running, idle since")) << result.out;
    // A time of zero is the start of Unix time and prints as a date in 1970 in UTC, so that year
    // would mean the idle time was never set.
    EXPECT_EQ(result.out.find("1970"), std::string::npos) << result.out;
}

} // namespace
} // namespace kt739::app::test
