// Resampling, toning and dithering an image, and drawing its dots through the front.
#include "images/dithered_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "gdi/bitmap.h"
#include "images/gray_image.h"

namespace kt739::tools {
namespace {

// Turns an image into black and white dots at the size it has on the page and hands them to a
// device context. Both drawing functions cut the target down to a window, get that window's dots
// from the cache, which calls dither_image on a miss, and pack them into a bitmap. The upright
// drawing picks one of three bitmap kinds by coverage and opacity, the turned one uses the one-bit
// kind. Dots and coverage run through the window row by row, so a bitmap must be given the size of
// the window its dots were made for.
constexpr ULONG white = 0xFFFFFF;
constexpr ULONG black = 0x000000;

// Rectangles that do not meet come out with crossed edges: 0 to 10 and 20 to 30 across give left
// 20, right 10. empty() counts that as empty, so it has to be asked before the result is measured
// or drawn.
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
        for (LONG x = 0; x < size.cx; ++x, ++dot) {
            // The leftmost dot takes the highest bit: x = 10 lands in byte 1, shifted left by 5,
            // as 0x20. A dot must be 0 or 1, since a larger value would spill into a neighbour's
            // bit, and as bits are only set here, the row has to start as zeros.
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
            // A keyed blit knows no partly clear dots, so coverage is cut at half: 127 becomes
            // index 2 and is left out, 128 keeps its dot.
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
            // Premultiplied white equals its alpha and black is 0: at alpha 100 a white dot is
            // stored as 100, 100, 100, 100 and a black one as 0, 0, 0, 100. The opacity is not
            // worked in here; draw_dithered gives it to the blend.
            const BYTE level = dots.dots[at] != 0 ? 0 : alpha;
            pixel[0] = pixel[1] = pixel[2] = level;
            pixel[3] = alpha;
        }
    }
    return bits;
}

SIZEL size_of(const RECTL& r) {
    return {r.right - r.left, r.bottom - r.top};
}

bool same(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Enough for the images of a card and its back; a dithered card-sized photo is 0.7 MB.
constexpr std::size_t cached_dots = 4;

} // namespace

// The window is compared beside the placement because the same target, cut off differently by the
// page, has other dots.
bool dithered_cache::entry::matches(const decoded_image* other, const dithered_placement& p,
                                    const RECTL& w, const dithering& h) const {
    return image.get() == other && same(placement.source, p.source) &&
           placement.quarter_turns == p.quarter_turns && same(placement.target, p.target) &&
           same(window, w) && how.method == h.method && how.tone.brightness == h.tone.brightness &&
           how.tone.contrast == h.tone.contrast && how.tone.gamma == h.tone.gamma &&
           how.opacity == h.opacity && how.transparent == h.transparent;
}

// A hit leaves its entry where it is, so a fifth distinct request drops the entry made first, even
// one used just before. The reference returned points into the deque, where adding at the back and
// dropping the front leave the other entries in place; it holds until a later miss drops its own
// entry.
const dithered_dots& dithered_cache::dots(const std::shared_ptr<const decoded_image>& image,
                                          const dithered_placement& placement, const RECTL& window,
                                          const dithering& how) {
    for (const entry& e : entries_) {
        if (e.matches(image.get(), placement, window, how)) {
            return e.dots;
        }
    }
    if (entries_.size() == cached_dots) {
        entries_.pop_front();
    }
    entries_.push_back(
        {image, placement, window, how, dither_image(*image, placement, window, how)});
    return entries_.back().dots;
}

dithered_dots dither_image(const decoded_image& image, const dithered_placement& placement,
                           const RECTL& window, const dithering& how) {
    const gray_image shown =
        gray_of(image, placement.source, quarter_turn(placement.quarter_turns), how.transparent);
    // The window moves from page dots to dots counted from the target's corner: with the target at
    // 100 and the window at 120, resampling starts at 20. Only this part is made, though the scale
    // is still that of the whole target.
    const RECTL inside{window.left - placement.target.left, window.top - placement.target.top,
                       window.right - placement.target.left, window.bottom - placement.target.top};
    gray_image dots = resample(shown, size_of(placement.target), inside);
    const tone_table tone = how.method == dither_method::threshold ? adjustment_table(how.tone)
                                                                   : dithering_table(how.tone);
    // Tone is applied after resampling and before dithering, while the levels are still gray;
    // afterwards only 0 and 1 are left to adjust.
    for (std::uint8_t& level : dots.gray) {
        level = tone[level];
    }
    // Only the coverage is moved out. The gray levels, width and height stay in use for the dither
    // call that follows.
    dithered_dots out{std::vector<std::uint8_t>(dots.gray.size()), std::move(dots.alpha)};
    dither(how.method, dots.gray, dots.width, dots.height, {window.left, window.top}, out.dots);
    return out;
}

