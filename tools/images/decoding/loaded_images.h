// Images decoded once a path for the job, whichever threads ask for them, so that a logo on a
// thousand cards is decoded once. An image decoded ahead is handed out once its header is read,
// its rows decoded on a thread of their own while it is used; a thread asking for an image
// another thread is reading waits for that reading rather than starting its own.
// Images some card told of and not yet drawn are kept; the others are kept up to a budget, which
// bounds the memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "images/decoding/image_source.h"
#include "layout/layout.h"

namespace kt739::tools {

class loaded_images final : public image_source {
  public:
    // The images' rows decoded `where`: ahead, while they are used, only where a processor is
    // free for them.
    explicit loaded_images(const image_loader& loader, decoding where = decoding::here)
        : loader_(loader), where_(where) {}

    // The card's images are kept until the card has loaded them, whatever the budget.
    void expect(const card& card);
    // The image decoded for this path, or the error its header gave: the one kept or being
    // decoded on another thread, or else started now on this one. On any thread. The errors
    // of its rows come from the image's accessors.
    std::shared_ptr<const decoded_image> load(const std::filesystem::path& path) override;

    // The decodings started so far: one per path while the path stays kept.
    std::size_t decodings() const;

    // The images kept that no card told of still needs, and their decoded bytes; beyond either,
    // the image loaded longest ago goes first.
    static constexpr std::size_t kept_images = 64;
    static constexpr std::uint64_t kept_bytes = 16 << 20;

  private:
    using shared_image = std::shared_future<std::shared_ptr<const decoded_image>>;
    struct entry {
        shared_image image;      // not valid until its decoding starts
        bool decoded = false;    // its header is read, so the budget weighs it
        std::uint64_t bytes = 0; // what it holds, once decoded
        std::size_t wanted = 0;  // loads still to come from the cards told of
        std::uint64_t shown = 0; // when last loaded
    };

    // Starts the path's decoding on this thread into the entry's image.
    shared_image decode(const std::filesystem::path& path, std::unique_lock<std::mutex>& lock,
                        std::vector<shared_image>& dropped);
    // Drops the decoded images no card needs beyond the budget into `dropped`, for the caller
    // to let go of once the lock is; with the lock held.
    void trim(std::vector<shared_image>& dropped);

    const image_loader& loader_;
    decoding where_;
    mutable std::mutex mutex_;
    std::map<std::filesystem::path, entry> entries_;
    std::uint64_t clock_ = 0;
    std::size_t decodings_ = 0;
};

} // namespace kt739::tools
