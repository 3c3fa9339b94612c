// Resampling, toning and dithering an image, and drawing its dots through the front.
#include "images/dithered_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "gdi/bitmap.h"
#include "images/gray_image.h"

namespace kt739::tools {
namespace {

constexpr ULONG white = 0xFFFFFF;
constexpr ULONG black = 0x000000;

RECTL intersect(const RECTL& a, const RECTL& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool empty(const RECTL& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Index 1 of the bitmap prints: its palette is white, black.
gdi::bitmap dot_bitmap(const dithered_dots& dots, SIZEL size) {
    static constexpr ULONG colours[] = {white, black};
    gdi::bitmap bits = gdi::bitmap::indexed(size, BMF_1BPP, colours);
    const engine::bitmap_view view = bits.view();
    const std::uint8_t* dot = dots.dots.data();
    for (LONG y = 0; y < size.cy; ++y) {
        BYTE* row = view.row(y);
        LONG x = 0;
        // Eight dots a byte, then the row's last few. The eight dots (0 or 1) read as one
        // little-endian word, the product gathers dot k at bit 63 - k without carries.
        for (; x + 8 <= size.cx; x += 8, dot += 8) {
            static_assert(std::endian::native == std::endian::little);
            std::uint64_t eight = 0;
            std::memcpy(&eight, dot, 8);
            row[x >> 3] = BYTE((eight * 0x8040201008040201u) >> 56);
        }
        for (; x < size.cx; ++x, ++dot) {
            row[x >> 3] |= BYTE(*dot << (7 - (x & 7)));
        }
    }
    return bits;
}

// Index 2, white like index 0, is where the image is clear.
gdi::bitmap keyed_bitmap(const dithered_dots& dots, SIZEL size) {
    static constexpr ULONG colours[] = {white, black, white};
    gdi::bitmap bits = gdi::bitmap::indexed(size, BMF_8BPP, colours);
    const engine::bitmap_view view = bits.view();
    std::size_t at = 0;
    for (LONG y = 0; y < size.cy; ++y) {
        BYTE* row = view.row(y);
        for (LONG x = 0; x < size.cx; ++x, ++at) {
            row[x] = dots.alpha[at] < 128 ? 2 : dots.dots[at];
        }
    }
    return bits;
}

// Black or white, premultiplied by the image's coverage.
gdi::bitmap blended_bitmap(const dithered_dots& dots, SIZEL size) {
    gdi::bitmap bits = gdi::bitmap::rgb(size, BMF_32BPP);
    const engine::bitmap_view view = bits.view();
    std::size_t at = 0;
    for (LONG y = 0; y < size.cy; ++y) {
        BYTE* pixel = view.row(y);
        for (LONG x = 0; x < size.cx; ++x, ++at, pixel += 4) {
            const BYTE alpha = dots.alpha.empty() ? 255 : dots.alpha[at];
            const BYTE level = dots.dots[at] != 0 ? 0 : alpha;
            pixel[0] = pixel[1] = pixel[2] = level;
            pixel[3] = alpha;
        }
    }
    return bits;
}

// Every level through the table, eight at a time so that the lookups overlap.
void tone_levels(const tone_table& tone, std::vector<std::uint8_t>& levels) {
    std::uint8_t* level = levels.data();
    std::uint8_t* const end = level + levels.size();
    for (; end - level >= 8; level += 8) {
        const std::uint8_t eight[8] = {tone[level[0]], tone[level[1]], tone[level[2]],
                                       tone[level[3]], tone[level[4]], tone[level[5]],
                                       tone[level[6]], tone[level[7]]};
        std::memcpy(level, eight, 8);
    }
    for (; level != end; ++level) {
        *level = tone[*level];
    }
}

SIZEL size_of(const RECTL& r) {
    return {r.right - r.left, r.bottom - r.top};
}

} // namespace

dithered_dots dither_image(const decoded_image& image, const dithered_placement& placement,
                           const RECTL& window, const dithering& how) {
    const gray_image shown =
        gray_of(image, placement.source, quarter_turn(placement.quarter_turns), how.transparent);
    const RECTL inside{window.left - placement.target.left, window.top - placement.target.top,
                       window.right - placement.target.left, window.bottom - placement.target.top};
    gray_image dots = resample(shown, size_of(placement.target), inside);
    const tone_table tone = how.method == dither_method::threshold ? adjustment_table(how.tone)
                                                                   : dithering_table(how.tone);
    tone_levels(tone, dots.gray);
    dithered_dots out{std::vector<std::uint8_t>(dots.gray.size()), std::move(dots.alpha)};
    dither(how.method, dots.gray, dots.width, dots.height, {window.left, window.top}, out.dots);
    return out;
}

dithered_drawing dithered_drawing::upright(SIZEL page, const decoded_image& image,
                                           const dithered_placement& placement,
                                           const dithering& how) {
    dithered_drawing drawing;
    const RECTL window = intersect(placement.target, {0, 0, page.cx, page.cy});
    if (empty(window)) {
        return drawing;
    }
    const dithered_dots dots = dither_image(image, placement, window, how);
    const SIZEL size = size_of(window);
    drawing.window_ = window;
    drawing.opacity_ = how.opacity;
    drawing.has_alpha_ = image.has_alpha;
    if (image.has_alpha || how.opacity < 255) {
        drawing.call_ = call::blend;
        drawing.bits_.emplace(blended_bitmap(dots, size));
    } else if (how.transparent) {
        drawing.call_ = call::key;
        drawing.bits_.emplace(keyed_bitmap(dots, size));
    } else {
        drawing.call_ = call::copy;
        drawing.bits_.emplace(dot_bitmap(dots, size));
    }
    return drawing;
}

dithered_drawing dithered_drawing::turned(SIZEL page, const decoded_image& image,
                                          const RECTL& source, const RECTL& target, double degrees,
                                          const dithering& how) {
    const double angle = degrees * std::numbers::pi / 180;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double cx = (target.left + target.right) / 2.0;
    const double cy = (target.top + target.bottom) / 2.0;
    // With y pointing down, this turn is clockwise on the page.
    const auto turn = [&](double x, double y, double sine) {
        return gdi::page_point{cx + (x - cx) * c - (y - cy) * sine,
                               cy + (x - cx) * sine + (y - cy) * c};
    };
    // Only the part of the target that lands on the page is dithered: the page turned back.
    const gdi::page_point page_corners[] = {
        {0, 0}, {double(page.cx), 0}, {0, double(page.cy)}, {double(page.cx), double(page.cy)}};
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (const gdi::page_point& corner : page_corners) {
        const gdi::page_point p = turn(corner.x, corner.y, -s);
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    const RECTL window = intersect(target, {LONG(std::floor(left)), LONG(std::floor(top)),
                                            LONG(std::ceil(right)), LONG(std::ceil(bottom))});
    dithered_drawing drawing;
    if (empty(window)) {
        return drawing;
    }
    const dithered_dots dots = dither_image(image, {source, 0, target}, window, how);
    drawing.call_ = call::turn;
    drawing.window_ = window;
    drawing.bits_.emplace(dot_bitmap(dots, size_of(window)));
    drawing.corners_ = {turn(window.left, window.top, s), turn(window.right, window.top, s),
                        turn(window.left, window.bottom, s)};
    return drawing;
}

void dithered_drawing::draw(gdi::device_context& dc) const {
    switch (call_) {
    case call::none:
        return;
    case call::copy:
        dc.copy_bits(window_, bits_->at());
        return;
    case call::blend:
        dc.alpha_blend(window_, bits_->whole(), opacity_, has_alpha_);
        return;
    case call::key:
        dc.transparent_blt(window_, bits_->whole(), 2);
        return;
    case call::turn:
        // Nearest pixels, so every dot stays black or white.
        dc.plg_blt(corners_, bits_->whole(), COLORONCOLOR);
        return;
    }
}

} // namespace kt739::tools
