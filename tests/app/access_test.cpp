// Who may change what: a client on this host changes settings and printers through IPP and the
// web interface; another host (here a client on another loopback address than the server's)
// may print and read, and is refused every change and every settings page.
#include <gtest/gtest.h>

#include "app_server.h"
#include "raw_http.h"
#include "test_documents.h"
#include "web_client.h"

namespace kt739::app::test {
namespace {

constexpr const char* this_host = "127.0.0.1";
constexpr const char* other_host = "127.0.0.2";

// All that raw_request needs besides the port and the source address, so that the same request can
// be sent from either host.
struct http_request {
    std::string method;
    std::string path;
    std::string content_type;
    std::vector<std::uint8_t> body;
};

// The members are public because the free functions that build the requests take the fixture by
// reference and call them.
class access_test : public testing::Test {
  public:
    // The folder is made before the printer whose device URI names it. GoogleTest builds a new
    // fixture for each test, so each starts with its own server object and printer.
    void SetUp() override {
        std::filesystem::create_directories(server.folder() / "device");
        server.add_printer("card", "file://" + (server.folder() / "device").string());
    }

    // The caller owns the request and hands it on to ipp() or cupsDoRequest, both of which free
    // it. ippNewRequest has already put in the charset and language, which IPP wants ahead of the
    // printer's URI.
    ipp_t* printer_request(ipp_op_t operation) const {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     server.printer_uri("card").c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "tester");
        return request;
    }

    // Takes the request over: it is encoded and deleted here and must not be used afterwards. The
    // document's bytes follow the encoded attributes directly, which is where IPP expects a job's
    // data.
    http_request ipp(ipp_t* request, const std::string& path = "/ipp/print/card",
                     const std::vector<std::uint8_t>& document = {}) const {
        http_request out{"POST", path, "application/ipp", ipp_bytes(request)};
        ippDelete(request);
        out.body.insert(out.body.end(), document.begin(), document.end());
        return out;
    }

    // Asks the server for the value now in force, so a test need not trust the answer to a posted
    // form. A missing attribute gives an empty string, which matches no expected method.
    std::string halftone_default() const {
        http_t* http = httpConnect2("127.0.0.1", server.port(), nullptr, AF_INET,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr);
        ipp_t* response =
            cupsDoRequest(http, printer_request(IPP_OP_GET_PRINTER_ATTRIBUTES), "/ipp/print/card");
        const char* value = ippGetString(
            ippFindAttribute(response, "kt739-halftone-method-default", IPP_TAG_KEYWORD), 0,
            nullptr);
        // Copied before ippDelete, since the value points into the response.
        const std::string method = value != nullptr ? value : "";
        ippDelete(response);
        httpClose(http);
        return method;
    }

    app_server server;
};

// A case holds a function rather than a finished request, because the port, folder and printer URI
// are known only once the fixture's server exists. Lambdas without captures convert to the same
// pointer type.
struct access_case {
    const char* name;
    http_request (*make)(const access_test&);
    bool changes; // refused from another host
};

// GoogleTest finds this by argument lookup and prints the case's name in messages instead of the
// bytes of the struct.
void PrintTo(const access_case& c, std::ostream* out) {
    *out << c.name;
}

class access_case_test : public access_test, public testing::WithParamInterface<access_case> {};

// Declared ahead because the list of cases below takes their addresses before they are defined.
http_request pause_printer(const access_test& test);
http_request set_printer_attributes(const access_test& test);
http_request create_printer(const access_test& test);
http_request print_job(const access_test& test);
http_request get_printer_attributes(const access_test& test);
http_request get_jobs(const access_test& test);

TEST_P(access_case_test, is_taken_from_this_host_and_from_another_only_when_it_changes_nothing) {
    const access_case& c = GetParam();
    // The other host goes first, so its request meets a printer that this host's request has not
    // yet changed: "another" does not exist when the other host asks to create it.
    for (const char* source : {other_host, this_host}) {
        SCOPED_TRACE(source);
        // Built anew for each source, as the fixture's helpers use up the IPP message they encode.
        const http_request request = c.make(*this);
        const raw_answer answer = raw_request(server.port(), request.method, request.path,
                                              request.content_type, request.body, source);
        // The refusal is an HTTP status, so there is no IPP status to look at and the pass ends
        // here.
        if (c.changes && std::string(source) == other_host) {
            EXPECT_EQ(answer.http_status, 403) << answer.headers;
            continue;
        }
        EXPECT_EQ(answer.http_status, 200) << answer.headers;
        if (request.content_type == "application/ipp") {
            // An IPP error can travel inside an HTTP 200, so the IPP status is checked too. Codes
            // below 0x0100 are the successful ones, including success with some attributes
            // ignored; a client error such as 0x0400 fails.
            EXPECT_LT(answer.ipp_status(), 0x0100)
                << ippErrorString(ipp_status_t(answer.ipp_status()));
        }
    }
}

// The empty content type also keeps the test from looking for an IPP status in an HTML answer.
http_request web_page(const std::string& path) {
    return {"GET", path, {}, {}};
}

// The three settings pages count as changes although they are only fetched, so another host must
// get 403 for reading them as well. GoogleTest allows only letters, digits and underscores in the
// generated names.
INSTANTIATE_TEST_SUITE_P(
    app, access_case_test,
    testing::Values(
        access_case{"pause_printer", pause_printer, true},
        access_case{"set_printer_attributes", set_printer_attributes, true},
        access_case{"create_printer", create_printer, true},
        access_case{"printing_defaults_page",
                    [](const access_test&) { return web_page("/card/printing"); }, true},
        access_case{"card_settings_page", [](const access_test&) { return web_page("/card/card"); },
                    true},
        access_case{"media_page", [](const access_test&) { return web_page("/card/media"); }, true},
        access_case{"print_job", print_job, false},
        access_case{"get_printer_attributes", get_printer_attributes, false},
        access_case{"get_jobs", get_jobs, false}),
    [](const testing::TestParamInfo<access_case>& info) { return std::string(info.param.name); });

http_request pause_printer(const access_test& test) {
    return test.ipp(test.printer_request(IPP_OP_PAUSE_PRINTER));
}

http_request set_printer_attributes(const access_test& test) {
    ipp_t* request = test.printer_request(IPP_OP_SET_PRINTER_ATTRIBUTES);
    // Goes in the printer group, where Set-Printer-Attributes carries the values to set; the
    // operation group only names the target and the user.
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr, "desk");
    return test.ipp(request);
}

