// An image's bitmap as its decoding fills it: the rows from the top that are final, or the error
// that ended the decoding. One thread decodes, any number read; a reader waits for the rows it
// reads, so that it can work on the top of an image while the rest is still being decoded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "gdi/bitmap.h"

namespace kt739::tools {

class image_rows;

// What makes an image's rows final, from its header on.
class row_decoder {
  public:
    virtual ~row_decoder() = default;
    // Fills the rows' bitmap, publishing rows as they are done; every row is final once it
    // returns. Throws the decoding's error; returns early, the rows unfinished, when `stop` is
    // requested.
    virtual void decode(image_rows& rows, std::stop_token stop) = 0;
};

class image_rows {
  public:
    // None of the bitmap's rows final yet.
    explicit image_rows(gdi::bitmap pixels);
    // A decoding still running is stopped, and waited for, first.
    ~image_rows();
    image_rows(const image_rows&) = delete;
    image_rows& operator=(const image_rows&) = delete;

    // The decoder's side: the bitmap to fill, and its first `rows` rows final from now on.
    const engine::bitmap_view& target() const { return view_; }
    void publish(LONG rows);
    // Runs the decoder here; its error is thrown as it is.
    void decode_here(row_decoder& decoder);
    // Runs the decoder on a thread of its own; its error is kept and thrown to every reader.
    void decode_ahead(std::unique_ptr<row_decoder> decoder);

    // The readers' side: each waits for what it asks for, and throws the decoding's error
    // when the decoding failed. The whole bitmap, once every row is final.
    const gdi::bitmap& pixels() const;
    // Row y, once it is final.
    const BYTE* row(LONG y) const {
        if (final_.load(std::memory_order_acquire) <= y) {
            wait(y + 1);
        }
        return view_.row(y);
    }
    // The decoding's error once it has failed, else nothing; it does not wait.
    std::exception_ptr error() const {
        return final_.load(std::memory_order_acquire) == failed_rows ? error_ : nullptr;
    }

  private:
    static constexpr LONG failed_rows = -1;

    void wait(LONG rows) const;

    gdi::bitmap pixels_;
    engine::bitmap_view view_;
    LONG height_;
    // The rows final so far, or failed_rows once error_ holds the decoding's error.
    std::atomic<LONG> final_;
    std::exception_ptr error_;
    // The fewest rows a sleeping reader waits for, so that the decoder wakes readers only when
    // there is something for them; changed under the mutex.
    mutable std::atomic<LONG> wanted_;
    mutable std::mutex mutex_;
    mutable std::condition_variable woken_;
    std::jthread decoder_; // last, so that it ends before the bitmap goes
};

} // namespace kt739::tools
