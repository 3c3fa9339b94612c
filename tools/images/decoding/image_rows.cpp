// Rows made final by one thread and waited for by others. The decoder stores the count of final
// rows as it goes; a reader short of rows says how many it wants and sleeps until they are
// there, so that the decoder takes the lock to wake it only then. Readers sleep rather than
// spin: a spinning reader would share its processor with the decoder it waits for.
#include "images/decoding/image_rows.h"

#include <limits>
#include <utility>

namespace kt739::tools {
namespace {

constexpr LONG none_wanted = std::numeric_limits<LONG>::max();

} // namespace

image_rows::image_rows(gdi::bitmap pixels)
    : pixels_(std::move(pixels)), view_(pixels_.view()), height_(view_.height()), final_(0),
      wanted_(none_wanted) {}

image_rows::~image_rows() = default;

// Sequentially consistent, as the readers' registering and checking are: either the decoder
// sees a reader's wish, or the reader sees the rows.
void image_rows::publish(LONG rows) {
    final_.store(rows);
    if (rows < wanted_.load() && rows != failed_rows) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        wanted_.store(none_wanted);
    }
    woken_.notify_all();
}

void image_rows::decode_here(row_decoder& decoder) {
    decoder.decode(*this, std::stop_token());
    publish(height_);
}

void image_rows::decode_ahead(std::unique_ptr<row_decoder> decoder) {
    decoder_ = std::jthread([this, decoder = std::move(decoder)](std::stop_token stop) {
        try {
            decoder->decode(*this, stop);
        } catch (...) {
            error_ = std::current_exception();
            publish(failed_rows);
            return;
        }
        if (!stop.stop_requested()) {
            publish(height_);
        }
    });
}

const gdi::bitmap& image_rows::pixels() const {
    if (final_.load(std::memory_order_acquire) < height_) {
        wait(height_);
    }
    return pixels_;
}

void image_rows::wait(LONG rows) const {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Each reader woken says again what it waits for.
        if (rows < wanted_.load()) {
            wanted_.store(rows);
        }
        const LONG now = final_.load();
        if (now == failed_rows) {
            std::rethrow_exception(error_);
        }
        if (now >= rows) {
            return;
        }
        woken_.wait(lock);
    }
}

} // namespace kt739::tools
