// The geometric stroker: each figure as device points in pixels, split into dashes when the
// line is styled, and each dash's segments, joins and caps added as convex pieces.
#include "engine/scan/stroke_outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/int128.h"

namespace kt739::engine {
namespace {

struct dpoint {
    double x;
    double y;
};

dpoint operator+(dpoint a, dpoint b) {
    return dpoint{a.x + b.x, a.y + b.y};
}
dpoint operator-(dpoint a, dpoint b) {
    return dpoint{a.x - b.x, a.y - b.y};
}
dpoint operator*(double k, dpoint a) {
    return dpoint{k * a.x, k * a.y};
}
double dot(dpoint a, dpoint b) {
    return a.x * b.x + a.y * b.y;
}
double cross(dpoint a, dpoint b) {
    return a.x * b.y - a.y * b.x;
}
dpoint rotated(dpoint a, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return dpoint{a.x * c - a.y * s, a.x * s + a.y * c};
}

// Arcs of round joins and caps stay within a quarter pixel of the true circle.
constexpr double arc_tolerance = 0.25;
// However large the pen, a full turn has at most this many points.
constexpr double max_points_per_turn = 2048;
// A dash pattern finer than this many periods along a figure is drawn solid.
constexpr double max_dash_periods = 100000;

// The pen's transform, its inverse, and the pen's half width.
class pen_frame {
  public:
    explicit pen_frame(const stroke_pen& pen) : half_width_(pen.half_width) {
        const double stretch = largest_stretch(pen);
        const double det = pen.m11 * pen.m22 - pen.m12 * pen.m21;
        a_ = {pen.m11, pen.m12, pen.m21, pen.m22};
        // A transform that flattens the plane has no inverse: widen by its largest stretch.
        if (!(std::abs(det) > 1e-9 * stretch * stretch)) {
            a_ = {stretch, 0, 0, stretch};
        }
        const double d = a_[0] * a_[3] - a_[1] * a_[2];
        inverse_ = {a_[3] / d, -a_[1] / d, -a_[2] / d, a_[0] / d};
        const double radius = half_width_ * stretch;
        step_ =
            radius > arc_tolerance ? 2 * std::acos(1 - arc_tolerance / radius) : std::numbers::pi;
        step_ = std::max(step_, 2 * std::numbers::pi / max_points_per_turn);
    }

    dpoint to_device(dpoint w) const {
        return dpoint{a_[0] * w.x + a_[2] * w.y, a_[1] * w.x + a_[3] * w.y};
    }
    dpoint to_world(dpoint d) const {
        return dpoint{inverse_[0] * d.x + inverse_[2] * d.y, inverse_[1] * d.x + inverse_[3] * d.y};
    }
    double half_width() const { return half_width_; }
    // Arc points for a sweep of that many radians.
    int arc_steps(double sweep) const {
        return std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / step_)));
    }

  private:
    std::array<double, 4> a_{};
    std::array<double, 4> inverse_{};
    double half_width_;
    double step_;
};

// A segment as the stroker needs it: its ends, its unit direction and normal in world space,
// and the device offsets of half a width along the normal and along the direction.
struct segment_frame {
    dpoint from;
    dpoint to;
    dpoint tangent;
    dpoint normal;
    dpoint across;
    dpoint along;
};

// Rounds each piece to 28.4, turns it to positive area, and adds its edges.
class piece_writer {
  public:
    explicit piece_writer(edge_list& edges) : edges_(edges) {}

    void add(std::span<const dpoint> polygon) {
        points_.clear();
        for (const dpoint& p : polygon) {
            points_.push_back(fx_point{to_fx(p.x), to_fx(p.y)});
        }
        int128 area = 0;
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const fx_point& a = points_[i];
            const fx_point& b = points_[(i + 1) % points_.size()];
            area += static_cast<int128>(a.x) * b.y - static_cast<int128>(b.x) * a.y;
        }
        if (area == 0) {
            return;
        }
        if (area < 0) {
            std::reverse(points_.begin(), points_.end());
        }
        edges_.add_polygon(points_);
    }

  private:
    static std::int64_t to_fx(double pixels) {
        const double v = pixels * 16;
        if (!(v > -static_cast<double>(fx_limit))) {
            return -fx_limit;
        }
        if (!(v < static_cast<double>(fx_limit))) {
            return fx_limit;
        }
        return std::llround(v);
    }

    edge_list& edges_;
    engine_vector<fx_point> points_;
};

class figure_stroker {
  public:
    figure_stroker(const stroke_pen& pen, edge_list& edges)
        : pen_(pen), frame_(pen), writer_(edges) {}

    // One figure as device points in pixels, consecutive repeats removed.
    void stroke(std::span<const dpoint> points, bool closed);

