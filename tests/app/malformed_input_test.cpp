// Input no well-behaved client sends: malformed IPP requests, raster pages that are not the
// card, images over the size limit. Each is refused with an error, or its job aborted with the
// reason, and the server answers the next request and prints the next job.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>
#include <random>

#include "app_server.h"
#include "app_system.h"
#include "raw_http.h"
#include "test_documents.h"

namespace kt739::app::test {
namespace {

// Size in pixels of a page the printer takes; the check that the server is well prints one, and
// the damaged PNG is cut from one.
constexpr int portrait_width = 648, portrait_height = 1027;

// Each test gets a fixture of its own, and with it a fresh server with one printer, "card", whose
// device is a folder under the server's own. A server upset by one case therefore cannot spoil the
// next.
class malformed_input_test : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(server.folder() / "device");
        server.add_printer("card", "file://" + (server.folder() / "device").string());
    }

    // The server still answers and still prints.
    void expect_server_well() {
        // A status query comes first and a whole print job second: a server may still answer
        // queries after its printer has stopped taking jobs.
        EXPECT_TRUE(server.printer_reasons("card").size() > 0) << server.log();
        const std::filesystem::path png = server.folder() / "good.png";
        tools::test::write_png(png, portrait_width, portrait_height, false,
                               page_with_box(portrait_width, portrait_height));
        const int id = server.print("card", png, "image/png");
        // A failed ASSERT leaves this helper at once, so wait_for_job is not called with an id
        // that names no job.
        ASSERT_GT(id, 0) << cupsLastErrorString();
        EXPECT_EQ(server.wait_for_job("card", id).state, IPP_JSTATE_COMPLETED) << server.log();
    }

    app_server server;
};

