// The spooler stand-in used from several threads at once.
#include <thread>

#include "spooler_fixture.h"

namespace {

using namespace kt739::spooler;

class SpoolerThreadsTest : public spooler_test::SpoolerTest {};

TEST_F(SpoolerThreadsTest, PrintersServeConcurrentWritersAndQueries) {
    constexpr int printers = 4;
    constexpr int writers_per_printer = 3;
    constexpr int writes = 200;
    std::vector<HANDLE> handles;
    std::vector<std::shared_ptr<memory_sink>> sinks;
    for (int p = 0; p < printers; ++p) {
        printer_config config;
        config.name = u"KT739 #" + std::u16string(1, char16_t(u'0' + p));
        config.devmode = spooler_test::MakeDevmode(168);
        sinks.push_back(std::make_shared<memory_sink>());
        handles.push_back(Add(config, sinks.back()));
        // Each call offers five bytes but the script accepts three, so one write leaves exactly
        // (p, w, 0) in the sink.
        set_write_script(handles.back(), {3});
    }
    std::vector<std::thread> threads;
    // Each query thread increments only its own element, so the counters need no lock; they are
    // read after the joins.
    std::vector<int> query_failures(printers, 0);
    for (int p = 0; p < printers; ++p) {
        for (int w = 0; w < writers_per_printer; ++w) {
            // The loop counters are captured by value because they change while the thread runs;
            // handles is already complete and no longer grows.
            threads.emplace_back([&, p, w] {
                const BYTE bytes[5] = {BYTE(p), BYTE(w), 0, 0, 0};
                for (int i = 0; i < writes; ++i) {
                    DWORD written = 0;
                    WritePrinter(handles[p], const_cast<BYTE*>(bytes), 5, &written);
                }
            });
        }
        threads.emplace_back([&, p] {
            for (int i = 0; i < writes; ++i) {
                DWORD needed = 0;
                GetPrinterW(handles[p], 2, nullptr, 0, &needed);
                // Eight-byte elements give the record the alignment its pointers need. The size
                // rounds up: 13 needed bytes become two elements.
                std::vector<std::uint64_t> buffer((needed + 7) / 8);
                if (!GetPrinterW(handles[p], 2, reinterpret_cast<LPBYTE>(buffer.data()), needed,
                                 &needed)) {
                    ++query_failures[p];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int p = 0; p < printers; ++p) {
        EXPECT_EQ(query_failures[p], 0);
        EXPECT_EQ(write_calls(handles[p]), std::uint64_t(writers_per_printer * writes));
        EXPECT_EQ(get_printer_calls(handles[p]), std::uint64_t(2 * writes));
        // Each call took its first three bytes: (printer, writer, 0), never interleaved.
        const std::vector<std::uint8_t> bytes = sinks[p]->bytes();
        // 3 bytes x 3 writers x 200 writes is 1800. A wrong size must stop here, since the loop
        // below reads whole triples.
        ASSERT_EQ(bytes.size(), std::size_t(3 * writers_per_printer * writes));
        std::vector<int> per_writer(writers_per_printer, 0);
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            EXPECT_EQ(bytes[i], p);
            ASSERT_LT(bytes[i + 1], writers_per_printer);
            EXPECT_EQ(bytes[i + 2], 0);
            ++per_writer[bytes[i + 1]];
        }
        EXPECT_EQ(per_writer, std::vector<int>(writers_per_printer, writes));
    }
}

TEST_F(SpoolerThreadsTest, PrintersCanBeAddedAndRemovedWhileOthersWork) {
    HANDLE steady = Add({});
    std::thread churn([] {
        for (int i = 0; i < 300; ++i) {
            // Calls add_printer directly, because the fixture's Add would change its handle list
            // from a second thread; this thread therefore removes each printer itself.
            HANDLE printer = add_printer({});
            DWORD needed = 0;
            GetPrinterW(printer, 5, nullptr, 0, &needed);
            remove_printer(printer);
        }
    });
    int failures = 0;
    for (int i = 0; i < 300; ++i) {
        BYTE byte = 1;
        DWORD written = 0;
        if (!WritePrinter(steady, &byte, 1, &written) || written != 1) {
            ++failures;
        }
    }
    churn.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(write_calls(steady), 300u);
}

} // namespace
