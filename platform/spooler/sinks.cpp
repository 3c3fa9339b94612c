// The sink that keeps a printer's bytes in memory; the platform's files of sinks_posix.cpp and
// sinks_windows.cpp hold the others.
#include "spooler/spooler_control.h"

namespace kt739::spooler {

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

} // namespace kt739::spooler
