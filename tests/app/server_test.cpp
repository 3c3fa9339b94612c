// The printer application as a server: loopback sockets, state kept across restarts, jobs in
// every format printed through the driver to a file device and read back by the printer's
// decoder, the program's own bytes, and failures told as they are.
#include <gtest/gtest.h>

#include <sys/un.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_server.h"
#include "commands/preview_command.h"
#include "printer/raster.h"
#include "printer/stream.h"
#include "test_documents.h"
#include "tools/program_runner.h"

namespace kt739::app::test {
namespace {

// The card in dots, upright. Landscape tests swap the two numbers.
constexpr int portrait_width = 648, portrait_height = 1027;

// GoogleTest builds a new fixture for each test, so every test has its own server and its job
// names count from job-1 again.
class server_test : public testing::Test {
  protected:
    // A folder device of its own for the printer: each job leaves a file named after it.
    std::string add_printer(const std::string& name) {
        const std::filesystem::path folder = server.folder() / ("device-" + name);
        // The folder is made before the printer is added, so the device address already names a
        // directory when the server gets it.
        std::filesystem::create_directories(folder);
        server.add_printer(name, "file://" + folder.string());
        return name;
    }

    // Finds a job's output by the start of the file name, which is the job's name; whatever
    // follows the name is ignored. The first match is returned, so tests that read files back need
    // a distinct name for each job on a printer.
    std::vector<std::uint8_t> job_bytes(const std::string& printer, const std::string& job_name) {
        for (const auto& entry :
             std::filesystem::directory_iterator(server.folder() / ("device-" + printer))) {
            if (entry.path().filename().string().starts_with(job_name)) {
                return tools::read_file_bytes(entry.path());
            }
        }
        // ASSERT macros can't be used in a function that returns a value, so the failure is
        // recorded and an empty result returned; the caller runs on with no bytes.
        ADD_FAILURE() << "no device file for " << job_name;
        return {};
    }

    // Prints and waits; the device's bytes of a completed job.
    std::vector<std::uint8_t> print_and_read(const std::string& printer,
                                             const std::filesystem::path& file,
                                             const std::string& format,
                                             std::vector<job_attribute> attributes = {}) {
        const std::string name = "job-" + std::to_string(++jobs_);
        // The attributes were taken by value, so adding the job's name leaves the caller's list as
        // it was.
        attributes.push_back(job_name(name));
        const int id = server.print(printer, file, format, attributes);
        EXPECT_GT(id, 0) << cupsLastErrorString();
        // The device file is read only after the job has reached its end, since before that it
        // could be absent or incomplete.
        const job_outcome outcome = server.wait_for_job(printer, id);
        EXPECT_EQ(outcome.state, IPP_JSTATE_COMPLETED) << outcome.message << "\n" << server.log();
        return job_bytes(printer, name);
    }

    app_server server;
    int jobs_ = 0;
};

// Reads the kernel's own socket tables instead of trying to connect, so a socket bound to an
// outside address is found as well. Addresses are returned in the tables' hexadecimal form,
// without the port. IPv4 and IPv6 sockets stand in separate tables, so both are read.
std::vector<std::string> listening_addresses(int port) {
    std::vector<std::string> addresses;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first line of each table holds the column headings.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const std::size_t colon = local.rfind(':');
            // State 0A is a listening socket; connections that merely use the port have other
            // states and are passed over. The port follows the last colon in hexadecimal:
            // 0100007F:1F90 is port 8080.
            if (state == "0A" && std::stoi(local.substr(colon + 1), nullptr, 16) == port) {
                addresses.push_back(local.substr(0, colon));
            }
        }
    }
    return addresses;
}

TEST_F(server_test, listens_on_the_loopback_addresses_only) {
    const std::vector<std::string> addresses = listening_addresses(server.port());
    // Without this, a port nobody listens on would give an empty list and the loop below would
    // pass without checking anything.
    ASSERT_FALSE(addresses.empty());
    for (const std::string& address : addresses) {
        // 127.0.0.1 and ::1 as the kernel's tables write them.
        EXPECT_TRUE(address == "0100007F" || address == "00000000000000000000000001000000")
            << address;
    }
}

