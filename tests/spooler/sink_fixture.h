// The fixture of the sink tests: a fresh folder of its own for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "spooler/spooler_control.h"

namespace kt739::spooler::test {

namespace fs = std::filesystem;

class SinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
            const fs::path dir =
                fs::temp_directory_path() / ("kt739-sink-" + std::to_string(random()));
            // False means the folder already exists, so another random name is tried, up to 100
            // times. dir_ is set only to a folder this test made, which matters because TearDown
            // deletes it with everything in it.
            if (fs::create_directory(dir)) {
                dir_ = dir;
            }
        }
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Stream buffer iterators do not skip whitespace, so each byte comes back. A file that cannot
    // be opened reads as empty.
    static std::vector<std::uint8_t> Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

} // namespace kt739::spooler::test
