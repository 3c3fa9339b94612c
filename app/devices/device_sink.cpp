// Writing the driver's stream to PAPPL's device.
#include "devices/device_sink.h"

#include <cerrno>
#include <cstring>

#include "devices/device_schemes.h"

namespace kt739::app {

device_sink::device_sink(pappl_device_t* device) : device_(device) {
    // What an earlier job that failed left in the device's buffer goes, before any new
    // connection could take it.
    papplDeviceFlush(device_);
    device_begin_job(device_);
    // The base that flush() subtracts from the device's running count. Read after the flush above,
    // it leaves out an earlier job's bytes.
    device_bytes_at_start_ = written_by_device();
    if (const std::optional<std::string> failure = device_failure(device_)) {
        failure_ = "the device could not be opened: " + *failure;
    }
}

std::size_t device_sink::written_by_device() const {
    pappl_devmetrics_t metrics;
    papplDeviceGetMetrics(device_, &metrics);
    return metrics.write_bytes;
}

std::optional<std::size_t> device_sink::write(const std::uint8_t* bytes, std::size_t count) {
    // The first failure is final: later bytes are refused, so none can follow a gap in the stream.
    if (failure_) {
        return std::nullopt;
    }
    // Cleared so that a failure that sets no errno reads "write failed", not some older error.
    errno = 0;
    const ssize_t written = papplDeviceWrite(device_, bytes, count);
    if (written < 0) {
        const std::optional<std::string> failure = device_failure(device_);
        failure_ = failure ? *failure
                           : std::string("the device refused the bytes: ") +
                                 (errno != 0 ? std::strerror(errno) : "write failed");
        return std::nullopt;
    }
    taken_ += std::size_t(written);
    return std::size_t(written);
}

bool device_sink::flush() {
    papplDeviceFlush(device_);
    if (failure_) {
        return false;
    }
    // With a base of 5000 and 1200 bytes taken, a count of 6200 passes and 6000 fails. Only a full
    // count goes on to device_delivered(), since written bytes may still wait in the system's
    // queue.
    if (written_by_device() - device_bytes_at_start_ < taken_) {
        const std::optional<std::string> failure = device_failure(device_);
        failure_ = failure ? *failure : "the device did not take every byte of the job";
    } else if (!device_delivered(device_)) {
        failure_ = device_failure(device_).value_or("the printer did not take the job");
    }
    return !failure_;
}

bool device_sink::finish() {
    // After a failed flush the job is not ended on the device, and the reason already kept stands.
    if (flush() && !device_finish_job(device_)) {
        failure_ = device_failure(device_).value_or("the printer did not take the job");
    }
    return !failure_;
}

} // namespace kt739::app
