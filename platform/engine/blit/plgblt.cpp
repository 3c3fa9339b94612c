// EngPlgBlt: the parallelogram's inverse mapping in exact 128-bit integer arithmetic, walked
// row by row over the clip's spans, with nearest samples or averaged boxes of the source.
#include "engine/blit/plgblt.h"
#include "engine/engine_error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/blit/bitblt_job.h"
#include "engine/clip_object.h"
#include "engine/int128.h"
#include "engine/stretch/halftone_pattern.h"
#include "engine/stretch/stretch.h"
#include "engine/stretch/stretch_source.h"
#include "engine/surface_object.h"

namespace kt739::engine {
namespace {

// Products of 28.4 coordinates and source sizes need more than 64 bits.
using wide = int128;

bool valid_mode(ULONG mode) {
    return mode == BLACKONWHITE || mode == WHITEONBLACK || mode == COLORONCOLOR || mode == HALFTONE;
}

// Division rounding down and up, for a positive divisor.
wide floor_div(wide a, wide b) {
    const wide q = a / b;
    return q * b > a ? q - 1 : q;
}
wide ceil_div(wide a, wide b) {
    const wide q = a / b;
    return q * b < a ? q + 1 : q;
}

// One coordinate of the inverse mapping (along the first edge for x, along the second for y),
// as n = the coordinate (0 at one edge, 1 at the opposite one) times |det|. It is oriented so
// that a target pixel is inside when 0 <= n < det: a centre on the edge where n is 0 counts,
// which is made the left edge, or the top edge when the pair is horizontal (top-left rule).
struct plg_coordinate {
    wide det = 1;
    wide at_origin = 0;   // n at target pixel (0, 0)
    wide per_x = 0;       // change of n from one target pixel to the next on the right
    wide per_y = 0;       // and to the one below
    bool from_low = true; // n = 0 shows the ordered source's low end
    LONG low = 0;         // the ordered source range along this axis
    LONG high = 0;

    // n = cx * (X - ax) + cy * (Y - ay) at the centre (X, Y) in 28.4 of a target pixel.
    plg_coordinate(wide cx, wide cy, wide ax, wide ay, wide d, bool mirrored, LONG lo, LONG hi)
        : det(d), low(lo), high(hi) {
        const bool left_or_top = cx > 0 || (cx == 0 && cy > 0);
        const wide sign = left_or_top ? 1 : -1;
        at_origin = sign * (cx * (8 - ax) + cy * (8 - ay)) + (left_or_top ? 0 : d);
        per_x = sign * 16 * cx;
        per_y = sign * 16 * cy;
        from_low = left_or_top != mirrored;
    }

    std::int64_t size() const { return std::int64_t{high} - low; }

    // Cuts lo .. hi - 1 to the pixels of row y that are inside along this coordinate.
    void cut(LONG y, std::int64_t& lo, std::int64_t& hi) const {
        const wide base = at_origin + per_y * y;
        if (per_x == 0) {
            if (base < 0 || base >= det) {
                hi = lo;
            }
            return;
        }
        // 0 <= base + per_x * x <= det - 1.
        wide first;
        wide last;
        if (per_x > 0) {
            first = ceil_div(-base, per_x);
            last = floor_div(det - 1 - base, per_x);
        } else {
            first = ceil_div(base - det + 1, -per_x);
            last = floor_div(base, -per_x);
        }
        // Kept within lo .. hi before narrowing, since the bounds may lie beyond 64 bits.
        const wide new_lo = std::min<wide>(std::max<wide>(lo, first), hi);
        const wide new_hi = std::max<wide>(std::min<wide>(hi, last + 1), new_lo);
        lo = static_cast<std::int64_t>(new_lo);
        hi = static_cast<std::int64_t>(new_hi);
    }

    // Source pixels one target pixel spans along this axis, counting both target directions.
    double extent() const {
        const wide a = per_x < 0 ? -per_x : per_x;
        const wide b = per_y < 0 ? -per_y : per_y;
        return static_cast<double>(a + b) * static_cast<double>(size()) / static_cast<double>(det);
    }
};

// Walks floor(n * size / det) and its remainder along a row without dividing per pixel.
class plg_walker {
  public:
    plg_walker(const plg_coordinate& c, LONG x, LONG y) : c_(c) {
        const wide n = c.at_origin + c.per_x * x + c.per_y * y;
        const wide scaled = n * c.size();
        q_ = scaled / c.det;
        r_ = scaled % c.det;
        const wide step = c.per_x * c.size();
        dq_ = floor_div(step, c.det);
        dr_ = step - dq_ * c.det;
    }

