// Making a window's levels a row at a time from the rows of pixels they cover.
#include "images/dithering/window_levels.h"

#include <algorithm>

namespace kt739::tools {

window_levels::window_levels(const decoded_image& image, const RECTL& area, image_orientation turn,
                             std::optional<std::uint32_t> key, SIZEL size, const RECTL& window)
    : image_(image), area_(area), key_(key), window_(window), has_alpha_(image.has_alpha || key) {
    if (turn != image_orientation::upright || width() <= 0 || height() <= 0) {
        whole_ = resample(gray_of(image, area, turn, key), size, window);
        return;
    }
    across_ = map_axis(area.right - area.left, size.cx, window.left, window.right);
    down_ = map_axis(area.bottom - area.top, size.cy, window.top, window.bottom);
    first_column_ = area.left + across_.lowest;
    const std::size_t read = std::size_t(across_.highest - across_.lowest + 1);
    const std::size_t dots = std::size_t(width());
    gray_.resize(dots);
    alpha_.resize(has_alpha_ ? dots : 0);
    if (one_to_one(across_) && one_to_one(down_)) {
        way_ = way::picked;
        columns_ = sources(across_);
        for (LONG& column : columns_) {
            column -= across_.lowest;
        }
        direct_ = !has_alpha_ && consecutive(columns_);
        if (!direct_) {
            source_gray_.resize(read);
            source_alpha_.resize(has_alpha_ ? read : 0);
        }
        return;
    }
    way_ = way::summed;
    source_gray_.resize(read);
    source_alpha_.resize(has_alpha_ ? read : 0);
    // Slots for the most rows one dot row covers: since the rows covered only move down, each
    // row is then resampled across once, and its slot taken only when no dot row to come needs
    // it.
    for (LONG y = 0; y < height(); ++y) {
        const LONG first = down_.taps[down_.first[std::size_t(y)]].source;
        const LONG last = down_.taps[down_.first[std::size_t(y) + 1] - 1].source;
        ring_rows_ = std::max(ring_rows_, std::size_t(last - first + 1));
    }
    ring_held_.assign(ring_rows_, -1);
    ring_gray_.resize(ring_rows_ * dots);
    ring_alpha_.resize(has_alpha_ ? ring_gray_.size() : 0);
    sum_gray_.resize(dots);
    sum_alpha_.resize(has_alpha_ ? dots : 0);
}

level_row window_levels::row(LONG y) {
    switch (way_) {
    case way::whole: {
        const std::size_t at = std::size_t(y) * std::size_t(width());
        return {&whole_.gray[at], has_alpha_ ? &whole_.alpha[at] : nullptr};
    }
    case way::picked:
        if (down_.taps[std::size_t(y)].source != picked_) {
            pick_row(down_.taps[std::size_t(y)].source);
        }
        break;
    case way::summed:
        sum_row(y);
        break;
    }
    return {gray_.data(), has_alpha_ ? alpha_.data() : nullptr};
}

// Row `source` of the area, the columns the dots cover: the one place the image's pixels are
// read, when a dot row first needs them.
void window_levels::read_row(LONG source, std::uint8_t* gray, std::uint8_t* alpha) {
    gray_of_row(image_, area_.top + source, first_column_, across_.highest - across_.lowest + 1,
                key_, gray, alpha);
}

void window_levels::pick_row(LONG source) {
    picked_ = source;
    if (direct_) {
        read_row(source, gray_.data(), nullptr);
        return;
    }
    std::uint8_t* coverage = has_alpha_ ? source_alpha_.data() : nullptr;
    read_row(source, source_gray_.data(), coverage);
    pick_dots(source_gray_.data(), coverage, columns_, gray_.data(), alpha_.data());
}

void window_levels::sum_row(LONG y) {
    std::fill(sum_gray_.begin(), sum_gray_.end(), 0.0f);
    std::fill(sum_alpha_.begin(), sum_alpha_.end(), 0.0f);
    const std::size_t dots = std::size_t(width());
    for (std::size_t t = down_.first[std::size_t(y)]; t < down_.first[std::size_t(y) + 1]; ++t) {
        const axis_map::tap& tap = down_.taps[t];
        const std::size_t at = across_of(tap.source);
        add_down(tap.weight, &ring_gray_[at], has_alpha_ ? &ring_alpha_[at] : nullptr, dots,
                 sum_gray_.data(), sum_alpha_.data());
    }
    finish_row(sum_gray_.data(), has_alpha_ ? sum_alpha_.data() : nullptr, dots, gray_.data(),
               alpha_.data());
}

// Where row `source` of the area lies resampled across in the ring, made when first needed.
std::size_t window_levels::across_of(LONG source) {
    const std::size_t slot = std::size_t(source) % ring_rows_;
    const std::size_t at = slot * std::size_t(width());
    if (ring_held_[slot] != source) {
        ring_held_[slot] = source;
        std::uint8_t* coverage = has_alpha_ ? source_alpha_.data() : nullptr;
        read_row(source, source_gray_.data(), coverage);
        across_row(source_gray_.data(), coverage, across_.lowest, across_, &ring_gray_[at],
                   has_alpha_ ? &ring_alpha_[at] : nullptr);
    }
    return at;
}

} // namespace kt739::tools
