// Images decoded ahead of the card that shows them, each on a thread of its own, so that
// decoding the next card's pictures overlaps the driver's work on the current card. A few run
// ahead at a time, whatever the number of images, which bounds the threads and the memory.
#pragma once

#include <deque>
#include <filesystem>
#include <future>
#include <utility>

#include "images/image_source.h"
#include "layout/layout.h"

namespace kt739::tools {

class images_ahead final : public image_source {
  public:
    explicit images_ahead(const image_loader& loader) : loader_(loader) {}
    // Waits for the decodings still running; their images are dropped.
    ~images_ahead() override = default;

    // Queues every image the card's elements show, behind those queued before.
    void start(const card& card);
    // The image queued first for this path, once decoded (its error, if it failed); an image
    // not queued, or not yet started, is decoded now.
    decoded_image load(const std::filesystem::path& path) override;

    // Decodings running at most at once.
    static constexpr std::size_t max_running = 4;

  private:
    // Starts the queued images up to max_running.
    void top_up();

    const image_loader& loader_;
    // In the order queued; the first `running_` have started.
    std::deque<std::pair<std::filesystem::path, std::future<decoded_image>>> pending_;
    std::size_t running_ = 0;
};

} // namespace kt739::tools