// IPP's encoding: a tag, a two-byte name length and name, a two-byte value length and value.
void put_attribute(std::vector<std::uint8_t>& out, std::uint8_t tag, const std::string& name,
                   const std::string& value) {
    // Both lengths go out high byte first: the 18 characters of "attributes-charset" give 0, 18.
    // An empty name is allowed and, in IPP, marks a further value of the attribute before it;
    // many_values and deep_collections rely on that.
    out.push_back(tag);
    out.push_back(std::uint8_t(name.size() >> 8));
    out.push_back(std::uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(std::uint8_t(value.size() >> 8));
    out.push_back(std::uint8_t(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

// A well-formed Get-Printer-Attributes request: version, operation, request id, the operation
// attributes, the end tag.
std::vector<std::uint8_t> get_printer_attributes(const std::string& printer_uri) {
    // The makers below edit this layout by position: version in bytes 0 and 1, operation in 2 and
    // 3, request id in 4 to 7, operation group tag in 8. The end tag 0x03 is the last byte, so
    // pop_back removes exactly that and lets a maker append more attributes.
    std::vector<std::uint8_t> out = {2, 0, 0, 0x0b, 0, 0, 0, 1, 0x01};
    put_attribute(out, 0x47, "attributes-charset", "utf-8");
    put_attribute(out, 0x48, "attributes-natural-language", "en");
    put_attribute(out, 0x45, "printer-uri", printer_uri);
    out.push_back(0x03);
    return out;
}

// IPP status codes are not negative, so -1 cannot be mistaken for one.
constexpr int refused = -1;

using request_maker = std::vector<std::uint8_t> (*)(const std::string& printer_uri);

// One malformed message: the maker is handed the printer's URI only when the test runs, since the
// server and its port do not exist yet when the table is built.
struct ipp_case {
    const char* name;
    request_maker make;
    // The IPP status expected, or refused when the request is refused at the HTTP level (400
    // Bad Request, or the connection closed without an answer).
    int ipp_status;
    // Body length to claim in place of the true one; only shorter_than_claimed sets it.
    std::optional<std::size_t> claimed_length = std::nullopt;
};

// GoogleTest finds this by its argument's type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const ipp_case& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::uint8_t> empty(const std::string&) {
    return {};
}
// The header takes eight bytes; five stop it after the first byte of the request id.
std::vector<std::uint8_t> header_cut(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out.resize(5);
    return out;
}
// Drops the end tag and the last nine characters of the printer URI, while the length before that
// value still promises all of it.
std::vector<std::uint8_t> attribute_cut(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out.erase(out.end() - 10, out.end());
    return out;
}
// Every attribute is whole, but nothing says that the message is over, so a reader is left waiting
// for another tag.
std::vector<std::uint8_t> no_end_tag(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out.pop_back();
    return out;
}
// The layout stays readable, so the answer is an IPP status and not a refusal at the HTTP level.
std::vector<std::uint8_t> version_9(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out[0] = 9;
    out[1] = 9;
    return out;
}
std::vector<std::uint8_t> version_0(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out[0] = 0;
    return out;
}
// Byte 7 is the low byte of the id, the only one that was not zero: id 1 becomes 0, and IPP ids
// start at 1.
std::vector<std::uint8_t> request_id_0(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out[7] = 0;
    return out;
}
// Makes the operation code 0x7ff0, high byte first.
std::vector<std::uint8_t> unknown_operation(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out[2] = 0x7f;
    out[3] = 0xf0;
    return out;
}
// Byte 8 held 0x01, the operation group; ipp_shape_test expects 0x0f to be malformed in the same
// place.
std::vector<std::uint8_t> bad_group_tag(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out[8] = 0x0f;
    return out;
}
// Without the group tag, the charset's value tag 0x47 follows the header directly and its
// attribute belongs to no group.
std::vector<std::uint8_t> value_before_group(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out.erase(out.begin() + 8);
    return out;
}
// A header and the end tag: complete as a message, yet without the charset, language and printer
// URI that a request must carry.
std::vector<std::uint8_t> no_attributes(const std::string&) {
    return {2, 0, 0, 0x0b, 0, 0, 0, 1, 0x03};
}
// The same three attributes as the good request in reverse. IPP wants the charset first and the
// language second, so the order alone is the error.
std::vector<std::uint8_t> charset_last(const std::string& uri) {
    std::vector<std::uint8_t> out = {2, 0, 0, 0x0b, 0, 0, 0, 1, 0x01};
    put_attribute(out, 0x45, "printer-uri", uri);
    put_attribute(out, 0x48, "attributes-natural-language", "en");
    put_attribute(out, 0x47, "attributes-charset", "utf-8");
    out.push_back(0x03);
    return out;
}
// Claims a name of 65535 bytes and sends two; a reader that trusted the length would run past the
// data.
std::vector<std::uint8_t> huge_name_length(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out.pop_back();
    out.insert(out.end(), {0x44, 0xff, 0xff, 'x', 'y'});
    return out;
}
// The name is in order, one byte long; it is the value that claims 65535 bytes and has one.
std::vector<std::uint8_t> huge_value_length(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out.pop_back();
    out.insert(out.end(), {0x44, 0, 1, 'x', 0xff, 0xff, 'y'});
    return out;
}
// Tag 0x21 is an integer, which IPP encodes in four bytes; this one has a single byte, though its
// length field is truthful.
std::vector<std::uint8_t> integer_of_one_byte(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out.pop_back();
    put_attribute(out, 0x21, "job-id", "x");
    out.push_back(0x03);
    return out;
}
// Collections inside collections, far deeper than any request needs.
std::vector<std::uint8_t> deep_collections(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out.pop_back();
    put_attribute(out, 0x34, "requested-attributes", "");
    // Each round names a member "m" (tag 0x4a) and opens a collection as its value (tag 0x34).
    // None is ever closed, so 10001 stand open at the end tag; a reader that recursed for each
    // could exhaust its stack.
    for (int depth = 0; depth < 10000; ++depth) {
        put_attribute(out, 0x4a, "", "m");
        put_attribute(out, 0x34, "", "");
    }
    out.push_back(0x03);
    return out;
}
std::vector<std::uint8_t> many_values(const std::string& uri) {
    std::vector<std::uint8_t> out = get_printer_attributes(uri);
    out.pop_back();
    put_attribute(out, 0x44, "requested-attributes", "all");
    // The empty name makes each of these another value of requested-attributes: 100001 values with
    // the first, at 18 bytes apiece about 1.8 MB in one attribute.
    for (int value = 0; value < 100000; ++value) {
        put_attribute(out, 0x44, "", "printer-state");
    }
    out.push_back(0x03);
    return out;
}
std::vector<std::uint8_t> garbage(const std::string&) {
    // The fixed seed gives the same 4096 bytes in every run, so a failure can be repeated.
    std::mt19937 random(739);
    std::vector<std::uint8_t> out(4096);
    for (std::uint8_t& byte : out) {
        byte = std::uint8_t(random());
    }
    return out;
}

class malformed_ipp_test : public malformed_input_test,
                           public testing::WithParamInterface<ipp_case> {};

// Sends the case's bytes straight to the printer's path over HTTP, since libcups would not write
// most of them, then checks the answer and that the server still works.
TEST_P(malformed_ipp_test, is_refused_and_the_server_goes_on) {
    const ipp_case& c = GetParam();
    const raw_answer answer =
        raw_request(server.port(), "POST", "/ipp/print/card", "application/ipp",
                    c.make(server.printer_uri("card")), "127.0.0.1", c.claimed_length);
    // An IPP error still travels in an HTTP 200 answer, so both levels are checked.
    if (c.ipp_status != refused) {
        EXPECT_EQ(answer.http_status, 200) << answer.headers;
        EXPECT_EQ(answer.ipp_status(), c.ipp_status)
            << ippErrorString(ipp_status_t(answer.ipp_status()));
    } else {
        // Status 0 stands for a connection closed without an answer, which counts as a refusal as
        // much as 400 does.
        EXPECT_TRUE(answer.http_status == 0 || answer.http_status == 400) << answer.headers;
    }
    expect_server_well();
}

// Messages that cannot be read to their end tag are refused at the HTTP level; readable ones with
// a wrong version, id, operation or attribute order get an IPP status. The case names become part
// of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    app, malformed_ipp_test,
    testing::Values(
        ipp_case{"empty", empty, refused}, ipp_case{"header_cut", header_cut, refused},
        ipp_case{"attribute_cut", attribute_cut, refused},
        ipp_case{"no_end_tag", no_end_tag, refused},
        ipp_case{"version_9_9", version_9, IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED},
        ipp_case{"version_0", version_0, IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED},
        ipp_case{"request_id_0", request_id_0, IPP_STATUS_ERROR_BAD_REQUEST},
        ipp_case{"unknown_operation", unknown_operation, IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED},
        ipp_case{"bad_group_tag", bad_group_tag, refused},
        ipp_case{"value_before_group", value_before_group, refused},
        ipp_case{"no_attributes", no_attributes, IPP_STATUS_ERROR_BAD_REQUEST},
        ipp_case{"charset_last", charset_last, IPP_STATUS_ERROR_BAD_REQUEST},
        ipp_case{"huge_name_length", huge_name_length, refused},
        ipp_case{"huge_value_length", huge_value_length, refused},
        ipp_case{"integer_of_one_byte", integer_of_one_byte, refused},
        ipp_case{"deep_collections", deep_collections, refused},
        ipp_case{"garbage", garbage, refused},
        // Well formed, if more than a client sends: answered.
        ipp_case{"many_values", many_values, IPP_STATUS_OK},
        // The message is whole before the body's claimed end: answered, the rest never read.
        ipp_case{"shorter_than_claimed", get_printer_attributes, IPP_STATUS_OK, 100000}),
    [](const testing::TestParamInfo<ipp_case>& info) { return std::string(info.param.name); });

// Past the limit on an image's side, the job is aborted before the image is decoded.
TEST_F(malformed_input_test, an_image_over_the_size_limit_is_aborted_as_unprintable) {
    const std::filesystem::path png = server.folder() / "wide.png";
    // One pixel past the limit on one side, and one pixel high, so the image is over the limit
    // while its data stays small.
    constexpr int side = max_image_side + 1;
    tools::test::write_png(png, side, 1, false, std::vector<std::uint8_t>(side * 3, 0));
    const int id = server.print("card", png, "image/png");
    // The job is accepted first and fails only when it is processed, so the refusal shows in its
    // outcome and not in the answer to the print request.
    ASSERT_GT(id, 0) << cupsLastErrorString();
    const job_outcome outcome = server.wait_for_job("card", id);
    EXPECT_EQ(outcome.state, IPP_JSTATE_ABORTED);
    EXPECT_TRUE(outcome.has_reason("document-unprintable-error"))
        << testing::PrintToString(outcome.reasons);
    EXPECT_NE(server.log().find("PNG image is too large to print"), std::string::npos);
    expect_server_well();
}

// A damaged PNG: its job is aborted, and the printer takes the next one.
TEST_F(malformed_input_test, a_damaged_png_is_aborted_and_the_printer_goes_on) {
    const std::filesystem::path png = server.folder() / "card.png";
    tools::test::write_png(png, portrait_width, portrait_height, false,
                           page_with_box(portrait_width, portrait_height));
    std::vector<std::uint8_t> bytes = tools::read_file_bytes(png);
    // Half the file keeps the PNG signature and header, so it still passes for a PNG and the
    // damage shows only once its data is read.
    bytes.resize(bytes.size() / 2);
    const std::filesystem::path cut = server.folder() / "cut.png";
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const int id = server.print("card", cut, "image/png");
    ASSERT_GT(id, 0) << cupsLastErrorString();
    EXPECT_EQ(server.wait_for_job("card", id).state, IPP_JSTATE_ABORTED);
    expect_server_well();
}

// Raster pages: a header changed from the card's, a few lines of pixels, the end.
struct raster_case {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and work on the
    // header alone.
    void (*change)(cups_page_header2_t&);
    // Whether the job names the page's problem: libcups' reader refuses some headers itself,
    // and PAPPL aborts the job without a word.
    bool named = true;
};

void PrintTo(const raster_case& c, std::ostream* out) {
    *out << c.name;
}

void write_raster(const std::filesystem::path& path, void (*change)(cups_page_header2_t&)) {
    cups_page_header2_t header;
    // Starts from a valid header for the card, 24-bit sRGB at 305 dpi, so that what the case
    // changes is the reason for the refusal.
    ASSERT_TRUE(cupsRasterInitPWGHeader(&header, pwgMediaForPWG(card_media), "srgb_8", 305, 305,
                                        "one-sided", nullptr));
    change(header);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
    cupsRasterWriteHeader2(raster, &header);
    // At most 16 buffers of 4096 bytes are written, whatever size the header claims, so a page of
    // enormous height needs no enormous file. The buffer is not matched to the header's line
    // length.
    std::vector<unsigned char> line(4096, 0x80);
    for (int y = 0; y < 16; ++y) {
        cupsRasterWritePixels(raster, line.data(), unsigned(line.size()));
    }
    // cupsRasterClose ends the stream but leaves the descriptor open, hence the close after it.
    cupsRasterClose(raster);
    close(fd);
}

// Called after a change of width or depth, so that a stale line length is not what gets the page
// refused: 2592 pixels of 24 bits give 7776 bytes.
void bytes_per_line(cups_page_header2_t& h) {
    h.cupsBytesPerLine = h.cupsWidth * h.cupsBitsPerPixel / 8;
}

class raster_test : public malformed_input_test, public testing::WithParamInterface<raster_case> {};

TEST_P(raster_test, is_aborted_with_its_reason_and_the_printer_goes_on) {
    const std::filesystem::path file = server.folder() / "page.pwg";
    write_raster(file, GetParam().change);
    ipp_status_t status = IPP_STATUS_OK;
    const int id = server.print("card", file, "image/pwg-raster", {}, &status);
    // A page may be refused when it is sent or abort its job later; both are accepted, and each is
    // checked in its own way.
    if (id > 0) {
        const job_outcome outcome = server.wait_for_job("card", id);
        EXPECT_EQ(outcome.state, IPP_JSTATE_ABORTED);
        // With no problem named, only the general reason can be expected, and the test ends here
        // after checking the server.
        if (!GetParam().named) {
            EXPECT_TRUE(outcome.has_reason("aborted-by-system"));
            return expect_server_well();
        }
        EXPECT_TRUE(outcome.has_reason("document-unprintable-error"))
            << testing::PrintToString(outcome.reasons);
        EXPECT_NE(outcome.message.find("The document cannot be printed: the raster page"),
                  std::string::npos)
            << outcome.message;
    } else {
        // IPP error codes start at this one, so any error passes and any success code fails.
        EXPECT_GE(status, IPP_STATUS_ERROR_BAD_REQUEST);
    }
    expect_server_well();
}

INSTANTIATE_TEST_SUITE_P(
    app, raster_test,
    testing::Values(
        raster_case{"letter_size",
                    [](cups_page_header2_t& h) {
                        // Letter paper, 8.5 by 11 inches, at the card's 305 dpi: 11 × 305 = 3355
                        // lines.
                        h.cupsWidth = 2592;
                        h.cupsHeight = 3355;
                        bytes_per_line(h);
                    }},
        raster_case{"no_width",
                    [](cups_page_header2_t& h) {
                        h.cupsWidth = 0;
                        bytes_per_line(h);
                    },
                    false},
        raster_case{"no_height", [](cups_page_header2_t& h) { h.cupsHeight = 0; }, false},
        raster_case{"enormous_height", [](cups_page_header2_t& h) { h.cupsHeight = 0xFFFFFFF0; }},
        raster_case{"enormous_width",
                    [](cups_page_header2_t& h) {
                        h.cupsWidth = 0x10000000;
                        bytes_per_line(h);
                    },
                    false},
        raster_case{"600_dpi",
                    [](cups_page_header2_t& h) { h.HWResolution[0] = h.HWResolution[1] = 600; }},
        raster_case{"sixteen_bits",
                    [](cups_page_header2_t& h) {
                        // Three colors of 16 bits make 48 bits a pixel; both fields change
                        // together to keep the header consistent.
                        h.cupsBitsPerColor = 16;
                        h.cupsBitsPerPixel = 48;
                        bytes_per_line(h);
                    }},
        raster_case{"cmyk",
                    [](cups_page_header2_t& h) {
                        // Four colors at the unchanged 8 bits make 32 bits a pixel.
                        h.cupsColorSpace = CUPS_CSPACE_CMYK;
                        h.cupsNumColors = 4;
                        h.cupsBitsPerPixel = 32;
                        bytes_per_line(h);
                    }},
        raster_case{"one_bit",
                    [](cups_page_header2_t& h) {
                        h.cupsColorSpace = CUPS_CSPACE_SW;
                        h.cupsBitsPerColor = 1;
                        h.cupsBitsPerPixel = 1;
                        // Rounded up to whole bytes, as 9 pixels of one bit need 2 bytes;
                        // bytes_per_line would drop the remainder.
                        h.cupsBytesPerLine = (h.cupsWidth + 7) / 8;
                    }},
        raster_case{"one_bit_enormous_height",
                    [](cups_page_header2_t& h) {
                        h.cupsColorSpace = CUPS_CSPACE_SW;
                        h.cupsBitsPerColor = 1;
                        h.cupsBitsPerPixel = 1;
                        h.cupsBytesPerLine = (h.cupsWidth + 7) / 8;
                        // 4294967280 lines, just under the 32-bit limit: even with short one-bit
                        // lines, a page size worked out in 32 bits would wrap around.
                        h.cupsHeight = 0xFFFFFFF0;
                    }},
        raster_case{"lines_too_long", [](cups_page_header2_t& h) { h.cupsBytesPerLine += 3; }}),
    [](const testing::TestParamInfo<raster_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kt739::app::test
