// The vendor job attributes checked as PAPPL checks its own: a value outside what the printer
// supports goes back among the unsupported attributes and the printer's default prints in its
// place, or refuses the job under ipp-attribute-fidelity and in Validate-Job; a value of the
// wrong syntax refuses it always.
#include <gtest/gtest.h>

#include <optional>

#include "app_server.h"
#include "checks/vendor_attributes.h"
#include "jobs/card_driver.h"
#include "jobs/job_settings.h"
#include "test_documents.h"

namespace kt739::app::test {
namespace {

// A vendor attribute's value as a request carries it.
struct vendor_value {
    const char* name;
    // Decides which of the two fields below is read: add_value takes number for IPP_TAG_INTEGER
    // and text for the other tags, so the unused field can stay null or 0.
    ipp_tag_t tag;
    const char* text; // keyword
    int number;       // integer
};

// Shared by the table test, which puts one value into an otherwise empty request, and by send(),
// which adds values to a full job request.
void add_value(ipp_t* ipp, ipp_tag_t group, const vendor_value& value) {
    if (value.tag == IPP_TAG_INTEGER) {
        ippAddInteger(ipp, group, IPP_TAG_INTEGER, value.name, value.number);
    } else {
        // The tag goes through as given, so "ten" sent as a keyword under an integer attribute
        // reaches the check with the wrong syntax, which the malformed cases rely on.
        ippAddString(ipp, group, value.tag, value.name, nullptr, value.text);
    }
}

struct check_case {
    vendor_value value;
    // Empty when the value is acceptable; why is then "" and is not compared.
    std::optional<vendor_fault> fault;
    const char* why;
};

// Calls the check directly, without a server: driver_callback fills in the supported values, and
// each case puts one attribute against them.
TEST(vendor_attributes, are_checked_against_the_drivers_supported_values) {
    pappl_pr_driver_data_t data{};
    // Set by the callback and freed by this test once all cases have run, since every case reads
    // it.
    ipp_t* driver_attrs = nullptr;
    ASSERT_TRUE(
        driver_callback(nullptr, driver_name, nullptr, nullptr, &data, &driver_attrs, nullptr));
    // Both ends of a range are accepted: 1000 and -1000 pass, while -1001, one step beyond, is
    // unsupported. A value of the wrong type is malformed whatever its content, so the integer 2
    // for the halftone method is not looked up as a position in the list of methods.
    const check_case cases[] = {
        {{offset_first_attribute, IPP_TAG_INTEGER, nullptr, 1000}, std::nullopt, ""},
        {{offset_second_attribute, IPP_TAG_INTEGER, nullptr, -1000}, std::nullopt, ""},
        {{offset_first_attribute, IPP_TAG_INTEGER, nullptr, 5000},
         vendor_fault::unsupported,
         "kt739-offset-first 5000 is outside -1000 to 1000"},
        {{offset_second_attribute, IPP_TAG_INTEGER, nullptr, -1001},
         vendor_fault::unsupported,
         "kt739-offset-second -1001 is outside -1000 to 1000"},
        {{offset_first_attribute, IPP_TAG_KEYWORD, "ten", 0},
         vendor_fault::malformed,
         "kt739-offset-first takes one integer"},
        {{landscape_rotation_attribute, IPP_TAG_INTEGER, nullptr, 1}, std::nullopt, ""},
        {{landscape_rotation_attribute, IPP_TAG_INTEGER, nullptr, 2},
         vendor_fault::unsupported,
         "kt739-landscape-rotation 2 is outside 0 to 1"},
        {{halftone_method_attribute, IPP_TAG_KEYWORD, "running-sum", 0}, std::nullopt, ""},
        {{halftone_method_attribute, IPP_TAG_KEYWORD, "fancy", 0},
         vendor_fault::unsupported,
         "kt739-halftone-method fancy is not one of auto, threshold, ordered-a, ordered-b, "
         "running-sum"},
        {{halftone_method_attribute, IPP_TAG_INTEGER, nullptr, 2},
         vendor_fault::malformed,
         "kt739-halftone-method takes one keyword"},
    };
    for (const check_case& c : cases) {
        // A fresh request for each case, so that ippFirstAttribute below finds this case's value
        // and not an earlier one.
        ipp_t* request = ippNew();
        add_value(request, IPP_TAG_JOB, c.value);
        const std::optional<vendor_problem> problem =
            check_vendor_attribute(ippFirstAttribute(request), driver_attrs);
        // Has to be an ASSERT: once both sides are known to agree, a problem implies an expected
        // fault, and c.fault can be dereferenced below.
        ASSERT_EQ(problem.has_value(), c.fault.has_value()) << c.value.name;
        if (problem) {
            EXPECT_EQ(problem->fault, *c.fault) << c.value.name;
            EXPECT_EQ(problem->why, c.why);
        }
        ippDelete(request);
    }
    ippDelete(driver_attrs);
}

// What the server answered to a job request.
struct answer {
    // Starts as a failure, so an answer nobody filled in cannot pass for a success.
    ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
    std::string message;
    std::vector<std::string> unsupported; // names in the unsupported-attributes group
    // Stays 0 when the response names no job, as for a refused one.
    int job_id = 0;
};

// Googletest builds a new fixture for each test, so each test has its own server, printer and
// device folder, and job names need to differ only within one test.
class vendor_job_test : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(server.folder() / "device");
        server.add_printer("card", "file://" + (server.folder() / "device").string());
        tools::test::write_png(png_, 648, 1027, false, page_with_box(648, 1027));
    }

