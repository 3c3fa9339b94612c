// Rows made final by one thread and waited for by others, through the count of final rows
// alone: the decoder stores it as it goes, and a reader short of rows sleeps on it.
#include "images/image_rows.h"

#include <utility>

namespace kt739::tools {

image_rows::image_rows(gdi::bitmap pixels)
    : pixels_(std::move(pixels)), view_(pixels_.view()), height_(view_.height()), final_(0) {}

image_rows::~image_rows() = default;

// A sequentially consistent store, so that a reader that has just started to wait is never
// passed by.
void image_rows::publish(LONG rows) {
    final_.store(rows);
    final_.notify_all();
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
    for (;;) {
        const LONG now = final_.load(std::memory_order_acquire);
        if (now == failed_rows) {
            std::rethrow_exception(error_);
        }
        if (now >= rows) {
            return;
        }
        final_.wait(now, std::memory_order_acquire);
    }
}

} // namespace kt739::tools
