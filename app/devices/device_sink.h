// The spooler sink that hands the driver's stream to PAPPL's device.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>
#include <optional>
#include <string>

#include "spooler/spooler_control.h"

namespace kt739::app {

// Writes through papplDeviceWrite. The device buffers what it is given, so a failure can show
// only when the buffer goes out: flush() sends it and checks, through the device's count of
// bytes written, that every byte this sink took reached the device, and that a printer at the
// other end of a connection took them. A connection that failed in an earlier job is made
// again; a device that could not be opened fails from the start, with its reason.
class device_sink final : public spooler::sink {
  public:
    explicit device_sink(pappl_device_t* device);
    std::optional<std::size_t> write(const std::uint8_t* bytes, std::size_t count) override;

    // Sends what the device holds; false when any byte taken so far did not reach the printer.
    bool flush();
    // Flushes and ends the job on the device; false when the printer dropped any of it.
    bool finish();
    // Why the first failure happened, or nothing.
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    std::size_t written_by_device() const;

    pappl_device_t* device_;
    std::size_t device_bytes_at_start_;
    std::size_t taken_ = 0;
    std::optional<std::string> failure_;
};

} // namespace kt739::app
