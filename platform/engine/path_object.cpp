// Path objects, their builder, and the services PATHOBJ_vEnumStart and PATHOBJ_bEnum.
#include "engine/path_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/object_registry.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::engine {
namespace {

// The curve control distance of a quarter ellipse, as a fraction of its radius: the four
// Beziers then meet the true ellipse at their ends and middles.
constexpr double quarter_arc_control = 0.5522847498307936;

// Callers form the value in 64 bits first; a sum that had already wrapped in 32 bits could not be
// recognised here.
FIX saturate(std::int64_t v) {
    constexpr std::int64_t low = std::numeric_limits<FIX>::min();
    constexpr std::int64_t high = std::numeric_limits<FIX>::max();
    return static_cast<FIX>(std::clamp(v, low, high));
}

// A point given in 28.4 units as fractional values, rounded to the nearest.
POINTFIX at(double x, double y) {
    // fix_from multiplies by 16 again, so dividing here only changes the unit; going through it
    // gives shape points its rounding and saturation.
    return POINTFIX{fix_from(x / 16), fix_from(y / 16)};
}

// The edges of a rectangle in order, as 64-bit values so sums do not overflow.
struct ordered_box {
    std::int64_t left, top, right, bottom;

    static ordered_box of(const fix_rect& r) {
        return ordered_box{std::min(r.left, r.right), std::min(r.top, r.bottom),
                           std::max(r.left, r.right), std::max(r.top, r.bottom)};
    }
    // The casts lose nothing as long as x and y are edges of this box, since those came from FIX
    // values.
    POINTFIX point(std::int64_t x, std::int64_t y) const {
        return POINTFIX{static_cast<FIX>(x), static_cast<FIX>(y)};
    }
};

} // namespace

FIX fix_from_pixels(LONG pixels) noexcept {
    // Widened before the multiplication: 134217728 pixels make 2^31 units, one more than a 32-bit
    // FIX holds, and come back as its maximum.
    return saturate(std::int64_t{pixels} * 16);
}

FIX fix_from(double pixels) noexcept {
    // NaN fails both range comparisons below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(pixels)) {
        return 0;
    }
    // Halves round away from zero: 1.03125 pixels are 16.5 units and become 17, and -1.03125
    // becomes -17.
    const double scaled = std::round(pixels * 16);
    if (scaled <= static_cast<double>(std::numeric_limits<FIX>::min())) {
        return std::numeric_limits<FIX>::min();
    }
    // The limits are compared as doubles before the cast, because converting an out-of-range
    // double to an integer is undefined; infinities end here too.
    if (scaled >= static_cast<double>(std::numeric_limits<FIX>::max())) {
        return std::numeric_limits<FIX>::max();
    }
    return static_cast<FIX>(scaled);
}

POINTFIX fix_point(LONG x, LONG y) noexcept {
    return POINTFIX{fix_from_pixels(x), fix_from_pixels(y)};
}

path_object::~path_object() {
    // Done in the destructor body, while po still exists, so no lookup by its address can find a
    // destroyed path.
    unregister_record(&po);
}