    // The source pixel under the current centre: floor of its position counted from the
    // ordered source's low end, so a centre on a pixel boundary takes the higher pixel, as
    // EngStretchBlt does; a centre on the far edge itself takes the last pixel.
    LONG pixel() const {
        const auto offset = static_cast<std::int64_t>(q_);
        if (c_.from_low) {
            return static_cast<LONG>(c_.low + offset);
        }
        const std::int64_t from_high = offset + (r_ != 0 ? 1 : 0);
        return static_cast<LONG>(c_.high - std::max<std::int64_t>(from_high, 1));
    }
    // The centre's exact position along the source axis, pixel j spanning j .. j + 1.
    double position() const {
        const double offset =
            static_cast<double>(q_) + static_cast<double>(r_) / static_cast<double>(c_.det);
        return c_.from_low ? c_.low + offset : c_.high - offset;
    }
    void next() {
        q_ += dq_;
        r_ += dr_;
        if (r_ >= c_.det) {
            r_ -= c_.det;
            ++q_;
        }
    }

  private:
    const plg_coordinate& c_;
    wide q_;
    wide r_;
    wide dq_;
    wide dr_;
};

// A source pixel run begin .. end - 1 cut to lo .. hi - 1.
struct pixel_run {
    LONG begin;
    LONG end;
};

// The source pixels whose centres lie within extent / 2 of position, cut to lo .. hi - 1; the
// nearest pixel alone when the extent is at most one pixel or the run would be empty.
pixel_run box_around(double position, double extent, LONG nearest, LONG lo, LONG hi) {
    if (extent <= 1.0) {
        return {nearest, nearest + 1};
    }
    const double begin = std::ceil(position - extent / 2 - 0.5);
    const double end = std::ceil(position + extent / 2 - 0.5);
    const LONG b = static_cast<LONG>(std::clamp<double>(begin, lo, hi));
    const LONG e = static_cast<LONG>(std::clamp<double>(end, lo, hi));
    return b < e ? pixel_run{b, e} : pixel_run{nearest, nearest + 1};
}

struct plg_plan {
    const plg_request& request;
    surface_object& target;
    bitmap_view target_view;
    surface_object& source;
    bitmap_view source_view;
    std::optional<bitmap_view> mask_view;
    plg_coordinate u;
    plg_coordinate v;
    surface_rect visible;
    RECTL inside; // the source rectangle cut to the source bitmap
};

// The halftoned index of a target pixel from its source pixel or its source box.
class plg_halftone {
  public:
    explicit plg_halftone(const plg_plan& plan)
        : meanings_(meanings_of(plan.source, plan.target, plan.request.xlate)),
          quantizer_(meanings_.target),
          levels_(plan.source_view, meanings_.source,
                  colour_adjustment::of(plan.request.adjustment), quantizer_.is_gray()),
          phase_(plan.request.halftone_origin), inside_(plan.inside), extent_x_(plan.u.extent()),
          extent_y_(plan.v.extent()) {}