    // Print-Job (with the card) or Validate-Job, named, with the vendor values.
    answer send(ipp_op_t operation, const std::string& name, std::optional<bool> fidelity,
                const std::vector<vendor_value>& values) const {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     server.printer_uri("card").c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "tester");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     "image/png");
        // An empty optional leaves the attribute out of the request altogether, which is a
        // different request from one that says false; the tests cover both.
        if (fidelity) {
            ippAddBoolean(request, IPP_TAG_OPERATION, "ipp-attribute-fidelity", *fidelity);
        }
        // The job values come after all the operation attributes, because an IPP message is
        // written in the order of adding and its operation group has to come first.
        for (const vendor_value& value : values) {
            add_value(request, IPP_TAG_JOB, value);
        }
        http_t* http = httpConnect2("127.0.0.1", server.port(), nullptr, AF_INET,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr);
        // Only Print-Job carries a document. Both calls free the request themselves, so there is
        // no ippDelete for it here, while the response is ours to delete.
        ipp_t* response = operation == IPP_OP_PRINT_JOB
                              ? cupsDoFileRequest(http, request, "/ipp/print/card", png_.c_str())
                              : cupsDoRequest(http, request, "/ipp/print/card");
        httpClose(http);
        answer got;
        // CUPS keeps the status and message of the last request for the thread, so both are copied
        // before another request can replace them.
        got.status = cupsLastError();
        got.message = cupsLastErrorString();
        for (ipp_attribute_t* attr = ippFirstAttribute(response); attr != nullptr;
             attr = ippNextAttribute(response)) {
            // The separators between groups are also returned as attributes, with a null name, and
            // must be passed over. Names are kept in the order of the response, which the tests
            // compare too.
            if (ippGetGroupTag(attr) == IPP_TAG_UNSUPPORTED_GROUP && ippGetName(attr) != nullptr) {
                got.unsupported.emplace_back(ippGetName(attr));
            }
        }
        // Without a job-id the lookup gives null, and ippGetInteger returns 0 for it.
        got.job_id = ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
        ippDelete(response);
        return got;
    }

    // Waits for the job to finish before reading, so that the bytes compared are those of the
    // whole job. The file is found by job name, so name must be the one given to send().
    std::vector<std::uint8_t> printed(const std::string& name, int job_id) const {
        const job_outcome outcome = server.wait_for_job("card", job_id);
        EXPECT_EQ(outcome.state, IPP_JSTATE_COMPLETED) << outcome.message;
        return tools::read_file_bytes(server.folder() / "device" / (name + ".prn"));
    }

    // Declared before png_, whose initialiser asks it for the folder; members are initialised in
    // order of declaration.
    app_server server;
    std::filesystem::path png_ = server.folder() / "card.png";
};

// These three values stand above refused_cases because that table copies them when it is
// initialised.
const vendor_value far_offset{offset_first_attribute, IPP_TAG_INTEGER, nullptr, 5000};
const vendor_value unknown_method{halftone_method_attribute, IPP_TAG_KEYWORD, "fancy", 0};
const vendor_value offset_as_keyword{offset_first_attribute, IPP_TAG_KEYWORD, "ten", 0};

// Shows by the printed bytes which value was used: a job with bad values must give the same file
// as one sent without vendor attributes.
TEST_F(vendor_job_test, an_unsupported_value_is_answered_and_the_default_prints_in_its_place) {
    const answer plain = send(IPP_OP_PRINT_JOB, "plain", std::nullopt, {});
    ASSERT_EQ(plain.status, IPP_STATUS_OK) << plain.message;
    // The largest offset there is, where the value used to be clamped to, prints otherwise.
    const answer farthest = send(IPP_OP_PRINT_JOB, "farthest", std::nullopt,
                                 {{offset_first_attribute, IPP_TAG_INTEGER, nullptr, 1000}});
    ASSERT_EQ(farthest.status, IPP_STATUS_OK) << farthest.message;
    // Proves that an offset shows in the bytes at all. Without this, the equality at the end would
    // also hold for a printer that ignored offsets.
    EXPECT_NE(printed("farthest", farthest.job_id), printed("plain", plain.job_id));
    // Fidelity left out and fidelity false must behave alike.
    for (const std::optional<bool> fidelity : {std::optional<bool>(), std::optional(false)}) {
        const std::string name = fidelity ? "fidelity-false" : "no-fidelity";
        const answer got = send(IPP_OP_PRINT_JOB, name, fidelity, {far_offset, unknown_method});
        EXPECT_EQ(got.status, IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED) << got.message;
        // Not the order of the request: the offset was sent first, but the halftone method is
        // listed first.
        EXPECT_EQ(got.unsupported,
                  (std::vector<std::string>{halftone_method_attribute, offset_first_attribute}));
        // Both values are at fault, yet the message tells of the offset alone; the list above is
        // what names both.
        EXPECT_EQ(got.message, "kt739-offset-first 5000 is outside -1000 to 1000: the printer's "
                               "default is used instead.");
        ASSERT_GT(got.job_id, 0);
        EXPECT_EQ(printed(name, got.job_id), printed("plain", plain.job_id));
    }
}