TEST_F(server_test, serves_no_log_to_anyone) {
    EXPECT_EQ(server.http_get_status("/logfile.txt"), int(HTTP_STATUS_NOT_FOUND));
    EXPECT_EQ(server.http_get_status("/logs"), int(HTTP_STATUS_NOT_FOUND));
}

TEST_F(server_test, serves_the_printers_web_pages) {
    // The /card pages exist only for a printer of that name, so it is added before they are
    // fetched.
    add_printer("card");
    for (const char* page : {"/", "/card", "/card/media", "/card/printing", "/card/jobs"}) {
        EXPECT_EQ(server.http_get_status(page), int(HTTP_STATUS_OK)) << page;
    }
    EXPECT_TRUE(accepts_connections(server.port()));
}

// The add-printer page looks for network printers through the DNS-SD daemon, whose library
// aborts the process when the daemon is not running; with or without it, the page loads and the
// server stays.
TEST_F(server_test, the_add_printer_page_leaves_the_server_running_with_or_without_dns_sd) {
    EXPECT_EQ(server.http_get_status("/addprinter"), int(HTTP_STATUS_OK));
    // A separate client command has to get an answer after the page was served, which shows that
    // the process outlived the request.
    const command_result printers = server.run({"printers", "-u", server.system_uri()});
    EXPECT_EQ(printers.status, 0) << printers.err << server.log();
}

TEST_F(server_test, keeps_its_printers_in_the_state_folder_across_restarts) {
    add_printer("kept");
    server.stop();
    // Looked for while the server is stopped, so the file is what the first run left behind and
    // not something the restart wrote.
    EXPECT_TRUE(std::filesystem::exists(server.state_folder() / "kt739-printer-app.state"));
    server.start();
    const command_result printers = server.run({"printers", "-u", server.system_uri()});
    EXPECT_EQ(printers.status, 0) << printers.err;
    // The printer isn't added again after the restart, so its name can only come from the saved
    // state.
    EXPECT_NE(printers.out.find("kept"), std::string::npos) << printers.out;
}

