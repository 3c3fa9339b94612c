// One palette asked for nearest entries by eight threads at once: each thread gets the plain
// search's answers while the others fill and displace the remembered ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "engine/blit_test_support.h"
#include "engine/palette.h"

namespace kt739::engine {
namespace {

TEST(SharedPalette, ThreadsAskingAtOnceGetTheSearchesAnswers) {
    std::mt19937 random(17);
    std::vector<ULONG> entries(256);
    for (ULONG& entry : entries) {
        entry = random() & 0x00FFFFFF;
    }
    const palette pal = palette::indexed(entries);
    // Colours shared by every thread, more than the remembered table holds.
    std::vector<ULONG> colours(2 * nearest_cache::slot_count);
    for (ULONG& colour : colours) {
        colour = random() & 0x00FFFFFF;
    }
    constexpr std::size_t thread_count = 8;
    std::vector<std::size_t> wrong(thread_count, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the colours from its own starting place, twice.
            for (std::size_t i = 0; i < 2 * colours.size(); ++i) {
                const ULONG colour = colours[(i + t * 997) % colours.size()];
                if (pal.index_of(colour) != test::reference_nearest(entries, colour)) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<std::size_t>(thread_count, 0));
}

} // namespace
} // namespace kt739::engine