// The job refused; the case's name says when.
struct refused_case {
    // Serves as the job name in send() and as the end of the test's name, so it has to be unique
    // and made of letters, digits and underscores.
    const char* name;
    ipp_op_t operation;
    std::optional<bool> fidelity;
    vendor_value value;
    const char* message;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the type's namespace;
// otherwise a failure would show the parameter as raw bytes.
void PrintTo(const refused_case& c, std::ostream* out) {
    *out << c.name;
}

// Three grounds for refusal: Print-Job with fidelity true, Validate-Job even with fidelity false
// or absent, and wrong syntax with no fidelity asked for.
const refused_case refused_cases[] = {
    {"fidelity_offset", IPP_OP_PRINT_JOB, true, far_offset,
     "kt739-offset-first 5000 is outside -1000 to 1000."},
    {"fidelity_method", IPP_OP_PRINT_JOB, true, unknown_method,
     "kt739-halftone-method fancy is not one of auto, threshold, ordered-a, ordered-b, "
     "running-sum."},
    {"validate_offset", IPP_OP_VALIDATE_JOB, std::nullopt, far_offset,
     "kt739-offset-first 5000 is outside -1000 to 1000."},
    {"validate_method", IPP_OP_VALIDATE_JOB, false, unknown_method,
     "kt739-halftone-method fancy is not one of auto, threshold, ordered-a, ordered-b, "
     "running-sum."},
    {"wrong_syntax", IPP_OP_PRINT_JOB, std::nullopt, offset_as_keyword,
     "kt739-offset-first takes one integer."},
    {"validate_wrong_syntax", IPP_OP_VALIDATE_JOB, std::nullopt, offset_as_keyword,
     "kt739-offset-first takes one integer."},
};

class refused_vendor_test : public vendor_job_test,
                            public testing::WithParamInterface<refused_case> {};

TEST_P(refused_vendor_test, refuses_the_job_naming_the_value) {
    const refused_case& c = GetParam();
    const answer got = send(c.operation, c.name, c.fidelity, {c.value});
    EXPECT_EQ(got.status, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES) << got.message;
    EXPECT_EQ(got.message, c.message);
    // The refusal still names the attribute at fault, and only that one.
    EXPECT_EQ(got.unsupported, std::vector<std::string>{c.value.name});
    EXPECT_EQ(got.job_id, 0);
}

INSTANTIATE_TEST_SUITE_P(app, refused_vendor_test, testing::ValuesIn(refused_cases),
                         [](const testing::TestParamInfo<refused_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(vendor_job_test, supported_values_are_taken_as_they_are) {
    // Values at the edge of what is allowed: -1000 is the lowest offset and 1 the highest
    // rotation.
    const vendor_value values[] = {
        {offset_first_attribute, IPP_TAG_INTEGER, nullptr, -1000},
        {halftone_method_attribute, IPP_TAG_KEYWORD, "threshold", 0},
        {landscape_rotation_attribute, IPP_TAG_INTEGER, nullptr, 1},
    };
    // Fidelity true must not refuse values that are supported, so it is tried beside a request
    // that leaves it out.
    for (const std::optional<bool> fidelity : {std::optional<bool>(), std::optional(true)}) {
        EXPECT_EQ(
            send(IPP_OP_VALIDATE_JOB, "checked", fidelity, {std::begin(values), std::end(values)})
                .status,
            IPP_STATUS_OK);
        const answer got = send(IPP_OP_PRINT_JOB, fidelity ? "faithful" : "taken", fidelity,
                                {std::begin(values), std::end(values)});
        EXPECT_EQ(got.status, IPP_STATUS_OK) << got.message;
        EXPECT_EQ(got.unsupported, std::vector<std::string>{});
        // An accepted request is not enough: the job also has to print to its end with these
        // values.
        EXPECT_EQ(server.wait_for_job("card", got.job_id).state, IPP_JSTATE_COMPLETED);
    }
}

} // namespace
} // namespace kt739::app::test