// The sockets and logs in the folder that is the server's TMPDIR, where PAPPL puts its domain
// socket and its default log.
std::vector<std::string> sockets_and_logs(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".sock") || name.ends_with(".log")) {
            found.push_back(name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Without a log-file the log goes to the state folder, and a clean stop takes the socket away.
TEST_F(server_test, a_clean_stop_leaves_no_socket_or_log_in_the_temporary_folder) {
    server.stop();
    server.start({"-o", "log-file="});
    EXPECT_EQ(sockets_and_logs(server.folder().path()),
              (std::vector<std::string>{"kt739-printer-app.sock", "server.log"}));
    server.stop();
    EXPECT_EQ(sockets_and_logs(server.folder().path()), std::vector<std::string>{"server.log"});
    EXPECT_GT(std::filesystem::file_size(server.state_folder() / "kt739-printer-app.log"), 0u);
}

// A server started while another ran takes the socket's path over; the first one, stopping,
// leaves the socket alone. The test stands in for the second server.
TEST_F(server_test, a_stopping_server_leaves_a_socket_another_listens_on) {
    const std::filesystem::path path = server.folder() / "kt739-printer-app.sock";
    ASSERT_TRUE(std::filesystem::remove(path));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0)
        << std::strerror(errno);
    ASSERT_EQ(listen(fd, 1), 0);
    server.stop();
    EXPECT_TRUE(std::filesystem::exists(path));
    close(fd);
}

// The card as designed. The one-bit mode's landscape pages come turned by the driver itself,
// the way LandscapeRotation 0 turns them.
printer::dot_image card_view(const std::vector<std::uint8_t>& bytes, bool landscape, bool mono) {
    // Landscape and one-bit together take the longer way below; the other three combinations are
    // left to page_view with the matching orientation.
    if (!(landscape && mono)) {
        return tools::test::page_view(bytes, landscape ? printer::orientation::landscape
                                                       : printer::orientation::portrait);
    }
    const printer::document document = printer::parse_stream(bytes);
    // An EXPECT doesn't leave the function, so the empty check after it is what keeps pages[0]
    // from being read when the stream holds no page.
    EXPECT_EQ(document.pages.size(), 1u);
    if (document.pages.empty()) {
        return {};
    }
    const printer::frame_geometry geometry =
        printer::card_geometry(printer::orientation::landscape);
    // If the frame can't be turned back, an empty image is returned, and the caller's check of the
    // page size fails instead of this function.
    return tools::turned_back(printer::rasterize_frame(document.pages[0], geometry), geometry, 0)
        .value_or(printer::dot_image{});
}

struct print_case {
    const char* name;
    const char* format; // png, jpeg, bare_jpeg (no JFIF segment), srgb_8 or sgray_8
    int dpi;            // of PWG raster
    bool landscape;
    bool mono;
};

void PrintTo(const print_case& c, std::ostream* out) {
    *out << c.name;
}

// The server fixture already derives from testing::Test, so the parameter comes from
// WithParamInterface, which doesn't; TestWithParam would bring in that base a second time.
class print_test : public server_test, public testing::WithParamInterface<print_case> {};

TEST_P(print_test, prints_the_card_the_document_shows) {
    const print_case& c = GetParam();
    const std::string printer = add_printer("card");
    const int width = c.landscape ? portrait_height : portrait_width;
    const int height = c.landscape ? portrait_width : portrait_height;
    const std::vector<std::uint8_t> picture = page_with_box(width, height);
    const std::filesystem::path file = server.folder() / "document";
    std::string format;
    if (std::strcmp(c.format, "png") == 0) {
        tools::test::write_png(file, width, height, false, picture);
        format = "image/png";
    } else if (std::strcmp(c.format, "jpeg") == 0) {
        write_jpeg(file, width, height, picture);
        format = "image/jpeg";
    } else if (std::strcmp(c.format, "bare_jpeg") == 0) {
        // Named by no format, as the submit sub-command sends it: typed by its bytes.
        write_jpeg(file, width, height, picture, false);
        format = "application/octet-stream";
    } else {
        // Raster comes on the portrait card; a landscape page turned onto it.
        write_pwg(file, c.format, c.dpi, portrait_width, portrait_height,
                  c.landscape ? turned_counter_clockwise(picture, width, height) : picture);
        format = "image/pwg-raster";
    }
    std::vector<job_attribute> attributes = {
        enumeration("orientation-requested",
                    c.landscape ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT),
        keyword("print-color-mode", c.mono ? "monochrome" : "color")};
    const printer::dot_image page =
        card_view(print_and_read(printer, file, format, attributes), c.landscape, c.mono);
    ASSERT_EQ(page.width, std::size_t(width));
    ASSERT_EQ(page.height, std::size_t(height));
    // Black prints inside the box and white nowhere outside it; the edges may move by the
    // scaling of a 300 dpi raster.
    const box b = black_box;
    EXPECT_GT(tools::test::density(page, b.left + 8, b.top + 8, b.right - 8, b.bottom - 8), 0.99);
    EXPECT_EQ(tools::test::all_dots(page) -
                  tools::test::dots_in(page, b.left - 8, b.top - 8, b.right + 8, b.bottom + 8),
              0u);
}

INSTANTIATE_TEST_SUITE_P(
    app, print_test,
    testing::Values(print_case{"png_portrait_color", "png", 0, false, false},
                    print_case{"png_landscape_color", "png", 0, true, false},
                    print_case{"png_portrait_monochrome", "png", 0, false, true},
                    print_case{"jpeg_portrait_color", "jpeg", 0, false, false},
                    print_case{"jpeg_landscape_monochrome", "jpeg", 0, true, true},
                    print_case{"jpeg_without_jfif_typed_by_its_bytes", "bare_jpeg", 0, false,
                               false},
                    print_case{"pwg_srgb_305_portrait_color", "srgb_8", 305, false, false},
                    print_case{"pwg_sgray_305_landscape_monochrome", "sgray_8", 305, true, true},
                    print_case{"pwg_srgb_300_portrait_color", "srgb_8", 300, false, false},
                    print_case{"pwg_sgray_300_landscape_color", "sgray_8", 300, true, false}),
    [](const testing::TestParamInfo<print_case>& info) { return std::string(info.param.name); });

struct same_bytes_case {
    const char* name;
    bool jpeg;
    bool landscape;
    bool mono;
    const char* content; // print-content-optimize, or nullptr for none
    const char* dither;  // the program's --dither that gives the same bytes
};

void PrintTo(const same_bytes_case& c, std::ostream* out) {
    *out << c.name;
}

class same_bytes_test : public server_test, public testing::WithParamInterface<same_bytes_case> {};

// A colour image is a photo unless the job says otherwise, dithered as the program dithers an
// image by default; a monochrome one, or one the job calls graphics, is the driver's halftoning
// of its gray levels.
TEST_P(same_bytes_test, an_image_card_gives_the_bytes_kt739_print_gives) {
    const same_bytes_case& c = GetParam();
    const std::string printer = add_printer("card");
    const int width = c.landscape ? portrait_height : portrait_width;
    const int height = c.landscape ? portrait_width : portrait_height;
    // Gray levels as well as black, so that the halftoning shows in the bytes.
    std::vector<std::uint8_t> picture = page_with_box(width, height);
    for (int y = 500 % height; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::memset(&picture[std::size_t((y * width + x) * 3)], (x + y) % 256, 3);
        }
    }
    const std::filesystem::path image = server.folder() / (c.jpeg ? "card.jpg" : "card.png");
    if (c.jpeg) {
        write_jpeg(image, width, height, picture);
    } else {
        tools::test::write_png(image, width, height, false, picture);
    }
    std::vector<job_attribute> attributes = {
        enumeration("orientation-requested",
                    c.landscape ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT),
        keyword("print-color-mode", c.mono ? "monochrome" : "color")};
    if (c.content != nullptr) {
        attributes.push_back(keyword("print-content-optimize", c.content));
    }
    const std::vector<std::uint8_t> through_app =
        print_and_read(printer, image, c.jpeg ? "image/jpeg" : "image/png", attributes);

    const std::filesystem::path reference = server.folder() / "reference.prn";
    const tools::test::scratch_folder program_folder;
    const tools::test::run_result printed = tools::test::run(
        program_folder,
        {"print", image.string(), c.mono ? "--mono" : "--color", "--orientation",
         c.landscape ? "landscape" : "portrait", "--set", "HalftoneMode=2", "--set",
         "Threshold=128", "--set", "OffsetFirst=0", "--set", "OffsetSecond=0", "--set",
         "LandscapeRotation=0", "--dither", c.dither, "-o", reference.string()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(through_app, tools::read_file_bytes(reference));
}

INSTANTIATE_TEST_SUITE_P(
    app, same_bytes_test,
    testing::Values(
        same_bytes_case{"png_portrait_color", false, false, false, nullptr, "diffusion"},
        same_bytes_case{"png_landscape_color", false, true, false, nullptr, "diffusion"},
        same_bytes_case{"png_portrait_monochrome", false, false, true, nullptr, "printer"},
        same_bytes_case{"png_portrait_color_photo", false, false, false, "photo", "diffusion"},
        same_bytes_case{"png_portrait_color_graphic", false, false, false, "graphic", "printer"},
        same_bytes_case{"jpeg_portrait_color", true, false, false, nullptr, "diffusion"},
        same_bytes_case{"jpeg_landscape_color_text", true, true, false, "text", "printer"}),
    [](const testing::TestParamInfo<same_bytes_case>& info) {
        return std::string(info.param.name);
    });

TEST_F(server_test, copies_are_the_printers_through_the_copy_count_not_repeated_pages) {
    const std::string printer = add_printer("card");
    const std::filesystem::path png = server.folder() / "card.png";
    tools::test::write_png(png, portrait_width, portrait_height, false,
                           page_with_box(portrait_width, portrait_height));
    const printer::document document =
        printer::parse_stream(print_and_read(printer, png, "image/png", {integer("copies", 3)}));
    // One page whose copy count is 3 is told apart from three pages of one copy each. The page
    // count is asserted first because pages[0] is read next.
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(document.pages[0].copies, 3);
}

TEST_F(server_test, a_device_that_fails_to_write_aborts_the_job_and_marks_the_printer) {
    // On Linux, /dev/full opens normally and fails each write with "no space left", so the error
    // arises while printing and not when the printer is added. The fixture's add_printer isn't
    // used because it would give the printer a folder.
    server.add_printer("full", "file:///dev/full");
    const std::filesystem::path png = server.folder() / "card.png";
    tools::test::write_png(png, portrait_width, portrait_height, false,
                           page_with_box(portrait_width, portrait_height));
    // The server must accept the job, since the failure is expected later. print_and_read doesn't
    // suit this test: it expects a completed job and a device file.
    const int id = server.print("full", png, "image/png");
    ASSERT_GT(id, 0);
    const job_outcome outcome = server.wait_for_job("full", id);
    EXPECT_EQ(outcome.state, IPP_JSTATE_ABORTED);
    EXPECT_TRUE(outcome.has_reason("aborted-by-system"));
    EXPECT_NE(outcome.message.find("Writing to the printer failed"), std::string::npos)
        << outcome.message;
    // The page never reached the device whole, so it must not be counted as printed.
    EXPECT_EQ(outcome.impressions_completed, 0);
    const std::vector<std::string> reasons = server.printer_reasons("full");
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), "other"), reasons.end());
}