  private:
    segment_frame frame_of(dpoint from, dpoint to) const;
    // The rectangle a segment sweeps.
    void body(const segment_frame& s);
    void join(const segment_frame& in, const segment_frame& out);
    void cap(const segment_frame& s, bool at_start);
    // The arc around centre from world vector start through sweep radians, its end points
    // excluded, appended to arc_.
    void add_arc(dpoint centre, dpoint start, double sweep);
    dpoint side(dpoint p, dpoint across, double sign) const {
        return sign > 0 ? p + across : p - across;
    }

    const stroke_pen& pen_;
    pen_frame frame_;
    piece_writer writer_;
    engine_vector<dpoint> arc_;
};

segment_frame figure_stroker::frame_of(dpoint from, dpoint to) const {
    const dpoint world = frame_.to_world(to - from);
    const double length = std::hypot(world.x, world.y);
    const dpoint tangent = length > 0 ? (1 / length) * world : dpoint{1, 0};
    const dpoint normal{-tangent.y, tangent.x};
    return segment_frame{from,
                         to,
                         tangent,
                         normal,
                         frame_.to_device(frame_.half_width() * normal),
                         frame_.to_device(frame_.half_width() * tangent)};
}

void figure_stroker::add_arc(dpoint centre, dpoint start, double sweep) {
    const int steps = frame_.arc_steps(sweep);
    for (int k = 1; k < steps; ++k) {
        const dpoint w = frame_.half_width() * rotated(start, sweep * k / steps);
        arc_.push_back(centre + frame_.to_device(w));
    }
}

void figure_stroker::join(const segment_frame& in, const segment_frame& out) {
    const double turn = cross(in.tangent, out.tangent);
    const double along = dot(in.tangent, out.tangent);
    if (std::abs(turn) <= 1e-12 && along > 0) {
        return;
    }
    // The outer side is the one the path turns away from.
    const double sign = turn > 0 ? -1 : 1;
    const dpoint p = in.to;
    const dpoint a = side(p, in.across, sign);
    const dpoint b = side(p, out.across, sign);
    if (pen_.join == JOIN_MITER && along > -1 + 1e-12 &&
        1 / std::sqrt((1 + along) / 2) <= pen_.miter_limit) {
        const dpoint tip = p + frame_.to_device((sign * frame_.half_width() / (1 + along)) *
                                                (in.normal + out.normal));
        const dpoint piece[] = {p, a, tip, b};
        writer_.add(piece);
        return;
    }
    if (pen_.join == JOIN_ROUND) {
        const dpoint from = sign * in.normal;
        const dpoint to = sign * out.normal;
        double sweep = std::atan2(cross(from, to), dot(from, to));
        // Turning right back, both ways are as short: go round the end of the incoming line.
        if (dot(rotated(from, sweep / 2), in.tangent) < 0) {
            sweep = sweep > 0 ? sweep - 2 * std::numbers::pi : sweep + 2 * std::numbers::pi;
        }
        arc_.clear();
        arc_.push_back(p);
        arc_.push_back(a);
        add_arc(p, from, sweep);
        arc_.push_back(b);
        writer_.add(arc_);
        return;
    }
    const dpoint piece[] = {p, a, b};
    writer_.add(piece);
}

void figure_stroker::body(const segment_frame& s) {
    const dpoint piece[] = {s.from + s.across, s.to + s.across, s.to - s.across, s.from - s.across};
    writer_.add(piece);
}

void figure_stroker::cap(const segment_frame& s, bool at_start) {
    const dpoint p = at_start ? s.from : s.to;
    if (pen_.cap == ENDCAP_SQUARE) {
        const dpoint out = at_start ? dpoint{0, 0} - s.along : s.along;
        const dpoint piece[] = {p + s.across, p + s.across + out, p - s.across + out, p - s.across};
        writer_.add(piece);
    } else if (pen_.cap == ENDCAP_ROUND) {
        // Half a turn from one side to the other, round the end: backwards at the start.
        arc_.clear();
        arc_.push_back(p + s.across);
        add_arc(p, s.normal, at_start ? std::numbers::pi : -std::numbers::pi);
        arc_.push_back(p - s.across);
        writer_.add(arc_);
    }
}

void figure_stroker::stroke(std::span<const dpoint> points, bool closed) {
    std::size_t n = points.size();
    if (closed && n > 1 && points[0].x == points[n - 1].x && points[0].y == points[n - 1].y) {
        --n;
    }
    if (n < 2) {
        return;
    }
    // Each segment is joined to the one before as it comes, so only the first and the last
    // are kept, however long the figure.
    const std::size_t count = closed ? n : n - 1;
    const segment_frame first = frame_of(points[0], points[1]);
    segment_frame last = first;
    body(first);
    for (std::size_t i = 1; i < count; ++i) {
        const segment_frame s = frame_of(points[i], points[(i + 1) % n]);
        body(s);
        join(last, s);
        last = s;
    }
    if (closed) {
        join(last, first);
    } else {
        cap(first, true);
        cap(last, false);
    }
}

