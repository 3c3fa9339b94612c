// Decoding each image once for the job, on whichever thread first asks for it, or its rows on a
// thread of their own.
#include "images/decoding/loaded_images.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace kt739::tools {
namespace {

// What a decoded image holds in memory; a failed decoding holds nothing worth counting.
std::uint64_t bytes_of(const std::shared_future<std::shared_ptr<const decoded_image>>& image) {
    try {
        const decoded_image& pixels = *image.get();
        return std::uint64_t(pixels.size().cx) * std::uint64_t(pixels.size().cy) *
               (pixels.has_alpha ? 4 : 3);
    } catch (...) {
        return 0;
    }
}

} // namespace

void loaded_images::expect(const card& card) {
    const std::lock_guard lock(mutex_);
    for (const element& element : card.elements) {
        if (const auto* image = std::get_if<image_element>(&element.kind)) {
            ++entries_[image->source].wanted;
        }
    }
}

std::size_t loaded_images::decodings() const {
    const std::lock_guard lock(mutex_);
    return decodings_;
}

std::shared_ptr<const decoded_image> loaded_images::load(const std::filesystem::path& path) {
    // Declared before the lock: images dropped here stop their decodings once it is let go.
    std::vector<shared_image> dropped;
    std::unique_lock lock(mutex_);
    entry& e = entries_[path];
    e.shown = ++clock_;
    e.wanted -= e.wanted > 0 ? 1 : 0;
    const shared_image image = e.image.valid() ? e.image : decode(path, lock, dropped);
    lock.unlock();
    // Another thread's header is waited for here, outside the lock.
    return image.get();
}

loaded_images::shared_image loaded_images::decode(const std::filesystem::path& path,
                                                  std::unique_lock<std::mutex>& lock,
                                                  std::vector<shared_image>& dropped) {
    std::promise<std::shared_ptr<const decoded_image>> done;
    const shared_image image = done.get_future().share();
    entries_[path].image = image;
    ++decodings_;
    lock.unlock();
    try {
        done.set_value(std::make_shared<const decoded_image>(loader_.load(path, where_)));
    } catch (...) {
        done.set_exception(std::current_exception());
    }
    lock.lock();
    // Still there: trimming drops decoded entries alone.
    entry& e = entries_[path];
    e.decoded = true;
    e.bytes = bytes_of(image);
    trim(dropped);
    return image;
}

void loaded_images::trim(std::vector<shared_image>& dropped) {
    std::vector<std::map<std::filesystem::path, entry>::iterator> idle;
    std::uint64_t bytes = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.wanted == 0 && it->second.decoded) {
            idle.push_back(it);
            bytes += it->second.bytes;
        }
    }
    std::sort(idle.begin(), idle.end(),
              [](const auto& a, const auto& b) { return a->second.shown < b->second.shown; });
    std::size_t count = idle.size();
    for (const auto& it : idle) {
        if (bytes <= kept_bytes && count <= kept_images) {
            break;
        }
        bytes -= it->second.bytes;
        --count;
        dropped.push_back(std::move(it->second.image));
        entries_.erase(it);
    }
}

} // namespace kt739::tools