std::optional<fix_rect> path_object::bounds() const {
    if (points_.empty()) {
        return std::nullopt;
    }
    // Seeded with the first point rather than zeros, which would pull the origin into the box of a
    // path lying far from it.
    fix_rect box{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (const POINTFIX& p : points_) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

bool path_object::enumerate(PATHDATA& out) {
    // Calls past the end keep giving an empty record until start_enumeration resets the cursor.
    if (cursor_ >= records_.size()) {
        out = PATHDATA{0, 0, nullptr};
        return false;
    }
    const path_record& r = records_[cursor_++];
    out.flags = r.flags;
    out.count = r.count;
    // The driver gets a pointer into points_, not a copy, so it stays good only while this path
    // lives and its points are not changed.
    out.pptfx = points_.data() + r.first;
    // The last record is delivered together with false, so a caller must use out before it tests
    // the result; a path of one record returns false on the first call.
    return cursor_ < records_.size();
}

template <class Build> void path_builder::guarded(Build&& build) noexcept {
    // After one failure the later calls do nothing, so a half-added segment is never built upon;
    // finish() discards it.
    if (failed_) {
        return;
    }
    try {
        build();
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
}

// Appends one line or curve, grouping neighbours of one kind into a record. From a new figure, two
// lines and then a curve give a record of 3 points (start and two ends) and a PD_BEZIERS record of
// 3 points starting at index 3. points must not be empty, as its last one becomes the current
// point.
void path_builder::add_segment(segment_kind kind, std::span<const POINTFIX> points) {
    const FLONG bezier_flag = kind == segment_kind::bezier ? PD_BEZIERS : 0;
    if (!figure_open_) {
        // first is taken before the start point is appended, so the record includes that point;
        // hence its count begins at 1.
        records_.push_back(path_record{PD_BEGINSUBPATH | bezier_flag, points_.size(), 1});
        points_.push_back(current_);
        start_ = current_;
        figure_open_ = true;
        ++figures_;
    } else if (kind != last_kind_) {
        // A record holds either lines or curves, so a change of kind opens another one. It lacks
        // PD_BEGINSUBPATH and does not repeat the point where the previous record stopped.
        records_.push_back(path_record{bezier_flag, points_.size(), 0});
    }
    points_.insert(points_.end(), points.begin(), points.end());
    records_.back().count += static_cast<ULONG>(points.size());
    last_kind_ = kind;
    ++curves_;
    current_ = points.back();
}

void path_builder::end_figure(FLONG flags) noexcept {
    if (!figure_open_) {
        return;
    }
    // The flags go on the figure's last record, which may not be the one that began it. An open
    // figure implies that records_ is not empty.
    records_.back().flags |= PD_ENDSUBPATH | flags;
    figure_open_ = false;
}

void path_builder::move_to(POINTFIX p) noexcept {
    end_figure(0);
    current_ = p;
}

void path_builder::line_to(POINTFIX p) noexcept {
    guarded([&] {
        const POINTFIX points[] = {p};
        add_segment(segment_kind::line, points);
    });
}

void path_builder::bezier_to(POINTFIX c1, POINTFIX c2, POINTFIX end) noexcept {
    guarded([&] {
        const POINTFIX points[] = {c1, c2, end};
        add_segment(segment_kind::bezier, points);
        // Reached only when add_segment did not throw.
        has_beziers_ = true;
    });
}

void path_builder::close_figure() noexcept {
    if (figure_open_) {
        end_figure(PD_CLOSEFIGURE);
        // Without this the next line would begin at the last drawn point instead of where the
        // implied closing line ends.
        current_ = start_;
    }
}

void path_builder::polygon(std::span<const POINTFIX> points) noexcept {
    polyline(points);
    // The closing side is left to PD_CLOSEFIGURE, so four corners count as three lines in cCurves.
    close_figure();
}

void path_builder::polyline(std::span<const POINTFIX> points) noexcept {
    if (points.empty()) {
        return;
    }
    // A single point only moves the current point and makes no figure.
    move_to(points[0]);
    for (const POINTFIX& p : points.subspan(1)) {
        line_to(p);
    }
}

void path_builder::rectangle(const fix_rect& r) noexcept {
    const ordered_box b = ordered_box::of(r);
    const POINTFIX corners[] = {b.point(b.left, b.top), b.point(b.right, b.top),
                                b.point(b.right, b.bottom), b.point(b.left, b.bottom)};
    polygon(corners);
}

void path_builder::rounded_rectangle(const fix_rect& r, FIX rx, FIX ry) noexcept {
    const ordered_box b = ordered_box::of(r);
    // Radii in units of 1/32 pixel, so a half of an odd size is exact.
    const std::int64_t x_radius =
        std::min<std::int64_t>(std::abs(std::int64_t{rx}) * 2, b.right - b.left);
    // Capping the doubled radius at the full size caps the radius at half of it. A height of 15
    // units with ry 100 gives 15 here and ay 7.5.
    const std::int64_t y_radius =
        std::min<std::int64_t>(std::abs(std::int64_t{ry}) * 2, b.bottom - b.top);
    if (x_radius == 0 || y_radius == 0) {
        rectangle(r);
        return;
    }
    const double ax = static_cast<double>(x_radius) / 2;
    const double ay = static_cast<double>(y_radius) / 2;
    const double cx = ax * quarter_arc_control;
    const double cy = ay * quarter_arc_control;
    const auto l = static_cast<double>(b.left);
    const auto t = static_cast<double>(b.top);
    const auto rt = static_cast<double>(b.right);
    const auto bm = static_cast<double>(b.bottom);
    // Straight sides of no length (radii of half the size) are left out.
    const auto side_to = [&](double x, double y) {
        // Compared after rounding, since fractional ends that differ slightly can land on the same
        // 28.4 point.
        const POINTFIX p = at(x, y);
        if (p.x != current_.x || p.y != current_.y) {
            line_to(p);
        }
    };
    const auto corner = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        bezier_to(at(x1, y1), at(x2, y2), at(x3, y3));
    };
    // Starts after the top left corner, so the last curve ends at the start. For a box from 0 to
    // 160 with both radii 32, the path starts at (32, 0), runs to (128, 0), then curves through
    // (146, 0) and (160, 14) to (160, 32).
    move_to(at(l + ax, t));
    side_to(rt - ax, t);
    corner(rt - ax + cx, t, rt, t + ay - cy, rt, t + ay);
    side_to(rt, bm - ay);
    corner(rt, bm - ay + cy, rt - ax + cx, bm, rt - ax, bm);
    side_to(l + ax, bm);
    corner(l + ax - cx, bm, l, bm - ay + cy, l, bm - ay);
    side_to(l, t + ay);
    corner(l, t + ay - cy, l + ax - cx, t, l + ax, t);
    close_figure();
}

void path_builder::ellipse(const fix_rect& r) noexcept {
    const ordered_box b = ordered_box::of(r);
    const double ax = static_cast<double>(b.right - b.left) / 2;
    const double ay = static_cast<double>(b.bottom - b.top) / 2;
    // The centre stays fractional and only finished points are rounded, so a box 15 units wide
    // keeps its centre at 7.5.
    const double x0 = static_cast<double>(b.left) + ax;
    const double y0 = static_cast<double>(b.top) + ay;
    const double cx = ax * quarter_arc_control;
    const double cy = ay * quarter_arc_control;
    const auto p = [&](double dx, double dy) { return at(x0 + dx, y0 + dy); };
    const std::size_t figures_before = figures_;
    move_to(p(ax, 0));
    // y grows downwards, so positive dy leads from the rightmost point to the bottom first. In a
    // box from 0 to 160 the first control point is (160, 124).
    bezier_to(p(ax, cy), p(cx, ay), p(0, ay));
    bezier_to(p(-cx, ay), p(-ax, cy), p(-ax, 0));
    bezier_to(p(-ax, -cy), p(-cx, -ay), p(0, -ay));
    bezier_to(p(cx, -ay), p(ax, -cy), p(ax, 0));
    close_figure();
    // Unchanged when memory had run out and no figure began.
    if (figures_ != figures_before) {
        ++ellipses_;
    }
}

object_ptr<path_object> path_builder::finish() noexcept {
    // Ends an open figure before the records are moved out, or its last record would lack
    // PD_ENDSUBPATH.
    end_figure(0);
    object_ptr<path_object> path =
        failed_ ? nullptr
                : with_record(make_object<path_object>(), &path_object::po, object_kind::path);
    if (path) {
        path->points_ = std::move(points_);
        path->records_ = std::move(records_);
        // PO_ELLIPSE needs both counts to be 1: an ellipse beside a rectangle makes two figures
        // and does not get it.
        path->po.fl =
            (has_beziers_ ? PO_BEZIERS : 0) | (figures_ == 1 && ellipses_ == 1 ? PO_ELLIPSE : 0);
        path->po.cCurves = curves_;
    } else {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    *this = path_builder();
    return path;
}

object_ptr<path_object> moved_path(const path_object& path, LONG dx, LONG dy) noexcept {
    object_ptr<path_object> moved =
        with_record(make_object<path_object>(), &path_object::po, object_kind::path);
    if (!moved) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        // Records refer to points by index, so they fit the copy unchanged.
        moved->records_ = path.records_;
        moved->points_.reserve(path.points_.size());
        bool exact = true;
        const auto move = [&](FIX v, LONG by) {
            // Whole pixels become 28.4 units: a move by 3 adds 48. The sum is taken in 64 bits so
            // that saturate sees an overflow.
            const std::int64_t w = std::int64_t{v} + std::int64_t{by} * 16;
            const FIX kept = saturate(w);
            // One saturated coordinate is enough to clear exact for the whole path, because its
            // shape is then no longer that of the original.
            exact = exact && kept == w;
            return kept;
        };
        for (const POINTFIX& p : path.points_) {
            moved->points_.push_back(POINTFIX{move(p.x, dx), move(p.y, dy)});
        }
        // Copies the contents only; the copy stays registered under the address of its own po.
        moved->po = path.po;
        moved->moved_from_ = exact ? &path : nullptr;
        return moved;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

path_object* find_path(const PATHOBJ* ppo) noexcept {
    return find_by_record<path_object>(ppo, object_kind::path);
}

} // namespace kt739::engine

using namespace kt739::engine;

extern "C" {

KT_EXPORT void APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    // A record that belongs to no path is ignored, without setting an error.
    if (path_object* path = find_path(ppo)) {
        path->start_enumeration();
    }
}

KT_EXPORT BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    path_object* path = find_path(ppo);
    if (path == nullptr || ppd == nullptr) {
        // The error is set for bad arguments only; FALSE after the last record leaves it
        // untouched.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return path->enumerate(*ppd) ? TRUE : FALSE;
}

} // extern "C"
