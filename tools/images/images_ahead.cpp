// Decoding images ahead on threads of their own, and keeping them for the job.
#include "images/images_ahead.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace kt739::tools {
namespace {

// What a decoded image holds in memory; a failed decoding holds nothing worth counting.
std::uint64_t bytes_of(const std::shared_future<std::shared_ptr<const decoded_image>>& image) {
    try {
        const decoded_image& pixels = *image.get();
        // Three or four bytes a pixel, without any padding at row ends, so the figure is a close
        // estimate for the budget.
        return std::uint64_t(pixels.size().cx) * std::uint64_t(pixels.size().cy) *
               (pixels.has_alpha ? 4 : 3);
    } catch (...) {
        return 0;
    }
}

} // namespace

void images_ahead::start(const card& card) {
    for (const element& element : card.elements) {
        const auto* image = std::get_if<image_element>(&element.kind);
        if (image == nullptr) {
            continue;
        }
        entry& e = entries_[image->source];
        // An entry without a valid image but with loads still wanted is already in the queue, so
        // only the first element to ask for a path queues it.
        if (!e.image.valid() && e.wanted == 0) {
            queued_.push_back(image->source);
        }
        ++e.wanted;
    }
    top_up();
}

void images_ahead::top_up() {
    while (running_ < max_running && !queued_.empty()) {
        const std::filesystem::path& path = queued_.front();
        // The path is captured by copy, because the queue's front it refers to is popped while the
        // thread may still be using it.
        entries_[path].image = std::async(std::launch::async, [this, path] {
                                   return std::shared_ptr<const decoded_image>(
                                       std::make_shared<decoded_image>(loader_.load(path)));
                               }).share();
        // Only once its thread exists: a path whose thread could not be made stays queued.
        queued_.pop_front();
        ++decodings_;
        ++running_;
    }
}

images_ahead::decoding images_ahead::decode_now(const std::filesystem::path& path) {
    std::promise<std::shared_ptr<const decoded_image>> done;
    ++decodings_;
    try {
        done.set_value(std::make_shared<decoded_image>(loader_.load(path)));
    } catch (...) {
        // The error is stored, not thrown, so an entry keeps it and later loads of the path meet
        // it again without another decoding.
        done.set_exception(std::current_exception());
    }
    return done.get_future().share();
}

std::shared_ptr<const decoded_image> images_ahead::load(const std::filesystem::path& path) {
    const auto found = entries_.find(path);
    if (found == entries_.end()) {
        // A path no card started gets no entry, so each such load decodes afresh.
        return decode_now(path).get();
    }
    entry& e = found->second;
    if (!e.image.valid()) {
        if (const auto queued = std::find(queued_.begin(), queued_.end(), path);
            queued != queued_.end()) {
            queued_.erase(queued);
        }
        e.image = decode_now(path);
        e.taken = true;
    } else if (!e.taken) {
        e.taken = true;
        // A slot is freed when an image is first taken, not when its decoding ends, so finished
        // images nobody has fetched hold back further decodings too.
        --running_;
        top_up();
    }
    e.shown = ++clock_;
    e.wanted -= e.wanted > 0 ? 1 : 0;
    // A copy of the future, since trimming may erase the very entry that e refers to.
    const decoding image = e.image;
    // Waited for first, so that every image trimming weighs is decoded.
    image.wait();
    trim();
    return image.get();
}

void images_ahead::trim() {
    std::vector<std::map<std::filesystem::path, entry>::iterator> idle;
    std::uint64_t bytes = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.wanted == 0 && it->second.taken) {
            idle.push_back(it);
            bytes += bytes_of(it->second.image);
        }
    }
    std::sort(idle.begin(), idle.end(),
              [](const auto& a, const auto& b) { return a->second.shown < b->second.shown; });
    std::size_t count = idle.size();
    for (const auto& it : idle) {
        // Even the image just loaded can go: 2000 x 3000 pixels at 3 bytes are 18,000,000 bytes,
        // above the 16,777,216 kept, and the caller's copy alone then holds it.
        if (bytes <= kept_bytes && count <= kept_images) {
            break;
        }
        bytes -= bytes_of(it->second.image);
        --count;
        entries_.erase(it);
    }
}

} // namespace kt739::tools