http_request create_printer(const access_test& test) {
    // Does not start from printer_request, since this operation is addressed to the system: it
    // needs a system-uri and is posted to /ipp/system.
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr,
                 ("ipp://localhost:" + std::to_string(test.server.port()) + "/ipp/system").c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 "tester");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "printer-service-type", nullptr,
                 "print");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "smi55357-driver", nullptr, "kt739");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "smi55357-device-uri", nullptr,
                 ("file://" + (test.server.folder() / "device").string()).c_str());
    // Differs from the "card" that SetUp adds, so that a clash of names cannot be what fails the
    // request.
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "another");
    return test.ipp(request, "/ipp/system");
}

http_request print_job(const access_test& test) {
    const std::filesystem::path png = test.server.folder() / "card.png";
    // The size is that of a portrait card at 305 dpi. The file is written again on each call,
    // under the same name in the server's folder.
    tools::test::write_png(png, 648, 1027, false, page_with_box(648, 1027));
    ipp_t* request = test.printer_request(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 "image/png");
    return test.ipp(request, "/ipp/print/card", tools::read_file_bytes(png));
}

http_request get_printer_attributes(const access_test& test) {
    return test.ipp(test.printer_request(IPP_OP_GET_PRINTER_ATTRIBUTES));
}

http_request get_jobs(const access_test& test) {
    return test.ipp(test.printer_request(IPP_OP_GET_JOBS));
}

// The settings form posted from another host, with the form key a page on this host gave,
// changes nothing; from this host it changes the default.
TEST_F(access_test, a_settings_form_from_another_host_changes_nothing) {
    const raw_answer page = raw_request(server.port(), "GET", "/card/card", {}, {}, this_host);
    ASSERT_EQ(page.http_status, 200);
    const std::string key = session_key(std::string(page.body.begin(), page.body.end()));
    // Without a key the refusal below would prove nothing about the host, so the test stops here.
    ASSERT_FALSE(key.empty());
    // Both posts send this same body, so the source address is all that differs between them. The
    // method is "threshold" because the default is "auto", which makes a saved form visible.
    const std::string form = "session=" + key +
                             "&kt739-halftone-method=threshold&offset-first-mm=0&"
                             "offset-second-mm=0&kt739-landscape-rotation=0";
    const std::vector<std::uint8_t> body(form.begin(), form.end());
    const raw_answer refused = raw_request(server.port(), "POST", "/card/card",
                                           "application/x-www-form-urlencoded", body, other_host);
    EXPECT_EQ(refused.http_status, 403);
    // Read back before this host posts, as that post changes the value.
    EXPECT_EQ(halftone_default(), "auto");
    const raw_answer saved = raw_request(server.port(), "POST", "/card/card",
                                         "application/x-www-form-urlencoded", body, this_host);
    EXPECT_EQ(saved.http_status, 200);
    EXPECT_EQ(halftone_default(), "threshold");
}

// With an authentication service, PAPPL's own authentication applies: it asks every client
// reaching it over the network to authenticate, on this host too, for the settings pages and
// for printing.
TEST_F(access_test, an_authentication_service_asks_every_network_client_to_authenticate) {
    server.stop();
    // The service is given as a start option, hence the restart. No request below carries
    // credentials, so what is tested is the demand for them and not a login.
    server.start({"-o", "auth-service=login"});
    const raw_answer page = raw_request(server.port(), "GET", "/card/printing", {}, {}, this_host);
    EXPECT_EQ(page.http_status, 401);
    EXPECT_NE(page.headers.find("WWW-Authenticate: Basic"), std::string::npos) << page.headers;
    // Built after the restart, so that its printer URI is asked of the server now running.
    const http_request printed = print_job(*this);
    const raw_answer answer = raw_request(server.port(), printed.method, printed.path,
                                          printed.content_type, printed.body, this_host);
    EXPECT_EQ(answer.http_status, 401);
}

} // namespace
} // namespace kt739::app::test
