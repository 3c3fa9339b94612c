// A job's dithered drawings, kept for its cards across threads.
#include "images/dithering/dithered_cache.h"

#include <algorithm>
#include <utility>

#include "engine/rect_util.h"

namespace kt739::tools {
namespace {

// Hands out finished drawings by image, page, placement, angle and dithering, making each outside
// the lock so that other threads can go on using the cache. Both public makers build a key and a
// function and pass them to made(), which either finds an entry or adds one before the work
// starts. Threads that ask for the same drawing meanwhile wait on the entry's shared future
// instead of making it again. The mutex guards the list and the count, not the drawing work.
bool same(const dithering& a, const dithering& b) {
    return a.method == b.method && a.tone.brightness == b.tone.brightness &&
           a.tone.contrast == b.tone.contrast && a.tone.gamma == b.tone.gamma &&
           a.opacity == b.opacity && a.transparent == b.transparent;
}

} // namespace

// Two images are the same when neither is ordered before the other by owner, which also works for
// one already let go. An upright drawing has no angle, so it never equals one turned by 0 degrees.
bool dithered_cache::key::operator==(const key& other) const {
    return !image.owner_before(other.image) && !other.image.owner_before(image) &&
           page.cx == other.page.cx && page.cy == other.page.cy &&
           engine::same_rect(placement.source, other.placement.source) &&
           placement.quarter_turns == other.placement.quarter_turns &&
           engine::same_rect(placement.target, other.placement.target) &&
           degrees == other.degrees && same(how, other.how);
}

dithered_cache::drawing dithered_cache::upright(SIZEL page,
                                                const std::shared_ptr<const decoded_image>& image,
                                                const dithered_placement& placement,
                                                const dithering& how) {
    // The function captures by reference, which holds because made() calls it, if at all, before
    // returning.
    return made({image, page, placement, std::nullopt, how},
                [&] { return dithered_drawing::upright(page, *image, placement, how); });
}

dithered_cache::drawing dithered_cache::turned(SIZEL page,
                                               const std::shared_ptr<const decoded_image>& image,
                                               const RECTL& source, const RECTL& target,
                                               double degrees, const dithering& how) {
    return made({image, page, {source, 0, target}, degrees, how}, [&] {
        return dithered_drawing::turned(page, *image, source, target, degrees, how);
    });
}

std::size_t dithered_cache::ditherings() const {
    // The count rises before a drawing is made and is not taken back, so failed attempts are in it
    // too.
    const std::lock_guard lock(mutex_);
    return makings_;
}

dithered_cache::drawing dithered_cache::made(key wanted,
                                             const std::function<dithered_drawing()>& make) {
    std::unique_lock lock(mutex_);
    // An image let go can be asked for no more.
    entries_.remove_if([](const entry& e) { return e.asked.image.expired(); });
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const entry& e) { return e.asked == wanted; });
    if (found != entries_.end()) {
        // A hit moves to the back, so the front is the entry unused for longest and the first to
        // be dropped.
        entries_.splice(entries_.end(), entries_, found);
        // The future is copied under the lock, because once it is released another thread may
        // remove the entry. get() then waits for the maker and rethrows its exception if it
        // failed.
        const std::shared_future<drawing> made = found->made;
        lock.unlock();
        return made.get();
    }
    std::promise<drawing> promise;
    // The number tells this attempt from a later one with an equal key, which may be in the list
    // by the time this one fails.
    const std::size_t number = ++makings_;
    entries_.push_back({std::move(wanted), promise.get_future().share(), number});
    if (entries_.size() > kept) {
        // A drawing still being made goes on for the threads waiting for it.
        entries_.pop_front();
    }
    lock.unlock();
    drawing result;
    try {
        result = std::make_shared<const dithered_drawing>(make());
    } catch (...) {
        // Threads already waiting get the exception, and the entry is then removed so that the
        // next request tries again. If it was dropped in the meantime, nothing matches the number
        // and nothing is removed.
        promise.set_exception(std::current_exception());
        lock.lock();
        entries_.remove_if([&](const entry& e) { return e.number == number; });
        throw;
    }
    promise.set_value(result);
    return result;
}

} // namespace kt739::tools
