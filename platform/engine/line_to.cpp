// EngLineTo: cosmetic one-pixel lines between integer points, walked with Bresenham's error
// term, handed to the brush blitter as runs of pixels on one row and clipped run by run.
//
// Rules: the line lights one pixel for each step along its major axis (x when |dx| >= |dy|),
// from the first point up to but not including the last, so lines drawn end to end meet
// without a doubled pixel. The minor coordinate is the ideal one rounded to the nearest pixel;
// a tie (the ideal line exactly between two pixels) goes to the smaller coordinate, up for y
// and left for x, whichever way the line runs, so a line and its reverse light the same pixels
// apart from the end points.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/brush_fill.h"
#include "engine/clip_object.h"
#include "engine/engine_error.h"
#include "engine/int128.h"
#include "engine/surface_object.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::engine {
namespace {

using wide = int128;

struct line_steps {
    bool x_major;
    std::int64_t major0;
    std::int64_t minor0;
    std::int64_t major_len; // pixels lit: |major delta|
    std::int64_t minor_len; // |minor delta|
    int major_step;         // +1 or -1
    int minor_step;

    static line_steps of(LONG x1, LONG y1, LONG x2, LONG y2) {
        const std::int64_t dx = std::int64_t{x2} - x1;
        const std::int64_t dy = std::int64_t{y2} - y1;
        const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
        const std::int64_t dmajor = x_major ? dx : dy;
        const std::int64_t dminor = x_major ? dy : dx;
        return line_steps{x_major,
                          x_major ? x1 : y1,
                          x_major ? y1 : x1,
                          dmajor < 0 ? -dmajor : dmajor,
                          dminor < 0 ? -dminor : dminor,
                          dmajor < 0 ? -1 : 1,
                          dminor < 0 ? -1 : 1};
    }

    // How far the minor coordinate has moved after k steps, ties toward the smaller
    // coordinate: rounding the ideal k * minor_len / major_len half down when the minor
    // coordinate grows and half up when it shrinks.
    std::int64_t minor_offset(std::int64_t k) const {
        const wide twice = wide{2} * k * minor_len;
        const wide denominator = wide{2} * major_len;
        const wide numerator = minor_step > 0 ? twice + major_len - 1 : twice + major_len;
        return static_cast<std::int64_t>(numerator / denominator);
    }

    // The steps k (0 <= k < major_len) whose major coordinate lies in [low, high).
    std::pair<std::int64_t, std::int64_t> steps_within(std::int64_t low, std::int64_t high) const {
        const std::int64_t first = major_step > 0 ? low - major0 : major0 - high + 1;
        const std::int64_t end = major_step > 0 ? high - major0 : major0 - low + 1;
        return {std::max<std::int64_t>(first, 0), std::min(end, major_len)};
    }
};

// Calls run(y, x0, x1) for the pixels x0 .. x1 - 1 of row y that the line lights with its major
// coordinate inside [low, high): each row's pixels of an x-major line form one run.
template <class Run>
void walk_line(const line_steps& line, std::int64_t low, std::int64_t high, Run&& run) {
    const auto [first, end] = line.steps_within(low, high);
    if (first >= end) {
        return;
    }
    std::int64_t offset = line.minor_offset(first);
    // Twice the distance, in units of 1 / major_len, of the ideal minor coordinate past the
    // pixel's: the pixel moves on once it exceeds half a pixel (or reaches it, shrinking).
    std::int64_t error = static_cast<std::int64_t>(wide{2} * first * line.minor_len -
                                                   wide{2} * offset * line.major_len);
    std::int64_t major = line.major0 + first * line.major_step;
    std::int64_t minor = line.minor0 + offset * line.minor_step;
    std::int64_t run_start = major;
    auto emit = [&](std::int64_t from, std::int64_t to_inclusive) {
        const std::int64_t lo = std::min(from, to_inclusive);
        const std::int64_t hi = std::max(from, to_inclusive) + 1;
        if (line.x_major) {
            run(minor, lo, hi);
        } else {
            for (std::int64_t m = lo; m < hi; ++m) {
                run(m, minor, minor + 1);
            }
        }
    };
    for (std::int64_t k = first; k < end; ++k) {
        error += 2 * line.minor_len;
        const bool moves = line.minor_step > 0 ? error > line.major_len : error >= line.major_len;
        if (moves || k + 1 == end) {
            emit(run_start, major);
            run_start = major + line.major_step;
        }
        if (moves) {
            minor += line.minor_step;
            error -= 2 * line.major_len;
        }
        major += line.major_step;
    }
}

} // namespace
} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1,
                                  LONG x2, LONG y2, RECTL* prclBounds, MIX mix) {
    // prclBounds only bounds the line; the line itself says where it goes.
    static_cast<void>(prclBounds);
    surface_object* surface = find_surface(pso);
    const std::optional<bitmap_view> view =
        surface != nullptr && surface->is_bitmap() ? surface->view() : std::nullopt;
    const std::optional<mix_rop2s> rop2s = mix_rop2s::of(mix);
    if (!view || !rop2s) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const brush_pattern pattern = brush_pattern::for_target(pbo, *surface, nullptr);
    if (!pattern.valid() && rop2s->reads_pen(false)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const clip_view clip(pco);
    const std::optional<surface_rect> visible = clip.visible_bounds(view->bounds(), view->size());
    if (rop2s->is_nop() || !visible || (x1 == x2 && y1 == y2)) {
        return TRUE;
    }
    const line_steps line = line_steps::of(x1, y1, x2, y2);
    const SIZEL size = view->size();
    try {
        brush_filler filler(*view, pattern, *rop2s);
        const auto run = [&](std::int64_t y, std::int64_t x0, std::int64_t x1_end) {
            if (y < visible->top() || y >= visible->bottom()) {
                return;
            }
            const auto left = static_cast<LONG>(std::max<std::int64_t>(x0, visible->left()));
            const auto right = static_cast<LONG>(std::min<std::int64_t>(x1_end, visible->right()));
            clip.for_each_span(static_cast<LONG>(y), left, right, size,
                               [&](LONG a, LONG b) { filler.span(static_cast<LONG>(y), a, b); });
        };
        if (line.x_major) {
            walk_line(line, visible->left(), visible->right(), run);
        } else {
            walk_line(line, visible->top(), visible->bottom(), run);
        }
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    surface->note_changed();
    return TRUE;
}

} // extern "C"