TEST_F(server_test, a_job_in_a_format_it_cannot_print_is_refused_and_the_server_stays_up) {
    const std::string printer = add_printer("card");
    const std::filesystem::path pdf = server.folder() / "card.pdf";
    std::ofstream(pdf) << "%PDF-1.4\n%%EOF\n";
    ipp_status_t status = IPP_STATUS_OK;
    EXPECT_EQ(server.print(printer, pdf, "application/pdf", {}, &status), 0);
    EXPECT_EQ(status, IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED);
    const std::filesystem::path png = server.folder() / "card.png";
    tools::test::write_png(png, portrait_width, portrait_height, false,
                           page_with_box(portrait_width, portrait_height));
    EXPECT_FALSE(print_and_read(printer, png, "image/png").empty());
}

// Jobs that arrive while others end make PAPPL start two jobs on one printer at once, which
// share its device until the first closes it.
TEST_F(server_test, jobs_sent_at_once_by_several_clients_each_print_once) {
    const std::string printer = add_printer("card");
    const std::filesystem::path jpeg = server.folder() / "card.jpg";
    write_jpeg(jpeg, portrait_width, portrait_height,
               page_with_box(portrait_width, portrait_height));
    constexpr int clients = 4, jobs_per_client = 15;
    // The outer vector gets its full size before the threads start and each thread appends to its
    // own inner vector, so no lock is needed. Growing the outer one while they run would break
    // this.
    std::vector<std::vector<int>> ids(clients);
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        // The client number is captured by value because the loop changes it while the threads
        // run. The rest is captured by reference and outlives them, as they are joined below.
        threads.emplace_back([&, client] {
            for (int n = 0; n < jobs_per_client; ++n) {
                // The name joins client and job number, such as burst-2-14, so no two jobs share
                // one and the files can be counted at the end.
                const std::string name =
                    "burst-" + std::to_string(client) + "-" + std::to_string(n);
                ids[client].push_back(server.print(printer, jpeg, "image/jpeg", {job_name(name)}));
            }
        });
    }
    // Joining comes before the numbers are read, because until then the threads may still be
    // adding to them.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::vector<int>& client_ids : ids) {
        for (const int id : client_ids) {
            // Asked before each wait, so that a server that has died is reported at once with its
            // log instead of through the jobs that follow.
            ASSERT_TRUE(accepts_connections(server.port())) << server.log();
            ASSERT_GT(id, 0);
            const job_outcome outcome = server.wait_for_job(printer, id);
            EXPECT_EQ(outcome.state, IPP_JSTATE_COMPLETED) << id << ": " << outcome.message;
        }
    }
    // The empty braces stand for a default-built directory_iterator, which marks the end, so the
    // distance is the number of entries in the folder.
    const auto files =
        std::distance(std::filesystem::directory_iterator(server.folder() / "device-card"), {});
    // Four clients with 15 jobs each make 60 files. Fewer would mean that jobs were lost or shared
    // a file, and more that one was written twice.
    EXPECT_EQ(files, clients * jobs_per_client);
}

} // namespace
} // namespace kt739::app::test