void draw_dithered(gdi::device_context& dc, SIZEL page,
                   const std::shared_ptr<const decoded_image>& image,
                   const dithered_placement& placement, const dithering& how,
                   dithered_cache& cache) {
    const RECTL window = intersect(placement.target, {0, 0, page.cx, page.cy});
    if (empty(window)) {
        return;
    }
    const dithered_dots& dots = cache.dots(image, placement, window, how);
    const SIZEL size = size_of(window);
    // This test comes first because the two branches below draw a dot either solid or not at all,
    // which cannot show partial coverage or an opacity under 255.
    if (image->has_alpha || how.opacity < 255) {
        const gdi::bitmap bits = blended_bitmap(dots, size);
        dc.alpha_blend(window, bits.whole(), how.opacity, image->has_alpha);
    } else if (how.transparent) {
        const gdi::bitmap bits = keyed_bitmap(dots, size);
        dc.transparent_blt(window, bits.whole(), 2);
    } else {
        // The temporary bitmap lives until the end of this statement, long enough for the copy.
        dc.copy_bits(window, dot_bitmap(dots, size).at());
    }
}

void draw_dithered_turned(gdi::device_context& dc, SIZEL page,
                          const std::shared_ptr<const decoded_image>& image, const RECTL& source,
                          const RECTL& target, double degrees, const dithering& how,
                          dithered_cache& cache) {
    const double angle = degrees * std::numbers::pi / 180;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double cx = (target.left + target.right) / 2.0;
    const double cy = (target.top + target.bottom) / 2.0;
    // With y pointing down, this turn is clockwise on the page.
    const auto turn = [&](double x, double y, double sine) {
        // At 90 degrees the cosine is 0 and the sine 1, so a point 10 to the right of the centre
        // goes to 10 below it. The sine is a parameter so that passing -s gives the reverse turn;
        // the cosine is the same for both.
        return gdi::page_point{cx + (x - cx) * c - (y - cy) * sine,
                               cy + (x - cx) * sine + (y - cy) * c};
    };
    // Only the part of the target that lands on the page is dithered: the page turned back.
    const gdi::page_point page_corners[] = {
        {0, 0}, {double(page.cx), 0}, {0, double(page.cy)}, {double(page.cx), double(page.cy)}};
    // Starting from the infinities lets the first corner set all four bounds.
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (const gdi::page_point& corner : page_corners) {
        const gdi::page_point p = turn(corner.x, corner.y, -s);
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    // The window lies in the target's own, unturned dots. For a page of 1000 by 600 and a target
    // from (700, 400) to (1100, 600) at 90 degrees, the page turned back spans 400 to 1000 across
    // and 400 to 1400 down, leaving 700 to 1000 by 400 to 600. Rounding outwards keeps dots that
    // are only partly on the page.
    const RECTL window = intersect(target, {LONG(std::floor(left)), LONG(std::floor(top)),
                                            LONG(std::ceil(right)), LONG(std::ceil(bottom))});
    if (empty(window)) {
        return;
    }
    // The angle reaches the cache only through the window, so two angles that leave the same
    // window share their dots.
    const dithered_dots& dots = cache.dots(image, {source, 0, target}, window, how);
    const gdi::bitmap bits = dot_bitmap(dots, size_of(window));
    // The blit takes the upper left, upper right and lower left corners and derives the fourth.
    // They are the window's corners, not the target's, but turned about the target's centre, so a
    // clipped window still lands in its place.
    const std::array<gdi::page_point, 3> corners{turn(window.left, window.top, s),
                                                 turn(window.right, window.top, s),
                                                 turn(window.left, window.bottom, s)};
    // Nearest pixels, so every dot stays black or white.
    dc.plg_blt(corners, bits.whole(), COLORONCOLOR);
}

} // namespace kt739::tools
