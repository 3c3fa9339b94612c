// Decoding images ahead on threads of their own.
#include "images/images_ahead.h"

#include <variant>

namespace kt739::tools {

// Queued images form a line whose first running_ entries have decodings. start() appends entries
// with empty futures, top_up() launches from the front, and load() removes an entry so that the
// next can start. A finished image keeps its slot until load() takes it.
void images_ahead::start(const card& card) {
    for (const element& element : card.elements) {
        if (const auto* image = std::get_if<image_element>(&element.kind)) {
            pending_.emplace_back(image->source, std::future<decoded_image>());
        }
    }
    top_up();
}

void images_ahead::top_up() {
    while (running_ < max_running && running_ < pending_.size()) {
        const std::filesystem::path path = pending_[running_].first;
        pending_[running_].second =
            std::async(std::launch::async, [this, path] { return loader_.load(path); });
        ++running_;
    }
}

decoded_image images_ahead::load(const std::filesystem::path& path) {
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].first != path) {
            continue;
        }
        std::future<decoded_image> decoding = std::move(pending_[i].second);
        pending_.erase(pending_.begin() + std::ptrdiff_t(i));
        if (i < running_) {
            --running_;
            // Refills the freed slot before waiting: with six queued and four started, taking one
            // leaves running_ at 3, and the fifth starts while this call blocks.
            top_up();
            return decoding.get();
        }
        top_up();
        return loader_.load(path);
    }
    return loader_.load(path);
}

} // namespace kt739::tools
