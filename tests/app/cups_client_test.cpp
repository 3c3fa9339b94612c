// A real CUPS client of the application: a scheduler of the test's own (its own configuration,
// spool, cache, state and logs in the test's folder, a free loopback port) with a driverless
// queue made by lpadmin -m everywhere, and lp of a PDF and a PNG card through it, CUPS' filters
// converting the PDF; each job ends as the card on the application's file device. Skipped where
// the CUPS scheduler or its clients are not installed.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app_server.h"
#include "card_pdf.h"
#include "printer/stream.h"
#include "programs.h"
#include "test_documents.h"

namespace kt739::app::test {
namespace {

constexpr int portrait_width = 648, portrait_height = 1027;
// cupsd in the foreground on a folder and a port of its own. Run as root it hands jobs to its
// filters as the lp user, who must reach the spool and write the temporary folder.
class private_cups {
  public:
    private_cups(std::filesystem::path cupsd, std::filesystem::path folder)
        : folder_(std::move(folder)), port_(free_port()) {
        for (const char* sub : {"root", "spool", "cache", "state", "log", "tmp"}) {
            std::filesystem::create_directories(folder_ / sub);
        }
        const bool root = geteuid() == 0;
        const group* filters = root ? getgrnam("lp") : getgrgid(getgid());
        if (root && filters != nullptr) {
            chown((folder_ / "tmp").c_str(), 0, filters->gr_gid);
            chmod((folder_ / "tmp").c_str(), 01770);
        }
        std::ofstream(folder_ / "root" / "cups-files.conf")
            << "ServerRoot " << (folder_ / "root").string() << "\nRequestRoot "
            << (folder_ / "spool").string() << "\nCacheDir " << (folder_ / "cache").string()
            << "\nStateDir " << (folder_ / "state").string() << "\nTempDir "
            << (folder_ / "tmp").string() << "\nErrorLog "
            << (folder_ / "log" / "error_log").string() << "\nAccessLog "
            << (folder_ / "log" / "access_log").string() << "\nPageLog "
            << (folder_ / "log" / "page_log").string() << "\nSystemGroup "
            << (root || filters == nullptr ? "root" : filters->gr_name) << "\n";
        // No sharing, no browsing, no authentication: only this test talks to it, on loopback.
        std::ofstream(folder_ / "root" / "cupsd.conf")
            << "Listen 127.0.0.1:" << port_
            << "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
               "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        pid_ = start_program(cupsd,
                             {"-f", "-c", (folder_ / "root" / "cupsd.conf").string(), "-s",
                              (folder_ / "root" / "cups-files.conf").string()},
                             {}, folder_ / "cupsd.out", folder_ / "cupsd.err");
        using namespace std::chrono_literals;
        for (auto waited = 0ms; waited < 10s && !accepts_connections(port_); waited += 20ms) {
            std::this_thread::sleep_for(20ms);
        }
    }
    ~private_cups() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            EXPECT_EQ(wait_program(pid_, std::chrono::seconds(30)), 0) << log();
        }
    }
    private_cups(const private_cups&) = delete;
    private_cups& operator=(const private_cups&) = delete;

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // The queue's printer-make-and-model: "Local Raw Printer" until the scheduler has made and
    // loaded the queue's driverless PPD, which it does after lpadmin has returned.
    std::string queue_model(const std::string& queue) const {
        http_t* http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr);
        if (http == nullptr) {
            return {};
        }
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     ("ipp://" + host() + "/printers/" + queue).c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-make-and-model");
        ipp_t* response = cupsDoRequest(http, request, ("/printers/" + queue).c_str());
        const char* model = ippGetString(
            ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT), 0, nullptr);
        const std::string answer = model != nullptr ? model : "";
        ippDelete(response);
        httpClose(http);
        return answer;
    }
    bool running() const { return pid_ > 0 && accepts_connections(port_); }
    std::string log() const {
        std::error_code error;
        return std::filesystem::exists(folder_ / "log" / "error_log", error)
                   ? tools::read_file_text(folder_ / "log" / "error_log")
                   : std::string();
    }

  private:
    std::filesystem::path folder_;
    int port_;
    pid_t pid_ = 0;
};

