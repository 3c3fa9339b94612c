// Documents the card printer cannot print are refused when they are asked for, in every
// operation that names or carries one, with client-error-document-format-not-supported and no
// job; those it prints are taken. Each case is an ipptool file written by the test.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app_server.h"
#include "programs.h"
#include "test_documents.h"

namespace kt739::app::test {
namespace {

constexpr const char* refused = "client-error-document-format-not-supported";
constexpr const char* taken = "successful-ok";

// One request of a case: the operation, the format it names (none when empty), the sample
// it carries (none when empty), and the answer it must get.
struct request {
    const char* operation;
    const char* format;
    const char* document;
    const char* status;
    bool fidelity = false;
};

struct format_case {
    const char* name;
    std::vector<request> requests;
};

void PrintTo(const format_case& c, std::ostream* out) {
    *out << c.name;
}

// The samples, beside the test file where ipptool looks for them.
void write_documents(const std::filesystem::path& folder) {
    std::ofstream(folder / "card.pdf") << "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n";
    std::ofstream(folder / "card.ps") << "%!PS-Adobe-3.0\nshowpage\n";
    std::ofstream(folder / "card.txt") << "A card in plain text.\n";
    tools::test::write_png(folder / "card.png", 648, 1027, false, page_with_box(648, 1027));
}

// The ipptool block of the request; a refused one must leave no job, a Send-Document or a
// Cancel-Job names the job the Create-Job before it made.
std::string block(const request& r) {
    std::ostringstream text;
    const std::string operation = r.operation;
    const bool names_job = operation == "Send-Document" || operation == "Cancel-Job";
    text << "{\n\tNAME \"" << operation << " " << (*r.format ? r.format : "(no format)")
         << "\"\n\tOPERATION " << operation << "\n\tGROUP operation-attributes-tag\n"
         << "\tATTR charset attributes-charset utf-8\n"
         << "\tATTR naturalLanguage attributes-natural-language en\n"
         << "\tATTR uri printer-uri $uri\n";
    if (names_job) {
        text << "\tATTR integer job-id $job-id\n";
    }
    text << "\tATTR name requesting-user-name tester\n";
    if (operation == "Send-Document") {
        text << "\tATTR boolean last-document true\n";
    }
    if (*r.format) {
        text << "\tATTR mimeMediaType document-format " << r.format << "\n";
    }
    if (r.fidelity) {
        text << "\tATTR boolean ipp-attribute-fidelity true\n";
    }
    if (*r.document) {
        text << "\tFILE " << r.document << "\n";
    }
    text << "\tSTATUS " << r.status << "\n";
    if (std::string_view(r.status) == refused && !names_job) {
        text << "\tEXPECT !job-id\n";
    }
    text << "}\n";
    return text.str();
}

class format_test : public testing::TestWithParam<format_case> {};

TEST_P(format_test, refuses_what_the_card_printer_cannot_print_when_asked) {
    const std::optional<std::filesystem::path> ipptool = find_program("ipptool");
    ASSERT_TRUE(ipptool) << "ipptool is not installed";
    app_server server;
    const std::filesystem::path device = server.folder() / "device";
    std::filesystem::create_directories(device);
    server.add_printer("card", "file://" + device.string());
    const std::filesystem::path work = server.folder() / "ipptool";
    std::filesystem::create_directories(work);
    write_documents(work);
    std::string file_text;
    for (const request& r : GetParam().requests) {
        file_text += block(r);
    }
    // A job left without its document is canceled, so that the server stops at once.
    const request& last = GetParam().requests.back();
    if (std::string_view(last.operation) == "Send-Document" && last.status == refused) {
        file_text += block({"Cancel-Job", "", "", taken});
    }
    std::ofstream(work / "formats.test") << file_text;
    const program_result result = run_program(
        *ipptool, {"-t", "-T", "30", server.printer_uri("card"), (work / "formats.test").string()},
        {}, work, std::chrono::seconds(90));
    EXPECT_EQ(result.status, 0) << file_text << result.out << result.err << server.log();
}

INSTANTIATE_TEST_SUITE_P(
    app, format_test,
    testing::Values(
        format_case{"validate_pdf", {{"Validate-Job", "application/pdf", "", refused}}},
        format_case{"validate_pdf_with_fidelity",
                    {{"Validate-Job", "application/pdf", "", refused, true}}},
        format_case{"validate_postscript",
                    {{"Validate-Job", "application/postscript", "", refused}}},
        format_case{"validate_text", {{"Validate-Job", "text/plain", "", refused}}},
        format_case{"print_pdf", {{"Print-Job", "application/pdf", "card.pdf", refused}}},
        format_case{"print_text_with_fidelity",
                    {{"Print-Job", "text/plain", "card.txt", refused, true}}},
        format_case{"print_pdf_typed_by_its_bytes",
                    {{"Print-Job", "application/octet-stream", "card.pdf", refused}}},
        format_case{"print_postscript_of_no_format", {{"Print-Job", "", "card.ps", refused}}},
        format_case{"print_text_that_no_bytes_type",
                    {{"Print-Job", "application/octet-stream", "card.txt", refused}}},
        format_case{"create_pdf", {{"Create-Job", "application/pdf", "", refused}}},
        format_case{"send_postscript",
                    {{"Create-Job", "", "", taken},
                     {"Send-Document", "application/postscript", "card.ps", refused}}},
        format_case{"send_pdf_typed_by_its_bytes",
                    {{"Create-Job", "", "", taken},
                     {"Send-Document", "application/octet-stream", "card.pdf", refused}}},
        format_case{"png_everywhere",
                    {{"Validate-Job", "image/png", "", taken},
                     {"Print-Job", "image/png", "card.png", taken},
                     {"Print-Job", "application/octet-stream", "card.png", taken},
                     {"Create-Job", "image/png", "", taken},
                     {"Send-Document", "image/png", "card.png", taken}}}),
    [](const testing::TestParamInfo<format_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kt739::app::test
