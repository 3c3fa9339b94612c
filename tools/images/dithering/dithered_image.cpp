// Resampling, toning and dithering an image, and drawing its dots through the front.
#include "images/dithering/dithered_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "gdi/bitmap.h"
#include "images/dithering/window_levels.h"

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

// A row of dots (0 or 1) as a row of a one-bit bitmap whose index 1 prints; a copied image has
// no coverage.
void pack_row(const std::uint8_t* dots, const std::uint8_t*, LONG width, BYTE* row) {
    LONG x = 0;
    // Eight dots a byte, then the row's last few. The eight dots (0 or 1) read as one
    // little-endian word, the product gathers dot k at bit 63 - k without carries.
    for (; x + 8 <= width; x += 8) {
        static_assert(std::endian::native == std::endian::little);
        std::uint64_t eight = 0;
        std::memcpy(&eight, dots + x, 8);
        row[x >> 3] = BYTE((eight * 0x8040201008040201u) >> 56);
    }
    if (x < width) {
        BYTE last = 0;
        for (const LONG from = x; x < width; ++x) {
            last = BYTE(last | dots[x] << (7 - (x - from)));
        }
        row[(width - 1) >> 3] = last;
    }
}

// A row of an eight-bit bitmap whose index 2, white like index 0, is where the image is clear.
void key_row(const std::uint8_t* dots, const std::uint8_t* alpha, LONG width, BYTE* row) {
    for (LONG x = 0; x < width; ++x) {
        row[x] = alpha[x] < 128 ? 2 : dots[x];
    }
}

// A row of black or white, premultiplied by the image's coverage (all of it without alpha).
void blend_row(const std::uint8_t* dots, const std::uint8_t* alpha, LONG width, BYTE* pixel) {
    for (LONG x = 0; x < width; ++x, pixel += 4) {
        const BYTE coverage = alpha == nullptr ? 255 : alpha[x];
        const BYTE level = dots[x] != 0 ? 0 : coverage;
        pixel[0] = pixel[1] = pixel[2] = level;
        pixel[3] = coverage;
    }
}

SIZEL size_of(const RECTL& r) {
    return {r.right - r.left, r.bottom - r.top};
}

// The dots of `window` (page dots) of the image resampled to the placement's target, row by row
// from the top: each row's levels are taken, toned and dithered when it is reached and handed
// to `take(y, dots, alpha)` with their coverage (null when all of it is opaque).
template <typename Take>
void dither_rows(const decoded_image& image, const dithered_placement& placement,
                 const RECTL& window, const dithering& how, Take&& take) {
    const RECTL inside{window.left - placement.target.left, window.top - placement.target.top,
                       window.right - placement.target.left, window.bottom - placement.target.top};
    window_levels levels(image, placement.source, quarter_turn(placement.quarter_turns),
                         how.transparent, size_of(placement.target), inside);
    const tone_table tone = how.method == dither_method::threshold ? adjustment_table(how.tone)
                                                                   : dithering_table(how.tone);
    const LONG width = levels.width();
    row_dither dither(how.method, tone, width, {window.left, window.top});
    uninitialized_vector<std::uint8_t> dots(static_cast<std::size_t>(width));
    for (LONG y = 0; y < levels.height(); ++y) {
        const level_row row = levels.row(y);
        dither.next_row(row.gray, dots.data());
        take(y, dots.data(), row.alpha);
    }
}

// The dots of the window drawn into a new bitmap, each row written by `write` as it is dithered.
template <typename Write>
gdi::bitmap dithered_bitmap(gdi::bitmap bits, const decoded_image& image,
                            const dithered_placement& placement, const RECTL& window,
                            const dithering& how, Write write) {
    const engine::bitmap_view view = bits.view();
    const LONG width = window.right - window.left;
    dither_rows(image, placement, window, how,
                [&](LONG y, const std::uint8_t* dots, const std::uint8_t* alpha) {
                    write(dots, alpha, width, view.row(y));
                });
    return bits;
}

gdi::bitmap dot_bitmap(const decoded_image& image, const dithered_placement& placement,
                       const RECTL& window, const dithering& how) {
    static constexpr ULONG colours[] = {white, black};
    return dithered_bitmap(gdi::bitmap::indexed(size_of(window), BMF_1BPP, colours), image,
                           placement, window, how, pack_row);
}

} // namespace

dithered_dots dither_image(const decoded_image& image, const dithered_placement& placement,
                           const RECTL& window, const dithering& how) {
    const std::size_t width = std::size_t(window.right - window.left);
    const std::size_t count = width * std::size_t(window.bottom - window.top);
    dithered_dots out;
    out.dots.reserve(count);
    dither_rows(image, placement, window, how,
                [&](LONG, const std::uint8_t* dots, const std::uint8_t* alpha) {
                    out.dots.insert(out.dots.end(), dots, dots + width);
                    if (alpha != nullptr) {
                        out.alpha.reserve(count);
                        out.alpha.insert(out.alpha.end(), alpha, alpha + width);
                    }
                });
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
    const SIZEL size = size_of(window);
    drawing.window_ = window;
    drawing.opacity_ = how.opacity;
    drawing.has_alpha_ = image.has_alpha;
    if (image.has_alpha || how.opacity < 255) {
        drawing.call_ = call::blend;
        drawing.bits_.emplace(dithered_bitmap(gdi::bitmap::rgb(size, BMF_32BPP), image, placement,
                                              window, how, blend_row));
    } else if (how.transparent) {
        static constexpr ULONG colours[] = {white, black, white};
        drawing.call_ = call::key;
        drawing.bits_.emplace(dithered_bitmap(gdi::bitmap::indexed(size, BMF_8BPP, colours), image,
                                              placement, window, how, key_row));
    } else {
        drawing.call_ = call::copy;
        drawing.bits_.emplace(dot_bitmap(image, placement, window, how));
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
    drawing.call_ = call::turn;
    drawing.window_ = window;
    drawing.bits_.emplace(dot_bitmap(image, {source, 0, target}, window, how));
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
