// The sinks of the spooler stand-in: in memory, and through a descriptor opened from a path or
// standard output by the platform's own file of descriptor_files.h.
#include "spooler/descriptor_files.h"
#include "spooler/spooler_control.h"

namespace kt739::spooler {

// Bytes go either into a vector guarded by a mutex or to a descriptor held by the base class of
// the file, device and standard output sinks. Those three differ only in how they get the
// descriptor and whether they own it. A negative fd_ marks a closed sink, whose writes fail.
std::optional<std::size_t> memory_sink::write(const std::uint8_t* bytes, std::size_t count) {
    std::lock_guard lock(mutex_);
    data_.insert(data_.end(), bytes, bytes + count);
    return count;
}

std::vector<std::uint8_t> memory_sink::bytes() const {
    std::lock_guard lock(mutex_);
    return data_;
}

void memory_sink::clear() {
    std::lock_guard lock(mutex_);
    data_.clear();
}

descriptor_sink::descriptor_sink(int fd, bool owns) : fd_(fd), owns_(owns) {}

descriptor_sink::~descriptor_sink() {
    // The error is dropped here, so a caller that needs it calls close() first.
    close();
}

std::optional<std::size_t> descriptor_sink::write(const std::uint8_t* bytes, std::size_t count) {
    if (fd_ < 0) {
        return std::nullopt;
    }
    // write_some requires a count above zero.
    if (count == 0) {
        return 0;
    }
    return port::write_some(fd_, bytes, count);
}

std::error_code descriptor_sink::close() {
    const int fd = fd_;
    // Cleared before closing, so a second call, such as the destructor's, cannot close a number
    // the system has since reused.
    fd_ = -1;
    if (fd < 0 || !owns_) {
        return {};
    }
    if (const int error = port::close_descriptor(fd)) {
        return {error, std::generic_category()};
    }
    return {};
}

file_sink::file_sink(const std::string& path)
    : descriptor_sink(port::open_for_writing(path, port::open_mode::create_or_truncate), true) {}

device_sink::device_sink(const std::string& path)
    : descriptor_sink(port::open_for_writing(path, port::open_mode::existing), true) {}

standard_output_sink::standard_output_sink() : descriptor_sink(port::standard_output(), false) {}

} // namespace kt739::spooler
