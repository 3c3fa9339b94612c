// Keeping the fonts of a job by request, the least recently used one let go when full.
#include "engine/fonts/font_cache.h"

#include <algorithm>
#include <new>

#include "host/kernel.h"

namespace kt739::engine {

// Searches the kept entries linearly and stamps each hit or new entry from a rising counter, so
// the smallest stamp marks the one to replace.
std::shared_ptr<font_object> font_cache::font(const font_request& request) noexcept {
    for (entry& kept : entries_) {
        if (kept.request == request) {
            kept.used = ++clock_;
            return kept.font;
        }
    }
    // Made before any entry is touched, so a failure evicts nothing.
    object_ptr<font_object> made = make_font(request);
    if (!made) {
        return nullptr;
    }
    try {
        entry fresh{request, std::shared_ptr<font_object>(std::move(made)), ++clock_};
        // Copied first, because moving fresh into the vector empties its pointer.
        std::shared_ptr<font_object> font = fresh.font;
        if (entries_.size() < capacity) {
            entries_.push_back(std::move(fresh));
        } else {
            *std::min_element(entries_.begin(), entries_.end(), [](const entry& a, const entry& b) {
                // Stamps 5, 3 and 9 give up the entry stamped 3.
                return a.used < b.used;
            }) = std::move(fresh);
        }
        return font;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

} // namespace kt739::engine