    ULONG index(LONG x, LONG y, const plg_walker& u, const plg_walker& v) const {
        const LONG sx = u.pixel();
        const LONG sy = v.pixel();
        const pixel_run columns =
            box_around(u.position(), extent_x_, sx, inside_.left, inside_.right);
        const pixel_run rows = box_around(v.position(), extent_y_, sy, inside_.top, inside_.bottom);
        const double count =
            static_cast<double>(columns.end - columns.begin) * (rows.end - rows.begin);
        const std::size_t channels = static_cast<std::size_t>(levels_.channels());
        // The box is read a piece of a row at a time into a small buffer.
        constexpr LONG piece = 64;
        BYTE levels[piece * 3];
        double sum[3] = {0, 0, 0};
        for (LONG r = rows.begin; r < rows.end; ++r) {
            for (LONG c = columns.begin; c < columns.end; c += piece) {
                const LONG n = std::min(piece, columns.end - c);
                levels_.read_row(r, c, c + n, levels);
                for (std::size_t i = 0; i < static_cast<std::size_t>(n) * channels; ++i) {
                    sum[i % channels] += levels[i];
                }
            }
        }
        // Means rounded to nearest.
        if (quantizer_.is_gray()) {
            const double fine = std::floor((sum[0] * fine_levels + count / 2) / count);
            return quantizer_.gray_index(static_cast<ULONG>(std::min<double>(fine, fine_white)),
                                         phase_.threshold(x, y));
        }
        ULONG level[3];
        for (std::size_t c = 0; c < 3; ++c) {
            level[c] =
                static_cast<ULONG>(std::min(std::floor((sum[c] + count / 2) / count), 255.0));
        }
        return quantizer_.colour_index(make_rgb(level[0], level[1], level[2]));
    }

