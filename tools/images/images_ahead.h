// Images decoded ahead of the card that shows them, each on a thread of its own, so that
// decoding the next card's pictures overlaps the driver's work on the current card, and kept
// by path for the job, so that a logo on a thousand cards is decoded once. A few decodings run
// ahead at a time, whatever the number of images, which bounds the threads; the images no
// card started needs any more are kept up to a budget, which bounds the memory.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <memory>

#include "images/image_source.h"
#include "layout/layout.h"

namespace kt739::tools {

class images_ahead final : public image_source {
  public:
    explicit images_ahead(const image_loader& loader) : loader_(loader) {}
    // Waits for the decodings still running; their images are dropped.
    ~images_ahead() override = default;

    // Queues every image the card's elements show that is neither decoded nor queued already.
    void start(const card& card);
    // The image decoded for this path (its error, if it failed): the one kept or being decoded,
    // or else decoded now.
    std::shared_ptr<const decoded_image> load(const std::filesystem::path& path) override;

    // The decodings made so far: one per path while the path stays kept.
    std::size_t decodings() const { return decodings_; }

    // Decodings running at most at once.
    static constexpr std::size_t max_running = 4;
    // The images kept that no started card needs any more, and their decoded bytes; beyond
    // either, the image shown longest ago goes first.
    static constexpr std::size_t kept_images = 64;
    static constexpr std::uint64_t kept_bytes = 16 << 20;

  private:
    using decoding = std::shared_future<std::shared_ptr<const decoded_image>>;
    struct entry {
        decoding image;          // not valid until its decoding starts
        std::size_t wanted = 0;  // loads still to come from the cards started
        bool taken = false;      // loaded since its decoding started
        std::uint64_t shown = 0; // when last loaded
    };

    // Starts the queued images up to max_running.
    void top_up();
    // The decoding on this thread, done.
    decoding decode_now(const std::filesystem::path& path);
    // Drops the images no started card needs beyond the budget.
    void trim();

    const image_loader& loader_;
    std::map<std::filesystem::path, entry> entries_;
    std::deque<std::filesystem::path> queued_; // not yet started, in the order queued
    std::size_t running_ = 0;                  // started and not yet taken
    std::uint64_t clock_ = 0;
    std::size_t decodings_ = 0;
};

} // namespace kt739::tools
