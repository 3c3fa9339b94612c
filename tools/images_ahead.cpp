// Decoding images ahead on threads of their own.
#include "images_ahead.h"

#include <variant>

namespace kt739::tools {

// Launches a thread for each image element at once, however many there are, and lets load()
// collect the results by path. A path shown twice is decoded twice, and each load() takes one
// entry, the oldest first.
void images_ahead::start(const card& card) {
    for (const element& element : card.elements) {
        if (const auto* image = std::get_if<image_element>(&element.kind)) {
            const std::filesystem::path path = image->source;
            pending_.emplace_back(
                path, std::async(std::launch::async, [this, path] { return loader_.load(path); }));
        }
    }
}

decoded_image images_ahead::load(const std::filesystem::path& path) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->first == path) {
            // Moved out first, as erase() destroys the entry.
            std::future<decoded_image> decoding = std::move(it->second);
            pending_.erase(it);
            return decoding.get();
        }
    }
    return loader_.load(path);
}

} // namespace kt739::tools