  private:
    colour_meanings meanings_;
    halftone_quantizer quantizer_;
    source_levels levels_;
    halftone_phase phase_;
    RECTL inside_;
    double extent_x_;
    double extent_y_;
};

// Visits every drawn target pixel: index(x, y, u, v) gives its index from the walkers.
template <class Index> bool walk(const plg_plan& plan, Index&& index) {
    const bitmap_view& target = plan.target_view;
    const clip_view clip(plan.request.clip);
    const RECTL& inside = plan.inside;
    const POINTL mask_origin =
        plan.request.mask_origin != nullptr ? *plan.request.mask_origin : POINTL{0, 0};
    bool drew = false;
    for (LONG y = plan.visible.top(); y < plan.visible.bottom(); ++y) {
        std::int64_t lo = plan.visible.left();
        std::int64_t hi = plan.visible.right();
        plan.u.cut(y, lo, hi);
        plan.v.cut(y, lo, hi);
        if (lo >= hi) {
            continue;
        }
        BYTE* row = target.row(y);
        clip.for_each_span(
            y, static_cast<LONG>(lo), static_cast<LONG>(hi), target.size(), [&](LONG a, LONG b) {
                plg_walker u(plan.u, a, y);
                plg_walker v(plan.v, a, y);
                for (LONG x = a; x < b; ++x, u.next(), v.next()) {
                    const LONG sx = u.pixel();
                    const LONG sy = v.pixel();
                    if (!contains(inside, sx, sy)) {
                        continue;
                    }
                    if (plan.mask_view) {
                        const std::int64_t mx = std::int64_t{mask_origin.x} + sx - plan.u.low;
                        const std::int64_t my = std::int64_t{mask_origin.y} + sy - plan.v.low;
                        if (mx < 0 || my < 0 || mx >= plan.mask_view->width() ||
                            my >= plan.mask_view->height() ||
                            plan.mask_view->pixel(static_cast<LONG>(mx), static_cast<LONG>(my)) ==
                                0) {
                            continue;
                        }
                    }
                    write_index(row, x, target.format(), index(x, y, u, v));
                    drew = true;
                }
            });
    }
    return drew;
}

// A copy of the source's bits, for a source that shares its bits with the target.
struct source_copy {
    engine_vector<BYTE> bytes;
    SURFOBJ so{};
};

// The copy's rows, top-down, in the source's format.
bitmap_view copy_of(const bitmap_view& view, source_copy& copy) {
    const std::size_t row_bytes = min_row_bytes(view.format(), view.width());
    copy.bytes.resize(row_bytes * static_cast<std::size_t>(view.height()));
    for (LONG y = 0; y < view.height(); ++y) {
        std::copy_n(view.row(y), row_bytes,
                    copy.bytes.data() + row_bytes * static_cast<std::size_t>(y));
    }
    copy.so.pvBits = copy.bytes.data();
    copy.so.pvScan0 = copy.bytes.data();
    copy.so.lDelta = static_cast<LONG>(row_bytes);
    copy.so.sizlBitmap = view.size();
    copy.so.iBitmapFormat = bmf_of(view.format());
    return *bitmap_view::of(copy.so);
}

BOOL draw(plg_plan& plan) {
    source_copy copy;
    if (shares_bits(plan.source_view, plan.target_view)) {
        plan.source_view = copy_of(plan.source_view, copy);
    }
    bool drew;
    if (plan.request.mode == HALFTONE) {
        const plg_halftone halftone(plan);
        drew = walk(plan, [&](LONG x, LONG y, const plg_walker& u, const plg_walker& v) {
            return halftone.index(x, y, u, v);
        });
    } else {
        const source_translation translate(plan.source_view.format(), plan.request.xlate,
                                           plan.target_view.format());
        const bitmap_view& source = plan.source_view;
        drew = walk(plan, [&](LONG, LONG, const plg_walker& u, const plg_walker& v) {
            return translate(source.pixel(u.pixel(), v.pixel()));
        });
    }
    if (drew) {
        plan.target.note_changed();
    }
    return TRUE;
}

// The target pixels whose centres the box of the four corners can hold, in 64 bits.
RECTL corner_box(const POINTFIX* p) {
    const std::int64_t xs[] = {p[0].x, p[1].x, p[2].x, std::int64_t{p[1].x} + p[2].x - p[0].x};
    const std::int64_t ys[] = {p[0].y, p[1].y, p[2].y, std::int64_t{p[1].y} + p[2].y - p[0].y};
    auto pixels = [](const std::int64_t* v) {
        const auto [lo, hi] = std::minmax_element(v, v + 4);
        // Pixel x has its centre at 16x + 8.
        const auto first = static_cast<std::int64_t>(ceil_div(*lo - 8, 16));
        const auto last = static_cast<std::int64_t>(floor_div(*hi - 8, 16));
        constexpr std::int64_t far = std::int64_t{1} << 30;
        return std::pair(static_cast<LONG>(std::clamp(first, -far, far)),
                         static_cast<LONG>(std::clamp(last + 1, -far, far)));
    };
    const auto [left, right] = pixels(xs);
    const auto [top, bottom] = pixels(ys);
    return RECTL{left, top, right, bottom};
}

} // namespace

BOOL plg_blt(const plg_request& r) noexcept {
    const std::optional<drawable> target = drawable::of(r.target);
    const std::optional<drawable> source = drawable::of(r.source);
    std::optional<bitmap_view> mask_view;
    if (r.mask != nullptr) {
        mask_view = view_of_surface(r.mask);
    }
    if (!target || !source || r.points == nullptr || r.source_rect == nullptr ||
        !valid_mode(r.mode) ||
        (r.mask != nullptr && (!mask_view || mask_view->format() != pixel_format::bpp1))) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const RECTL s = ordered(*r.source_rect);
    const RECTL inside = intersect(s, source->view.bounds());
    if (is_empty(s) || is_empty(inside)) {
        return TRUE;
    }
    const POINTFIX* p = r.points;
    const wide ax = p[0].x;
    const wide ay = p[0].y;
    const wide e1x = wide{p[1].x} - ax;
    const wide e1y = wide{p[1].y} - ay;
    const wide e2x = wide{p[2].x} - ax;
    const wide e2y = wide{p[2].y} - ay;
    const wide det = e1x * e2y - e1y * e2x;
    if (det == 0) {
        return TRUE;
    }
    // With the sign of det folded in, u = ((P - A) x e2) / det and v = (e1 x (P - A)) / det.
    const wide sign = det > 0 ? 1 : -1;
    const plg_coordinate u(sign * e2y, -sign * e2x, ax, ay, sign * det,
                           r.source_rect->left > r.source_rect->right, s.left, s.right);
    const plg_coordinate v(-sign * e1y, sign * e1x, ax, ay, sign * det,
                           r.source_rect->top > r.source_rect->bottom, s.top, s.bottom);
    const std::optional<surface_rect> visible =
        clip_view(r.clip).visible_bounds(corner_box(p), target->view.size());
    if (!visible) {
        return TRUE;
    }
    try {
        plg_plan plan{
            r, *target->surface, target->view, *source->surface, source->view, mask_view, u,
            v, *visible,         inside};
        return draw(plan);
    } catch (const std::bad_alloc&) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT BOOL APIENTRY EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                                  XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                                  POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
    return plg_blt(plg_request{psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl,
                               pptl, iMode});
}

} // extern "C"
