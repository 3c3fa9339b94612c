// Shared helpers of the spooler stand-in's tests: printers removed at the end, stored records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/kernel.h"
#include "spooler/spooler_control.h"

namespace spooler_test {

// A stored DEVMODEW of dmSize 220 followed by `extra` driver-extra bytes 0, 1, 2, ...
inline std::vector<std::uint8_t> MakeDevmode(WORD extra, WORD size = sizeof(DEVMODEW)) {
    std::vector<std::uint8_t> bytes(std::size_t(size) + extra, 0);
    DEVMODEW header{};
    header.dmSpecVersion = 0x0401;
    header.dmSize = size;
    header.dmDriverExtra = extra;
    header.dmFields = 0x1234;
    std::memcpy(bytes.data(), &header, std::min<std::size_t>(sizeof(header), bytes.size()));
    for (std::size_t i = size; i < bytes.size(); ++i) {
        bytes[i] = std::uint8_t(i - size);
    }
    return bytes;
}

class SpoolerTest : public ::testing::Test {
  protected:
    HANDLE Add(kt739::spooler::printer_config config,
               std::shared_ptr<kt739::spooler::sink> out = nullptr) {
        HANDLE printer = kt739::spooler::add_printer(std::move(config), std::move(out));
        printers_.push_back(printer);
        return printer;
    }
    void TearDown() override {
        for (HANDLE printer : printers_) {
            kt739::spooler::remove_printer(printer);
        }
    }

  private:
    std::vector<HANDLE> printers_;
};

} // namespace spooler_test