class cups_client_test : public testing::Test {
  protected:
    void SetUp() override {
        cupsd_ = find_program("cupsd");
        lpadmin_ = find_program("lpadmin");
        lp_ = find_program("lp");
        if (!cupsd_ || !lpadmin_ || !lp_) {
            GTEST_SKIP() << "the CUPS scheduler (cups-daemon) or its clients (cups-client) are "
                            "not installed";
        }
        // The scheduler's filters run as another user, who must reach the spool.
        chmod(server.folder().path().c_str(), 0755);
        std::filesystem::create_directories(device());
        chmod(device().c_str(), 0755);
        server.add_printer("card", "file://" + device().string());
        cups_.emplace(*cupsd_, server.folder() / "cups");
        ASSERT_TRUE(cups_->running()) << cups_->log();
        const program_result added = client(
            *lpadmin_, {"-h", cups_->host(), "-p", "kt739", "-E", "-v",
                        "ipp://127.0.0.1:" + std::to_string(server.port()) + "/ipp/print/card",
                        "-m", "everywhere"});
        ASSERT_EQ(added.status, 0) << added.err << cups_->log();
        using namespace std::chrono_literals;
        for (auto waited = 0ms; waited < 30s && cups_->queue_model("kt739") == "Local Raw Printer";
             waited += 20ms) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_NE(cups_->queue_model("kt739"), "Local Raw Printer") << cups_->log();
        // CUPS 2.4 names the default size of a printer whose only media is borderless without
        // the ".Borderless" its one choice has, and falls back to Letter; the queue is told.
        // (Given with -m everywhere, -o makes lpadmin leave the queue raw.)
        const program_result sized = client(*lpadmin_, {"-h", cups_->host(), "-p", "kt739", "-o",
                                                        "PageSize=53.98x85.6mm.Borderless"});
        ASSERT_EQ(sized.status, 0) << sized.err << cups_->log();
    }

    std::filesystem::path device() const { return server.folder() / "device"; }

    program_result client(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments) {
        return run_program(program, arguments, {"HOME=" + server.folder().path().string()},
                           server.folder().path());
    }

    // lp of the file, titled; the card the device received once its stream is whole.
    printer::dot_image print_through_cups(const std::filesystem::path& file,
                                          const std::string& title) {
        const program_result queued =
            client(*lp_, {"-h", cups_->host(), "-d", "kt739", "-t", title, file.string()});
        EXPECT_EQ(queued.status, 0) << queued.err;
        using namespace std::chrono_literals;
        for (auto waited = 0ms; waited < 60s; waited += 50ms) {
            for (const auto& entry : std::filesystem::directory_iterator(device())) {
                if (!entry.path().filename().string().starts_with(title)) {
                    continue;
                }
                try {
                    const std::vector<std::uint8_t> bytes = tools::read_file_bytes(entry.path());
                    if (printer::parse_stream(bytes).pages.size() == 1) {
                        return tools::test::page_view(bytes, printer::orientation::portrait);
                    }
                } catch (const std::exception&) {
                    // Still being written.
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "no whole stream for " << title << " on the device\n"
                      << cups_->log() << server.log();
        return {};
    }

    static void expect_the_box(const printer::dot_image& page) {
        ASSERT_EQ(page.width, std::size_t(portrait_width));
        ASSERT_EQ(page.height, std::size_t(portrait_height));
        const box b = black_box;
        EXPECT_GT(tools::test::density(page, b.left + 8, b.top + 8, b.right - 8, b.bottom - 8),
                  0.99);
        EXPECT_EQ(tools::test::all_dots(page) -
                      tools::test::dots_in(page, b.left - 8, b.top - 8, b.right + 8, b.bottom + 8),
                  0u);
    }

    app_server server;
    std::optional<std::filesystem::path> cupsd_, lpadmin_, lp_;
    std::optional<private_cups> cups_;
};

TEST_F(cups_client_test, a_pdf_card_converted_by_cups_prints_the_card) {
    const std::filesystem::path pdf = server.folder() / "card.pdf";
    write_card_pdf(pdf, {black_box.left, black_box.top, black_box.right, black_box.bottom});
    expect_the_box(print_through_cups(pdf, "pdf-card"));
}

TEST_F(cups_client_test, a_png_card_through_cups_prints_the_card) {
    const std::filesystem::path png = server.folder() / "card.png";
    tools::test::write_png(png, portrait_width, portrait_height, false,
                           page_with_box(portrait_width, portrait_height));
    expect_the_box(print_through_cups(png, "png-card"));
}

} // namespace
} // namespace kt739::app::test