// Splits figures into dashes along their world length and hands each to the stroker.
class dasher {
  public:
    dasher(const stroke_pen& pen, figure_stroker& stroker)
        : pen_(pen), stroker_(stroker), frame_(pen) {
        for (double d : pen.dashes) {
            period_ += std::isfinite(d) ? std::abs(d) : 0;
        }
        if (pen.dashes.size() % 2 == 1) {
            period_ *= 2;
        }
    }

    bool solid() const { return !(period_ > 0); }
    // A pattern that repeats too often along the figure to be worth drawing dash by dash.
    bool too_fine(std::span<const dpoint> points, bool closed) const {
        return !(length(points, closed) <= max_dash_periods * period_);
    }
    void stroke(std::span<const dpoint> points, bool closed);

  private:
    double length(std::span<const dpoint> points, bool closed) const;
    double entry(std::size_t i) const {
        const double d = pen_.dashes[i % pen_.dashes.size()];
        return std::isfinite(d) ? std::abs(d) : 0;
    }
    std::size_t entries() const {
        return pen_.dashes.size() % 2 == 1 ? pen_.dashes.size() * 2 : pen_.dashes.size();
    }

    const stroke_pen& pen_;
    figure_stroker& stroker_;
    pen_frame frame_;
    double period_ = 0;
    engine_vector<dpoint> dash_;
};

double dasher::length(std::span<const dpoint> points, bool closed) const {
    double total = 0;
    const std::size_t count = closed ? points.size() : points.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const dpoint w = frame_.to_world(points[(i + 1) % points.size()] - points[i]);
        total += std::hypot(w.x, w.y);
    }
    return total;
}

void dasher::stroke(std::span<const dpoint> points, bool closed) {
    if (points.size() < 2) {
        return;
    }
    // Where the pattern stands at the figure's start: entry i with left of it still to go.
    double offset = std::fmod(pen_.dash_offset, period_);
    offset = std::isfinite(offset) ? (offset < 0 ? offset + period_ : offset) : 0;
    std::size_t i = 0;
    for (std::size_t k = 0; k < 2 * entries() && offset >= entry(i); ++k) {
        offset -= entry(i);
        i = (i + 1) % entries();
    }
    double left = entry(i) - offset;
    const auto on = [&] { return (i % 2 == 0) != pen_.start_gap; };
    dash_.clear();
    if (on()) {
        dash_.push_back(points[0]);
    }
    const std::size_t count = closed ? points.size() : points.size() - 1;
    for (std::size_t s = 0; s < count; ++s) {
        const dpoint a = points[s];
        const dpoint b = points[(s + 1) % points.size()];
        const dpoint w = frame_.to_world(b - a);
        const double length = std::hypot(w.x, w.y);
        double done = 0;
        while (length - done > left) {
            done += left;
            const dpoint at = a + (done / length) * (b - a);
            if (on()) {
                dash_.push_back(at);
                stroker_.stroke(dash_, false);
                dash_.clear();
            }
            i = (i + 1) % entries();
            left = entry(i);
            if (on()) {
                dash_.push_back(at);
            }
        }
        left -= length - done;
        if (on()) {
            dash_.push_back(b);
        }
    }
    if (on()) {
        stroker_.stroke(dash_, false);
    }
}

} // namespace

double largest_stretch(const stroke_pen& pen) {
    const double sum =
        pen.m11 * pen.m11 + pen.m12 * pen.m12 + pen.m21 * pen.m21 + pen.m22 * pen.m22;
    const double det = pen.m11 * pen.m22 - pen.m12 * pen.m21;
    const double spread = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
    return std::sqrt((sum + spread) / 2);
}

void stroke_outline(const flat_path& path, const stroke_pen& pen, edge_list& edges) {
    const double stretch = largest_stretch(pen);
    if (!(stretch > 0) || !std::isfinite(stretch) || !(pen.half_width > 0)) {
        return;
    }
    figure_stroker stroker(pen, edges);
    dasher dashes(pen, stroker);
    engine_vector<dpoint> points;
    for (const flat_figure& f : path.figures) {
        points.clear();
        for (const POINTFIX& p : path.points_of(f)) {
            const dpoint d{p.x / 16.0, p.y / 16.0};
            if (points.empty() || d.x != points.back().x || d.y != points.back().y) {
                points.push_back(d);
            }
        }
        if (dashes.solid() || points.size() < 2 || dashes.too_fine(points, f.closed)) {
            stroker.stroke(points, f.closed);
        } else {
            dashes.stroke(points, f.closed);
        }
    }
}

} // namespace kt739::engine
