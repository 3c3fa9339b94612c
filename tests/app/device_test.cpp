// The printer application's devices when they fail and under a burst of jobs: a device that
// cannot be opened or whose printer drops the connection aborts its job with the reason and
// marks the printer, the server goes on and stops when told; jobs sent back to back all print,
// once each, in the order they were sent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "app_server.h"
#include "printer/stream.h"
#include "test_documents.h"

namespace kt739::app::test {
namespace {

constexpr int card_width = 648, card_height = 1027;

// A printer on a loopback port: it takes each connection, reads up to the bytes its policy
// gives for that connection (the first is 0) and closes it. What it read of a connection it was
// to read to the end is kept.
class loopback_printer {
  public:
    static constexpr std::size_t everything = SIZE_MAX;

    explicit loopback_printer(std::function<std::size_t(int connection)> bytes_read)
        : bytes_read_(std::move(bytes_read)) {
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
    ~loopback_printer() {
        stopping_ = true;
        // Wakes the accept.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    loopback_printer(const loopback_printer&) = delete;
    loopback_printer& operator=(const loopback_printer&) = delete;

    std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

    // The streams of the connections read to their end, once there are as many as asked for
    // or ten seconds have passed.
    std::vector<std::vector<std::uint8_t>> streams(std::size_t count) {
        std::unique_lock lock(mutex_);
        read_whole_.wait_for(lock, 10s, [&] { return streams_.size() >= count; });
        return streams_;
    }

  private:
    void serve() {
        for (int n = 0; !stopping_; ++n) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            const std::size_t limit = bytes_read_(n);
            std::vector<std::uint8_t> stream;
            std::uint8_t buffer[4096];
            ssize_t got = 0;
            while (stream.size() < limit &&
                   (got = read(connection, buffer,
                               std::min(sizeof(buffer), limit - stream.size()))) > 0) {
                stream.insert(stream.end(), buffer, buffer + got);
            }
            close(connection);
            if (limit == everything && got == 0) {
                std::lock_guard lock(mutex_);
                streams_.push_back(std::move(stream));
                read_whole_.notify_all();
            }
        }
    }

    std::function<std::size_t(int)> bytes_read_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable read_whole_;
    std::vector<std::vector<std::uint8_t>> streams_;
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

    // An operation on the printer that has no answer but its status.
    void printer_operation(ipp_op_t operation, const std::string& printer) {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     server.printer_uri(printer).c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "tester");
        http_t* http = httpConnect2("127.0.0.1", server.port(), nullptr, AF_INET,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr);
        ippDelete(cupsDoRequest(http, request, ("/ipp/print/" + printer).c_str()));
        EXPECT_EQ(cupsLastError(), IPP_STATUS_OK) << cupsLastErrorString();
        httpClose(http);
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

// A loopback port held, but not listened on, for the test's run, so that no other program takes
// it meanwhile: a connection to it is refused.
int port_nobody_listens_on() {
    static const int port = [] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        return int(ntohs(address.sin_port));
    }();
    return port;
}

// The printers the cases connect to, alive for the test's run.
loopback_printer& printer_closing_at_once() {
    static loopback_printer printer([](int) { return 0; });
    return printer;
}
loopback_printer& printer_closing_after_the_first_bytes() {
    static loopback_printer printer([](int) { return 1000; });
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
         return "socket://127.0.0.1:" + std::to_string(port_nobody_listens_on());
     },
     [](const std::filesystem::path&) {}, "Connection refused"},
    {"a_socket_whose_printer_closes_at_once",
     [](const std::filesystem::path&) { return printer_closing_at_once().uri(); },
     [](const std::filesystem::path&) {}, "broke"},
    {"a_socket_whose_printer_closes_after_the_first_bytes",
     [](const std::filesystem::path&) { return printer_closing_after_the_first_bytes().uri(); },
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

// Jobs of the same name on a folder device each get a file of their own: none replaces another.
TEST_F(device_test, jobs_of_one_name_on_a_folder_each_keep_their_file) {
    const std::filesystem::path cards = server.folder() / "cards";
    std::filesystem::create_directories(cards);
    server.add_printer("card", "file://" + cards.string());
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(print_card("card").state, IPP_JSTATE_COMPLETED);
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(cards)) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 3u);
    for (const std::filesystem::path& file : files) {
        EXPECT_EQ(printer::parse_stream(tools::read_file_bytes(file)).pages.size(), 1u) << file;
    }
}

// PAPPL keeps a printer's connection from job to job while jobs wait: the job after the one
// whose connection the printer dropped connects again and prints.
TEST_F(device_test, a_connection_the_printer_dropped_is_made_again_for_the_next_job) {
    loopback_printer printer(
        [](int connection) { return connection == 0 ? 0 : loopback_printer::everything; });
    server.add_printer("card", printer.uri());
    // Both jobs wait until the printer is resumed, so that the second is queued when the first
    // ends.
    printer_operation(IPP_OP_PAUSE_PRINTER, "card");
    const int first = server.print("card", card_, "image/png");
    const int second = server.print("card", card_, "image/png");
    printer_operation(IPP_OP_RESUME_PRINTER, "card");
    EXPECT_EQ(server.wait_for_job("card", first).state, IPP_JSTATE_ABORTED);
    EXPECT_EQ(server.wait_for_job("card", second).state, IPP_JSTATE_COMPLETED) << server.log();
    const std::vector<std::vector<std::uint8_t>> streams = printer.streams(1);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(printer::parse_stream(streams[0]).pages.size(), 1u);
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
