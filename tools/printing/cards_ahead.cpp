// Working cards out ahead of the device on worker threads.
#include "printing/cards_ahead.h"

#include <algorithm>
#include <new>

#include "elements/element_kinds.h"

namespace kt739::tools {

prepared_card prepared_card::of(const card& card, const card_space& space, image_source& images,
                                dithered_cache& dithered) {
    prepared_card prepared{space, {}, {}};
    prepared.elements.resize(card.elements.size());
    prepared.errors.resize(card.elements.size());
    for (std::size_t i = 0; i < card.elements.size(); ++i) {
        const element& element = card.elements[i];
        try {
            prepared.elements[i] =
                prepare_element(element.kind, space, images, dithered, element.where);
        } catch (...) {
            prepared.errors[i] = std::current_exception();
            break;
        }
    }
    return prepared;
}

cards_ahead::cards_ahead(std::span<const card> cards, card_orientation default_orientation,
                         const image_loader& images, dithered_cache& dithered, std::size_t workers,
                         decoding where)
    : cards_(cards), default_orientation_(default_orientation), images_(images, where),
      dithered_(dithered), window_(2 * workers), done_(cards.size()) {
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

cards_ahead::~cards_ahead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    space_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

card_orientation cards_ahead::orientation_of(std::size_t index) const {
    return cards_[index].orientation.value_or(default_orientation_);
}

void cards_ahead::set_space(card_orientation orientation, const card_space& space) {
    {
        const std::lock_guard lock(mutex_);
        spaces_[int(orientation)] = space;
    }
    space_.notify_all();
}

void cards_ahead::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        room_.wait(lock,
                   [&] { return stopping_ || next_ >= cards_.size() || next_ < taken_ + window_; });
        if (stopping_ || next_ >= cards_.size()) {
            return;
        }
        const std::size_t index = next_++;
        // Told in the cards' order, so that no image a started card needs is dropped; out of
        // memory to note them, the card's images are kept by the budget alone.
        try {
            images_.expect(cards_[index]);
        } catch (const std::bad_alloc&) {
        }
        std::optional<card_space>& space = spaces_[int(orientation_of(index))];
        space_.wait(lock, [&] { return stopping_ || space.has_value(); });
        if (stopping_) {
            return;
        }
        const card_space for_space = *space;
        lock.unlock();
        prepared_card prepared{for_space, {}, {}};
        try {
            prepared = prepared_card::of(cards_[index], for_space, images_, dithered_);
        } catch (...) {
            // Out of memory for the card's lists: left with none, the card is drawn as it is.
        }
        lock.lock();
        done_[index] = std::move(prepared);
        ready_.notify_one();
    }
}

prepared_card cards_ahead::take(std::size_t index) {
    std::unique_lock lock(mutex_);
    if (threads_.empty()) {
        const card_space space = *spaces_[int(orientation_of(index))];
        taken_ = index + 1;
        // The next card's images too, so that an image on both is kept between them.
        for (; told_ < std::min(index + 2, cards_.size()); ++told_) {
            images_.expect(cards_[told_]);
        }
        lock.unlock();
        return prepared_card::of(cards_[index], space, images_, dithered_);
    }
    ready_.wait(lock, [&] { return done_[index].has_value(); });
    prepared_card prepared = std::move(*done_[index]);
    done_[index].reset();
    taken_ = index + 1;
    lock.unlock();
    room_.notify_one();
    return prepared;
}

} // namespace kt739::tools
