// Cards worked out ahead of the device on the processors the program may use: each card's
// images decoded (once a path for the job), placed and dithered on worker threads while the device
// draws the cards before it, one after the other, so that the driver's calls keep their order. A
// card is worked out once the space of its orientation is known, which the first device of that
// orientation tells. At most `window` cards are held worked out and not yet taken, which bounds the
// memory; the threads are the workers asked for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "elements/card_canvas.h"
#include "elements/prepared_element.h"
#include "images/decoding/image_source.h"
#include "images/decoding/loaded_images.h"
#include "images/dithering/dithered_cache.h"
#include "layout/layout.h"

namespace kt739::tools {

// A card's drawings worked out for a space: for each element its prepared drawing (none for
// kinds drawn as they are) or the error working it out gave, which the element's drawing
// reports; the elements after an error are not worked out. A card left with no lists is drawn
// as it is.
struct prepared_card {
    card_space space;
    std::vector<std::unique_ptr<prepared_element>> elements;
    std::vector<std::exception_ptr> errors;

    static prepared_card of(const card& card, const card_space& space, image_source& images,
                            dithered_cache& dithered);
};

class cards_ahead {
  public:
    // With no workers each card is worked out when it is taken, on the taking thread. The
    // images are dithered through the job's `dithered`, which outlives this, their rows
    // decoded `where` (see decoding).
    cards_ahead(std::span<const card> cards, card_orientation default_orientation,
                const image_loader& images, dithered_cache& dithered, std::size_t workers,
                decoding where);
    // Stops the workers; what they worked out and nobody took is dropped.
    ~cards_ahead();
    cards_ahead(const cards_ahead&) = delete;
    cards_ahead& operator=(const cards_ahead&) = delete;

    // Cards of the orientation not yet started are worked out for this space.
    void set_space(card_orientation orientation, const card_space& space);
    // Card `index` worked out, once it is; cards are taken in order, each once, after the
    // space of the card's orientation is set.
    prepared_card take(std::size_t index);

    // The job's images, decoded once a path for the workers and the device alike, for drawing
    // what was not worked out ahead.
    loaded_images& images() { return images_; }

  private:
    void work();
    card_orientation orientation_of(std::size_t index) const;

    std::span<const card> cards_;
    card_orientation default_orientation_;
    loaded_images images_;
    dithered_cache& dithered_;
    std::size_t window_;

    std::mutex mutex_;
    // Apart, so that a card taken wakes one worker and a card done the device alone.
    std::condition_variable room_;        // a card taken, making room for the next to start
    std::condition_variable space_;       // a space set
    std::condition_variable ready_;       // a card worked out
    std::optional<card_space> spaces_[2]; // by orientation
    std::vector<std::optional<prepared_card>> done_;
    std::size_t next_ = 0;  // the next card a worker starts
    std::size_t taken_ = 0; // the cards taken so far
    std::size_t told_ = 0;  // the cards whose images were told to images_, with no workers
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kt739::tools
