// Images decoded ahead of the card that shows them, each on a thread of its own, so that
// decoding the next card's pictures overlaps the driver's work on the current card.
#pragma once

#include <deque>
#include <filesystem>
#include <future>
#include <utility>

#include "card_renderer.h"
#include "layout.h"

namespace kt739::tools {

class images_ahead final : public image_source {
  public:
    explicit images_ahead(const image_loader& loader) : loader_(loader) {}
    // Waits for the decodings still running; their images are dropped.
    ~images_ahead() override = default;

    // Starts decoding every image the card's elements show.
    void start(const card& card);
    // The image started first for this path, once decoded (its error, if it failed); an image
    // not started is decoded now.
    decoded_image load(const std::filesystem::path& path) override;

  private:
    const image_loader& loader_;
    std::deque<std::pair<std::filesystem::path, std::future<decoded_image>>> pending_;
};

} // namespace kt739::tools
