// The dithered drawings of the images a job's cards show, kept by image, page, placement and
// method, so that a photo on a thousand cards alike is resampled and dithered once, whichever
// worker thread asks for it. A thread asking for a drawing another thread is making waits for it
// rather than making its own. The latest few are kept, which bounds the memory.
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

#include "images/dithering/dithered_image.h"

namespace kt739::tools {

class dithered_cache {
  public:
    using drawing = std::shared_ptr<const dithered_drawing>;

    // dithered_drawing::upright and ::turned of the image, made the first time they are asked
    // for; on any thread. The errors making them gives are given to every thread waiting for it,
    // and the next to ask makes them again.
    drawing upright(SIZEL page, const std::shared_ptr<const decoded_image>& image,
                    const dithered_placement& placement, const dithering& how);
    drawing turned(SIZEL page, const std::shared_ptr<const decoded_image>& image,
                   const RECTL& source, const RECTL& target, double degrees, const dithering& how);

    // The drawings made so far, each one dithering.
    std::size_t ditherings() const;

    // The drawings kept; beyond them, the one used longest ago goes first.
    static constexpr std::size_t kept = 4;

  private:
    struct key {
        // Not held: an image no card holds any longer is let go. Compared by its owner, which
        // names no other image while this is kept, whatever address a later image takes.
        std::weak_ptr<const decoded_image> image;
        SIZEL page;
        dithered_placement placement;
        std::optional<double> degrees; // turned, not upright
        dithering how;

        bool operator==(const key& other) const;
    };
    struct entry {
        key asked;
        std::shared_future<drawing> made;
        std::size_t number; // which making, to forget it when it fails
    };

    drawing made(key wanted, const std::function<dithered_drawing()>& make);

    mutable std::mutex mutex_;
    std::list<entry> entries_; // the one used latest last
    std::size_t makings_ = 0;
};

} // namespace kt739::tools
