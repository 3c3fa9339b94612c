// The printer application's devices when they fail and under a burst of jobs: a device that
// cannot be opened or whose printer drops the connection aborts its job with the reason and
// marks the printer, the server goes on and stops when told; jobs sent back to back all print,
// once each, in the order they were sent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app_server.h"
#include "printer/stream.h"
#include "test_documents.h"

namespace kt739::app::test {
namespace {

constexpr int card_width = 648, card_height = 1027;

// A printer on a loopback port that takes each connection, reads up to the bytes given of it
// and closes it.
class closing_printer {
  public:
    explicit closing_printer(std::size_t bytes_read) : bytes_read_(bytes_read) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(listen(listener_, 8), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~closing_printer() {
        stopping_ = true;
        // Wakes the accept.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    closing_printer(const closing_printer&) = delete;
    closing_printer& operator=(const closing_printer&) = delete;

    int port() const { return port_; }

  private:
    void serve() {
        while (!stopping_) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            std::vector<char> buffer(bytes_read_);
            for (std::size_t got = 0; got < bytes_read_;) {
                const ssize_t n = read(connection, buffer.data() + got, bytes_read_ - got);
                if (n <= 0) {
                    break;
                }
                got += std::size_t(n);
            }
            close(connection);
        }
    }

    std::size_t bytes_read_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

class device_test : public testing::Test {
  protected:
    device_test() {
        tools::test::write_png(card_, card_width, card_height, false,
                               page_with_box(card_width, card_height));
    }

    // Prints the card and waits for the job to end.
    job_outcome print_card(const std::string& printer,
                           const std::vector<job_attribute>& attributes = {}) {
        const int id = server.print(printer, card_, "image/png", attributes);
        EXPECT_GT(id, 0) << cupsLastErrorString();
        return server.wait_for_job(printer, id);
    }

    app_server server;
    std::filesystem::path card_ = server.folder() / "card.png";
};

struct failing_case {
    const char* name;
    // Makes the device URI; run before the printer is added, and given the test's folder.
    std::function<std::string(const std::filesystem::path&)> device;
    // Run after the printer is added and before it prints.
    std::function<void(const std::filesystem::path&)> break_it;
    const char* message; // a part of the job's message
};

void PrintTo(const failing_case& c, std::ostream* out) {
    *out << c.name;
}

// The printers the cases connect to, alive for the test's run.
closing_printer& printer_closing_at_once() {
    static closing_printer printer(0);
    return printer;
}
closing_printer& printer_closing_after_the_first_bytes() {
    static closing_printer printer(1000);
    return printer;
}

const failing_case failing_cases[] = {
    {"a_folder_removed_after_the_printer_was_added",
     [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder / "gone" / "cards");
         return "file://" + (folder / "gone" / "cards").string();
     },
     [](const std::filesystem::path& folder) { std::filesystem::remove_all(folder / "gone"); },
     "No such file or directory"},
    {"a_socket_nobody_listens_on",
     [](const std::filesystem::path&) {
         return "socket://127.0.0.1:" + std::to_string(free_port());
     },
     [](const std::filesystem::path&) {}, "Connection refused"},
    {"a_socket_whose_printer_closes_at_once",
     [](const std::filesystem::path&) {
         return "socket://127.0.0.1:" + std::to_string(printer_closing_at_once().port());
     },
     [](const std::filesystem::path&) {}, "broke"},
    {"a_socket_whose_printer_closes_after_the_first_bytes",
     [](const std::filesystem::path&) {
         return "socket://127.0.0.1:" +
                std::to_string(printer_closing_after_the_first_bytes().port());
     },
     [](const std::filesystem::path&) {}, "broke"},
};

class failing_device_test : public device_test, public testing::WithParamInterface<failing_case> {};

TEST_P(failing_device_test, aborts_the_job_with_the_reason_marks_the_printer_and_stays_up) {
    const failing_case& c = GetParam();
    server.add_printer("failing", c.device(server.folder().path()));
    c.break_it(server.folder().path());
    const job_outcome outcome = print_card("failing");
    EXPECT_EQ(outcome.state, IPP_JSTATE_ABORTED) << server.log();
    EXPECT_TRUE(outcome.has_reason("aborted-by-system"));
    EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
    const std::vector<std::string> reasons = server.printer_reasons("failing");
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), "other"), reasons.end());

    // The next job on a working printer prints, and the server stops when told.
    std::filesystem::create_directories(server.folder() / "cards");
    server.add_printer("working", "file://" + (server.folder() / "cards").string());
    EXPECT_EQ(print_card("working").state, IPP_JSTATE_COMPLETED);
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(app, failing_device_test, testing::ValuesIn(failing_cases),
                         [](const testing::TestParamInfo<failing_case>& info) {
                             return std::string(info.param.name);
                         });

// A printer whose folder is back after a failure prints again, and its reason goes.
TEST_F(device_test, a_device_that_works_again_clears_the_printers_reason) {
    const std::filesystem::path cards = server.folder() / "later" / "cards";
    std::filesystem::create_directories(cards);
    server.add_printer("card", "file://" + cards.string());
    std::filesystem::remove_all(server.folder() / "later");
    EXPECT_EQ(print_card("card").state, IPP_JSTATE_ABORTED);
    std::filesystem::create_directories(cards);
    EXPECT_EQ(print_card("card").state, IPP_JSTATE_COMPLETED);
    const std::vector<std::string> reasons = server.printer_reasons("card");
    EXPECT_EQ(std::find(reasons.begin(), reasons.end(), "other"), reasons.end());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cards), {}), 1);
}

// Jobs sent one after another without waiting: each job's copy count is its place in the
// burst, and the device, one file every job appends to, holds them in that order.
TEST_F(device_test, jobs_sent_back_to_back_print_once_each_in_the_order_sent) {
    const std::filesystem::path device = server.folder() / "cards.prn";
    std::ofstream(device).close();
    server.add_printer("card", "file://" + device.string());
    constexpr int jobs = 50;
    std::vector<int> ids;
    for (int n = 1; n <= jobs; ++n) {
        ids.push_back(server.print("card", card_, "image/png", {integer("copies", n)}));
        ASSERT_GT(ids.back(), 0) << cupsLastErrorString();
    }
    for (const int id : ids) {
        const job_outcome outcome = server.wait_for_job("card", id, 60s);
        EXPECT_EQ(outcome.state, IPP_JSTATE_COMPLETED) << id << ": " << outcome.message;
    }
    const printer::document document = printer::parse_stream(tools::read_file_bytes(device));
    ASSERT_EQ(document.pages.size(), std::size_t(jobs));
    for (int n = 1; n <= jobs; ++n) {
        EXPECT_EQ(document.pages[std::size_t(n - 1)].copies, n) << "page " << n;
    }
}

} // namespace
} // namespace kt739::app::test
