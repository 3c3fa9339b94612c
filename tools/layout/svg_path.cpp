// The SVG path data parser.
#include "layout/svg_path.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "base/text.h"

namespace kt739::tools {
namespace {

// Parses SVG path data in one pass from left to right and emits steps in absolute coordinates. The
// main loop finds a command letter, and the command handler consumes its numbers, repeating while
// more numbers follow. Quadratic curves and arcs are rewritten as cubic curves on the way, so
// later code meets four kinds of step. The current point, the start of the figure and the last
// control points carry over from one command to the next, which is why commands must be handled
// strictly in order. Malformed data throws with the position reached.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_command(char c) {
    return std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos;
}

// Serves for a single parse: the position only moves forward and the steps are moved out at the
// end. Both points begin at (0, 0), so a leading "m" acts like "M".
class path_reader {
  public:
    explicit path_reader(std::string_view data) : data_(data) {}

    std::vector<path_step> read();

  private:
    void skip_separators() {
        while (pos_ < data_.size() && (is_space(data_[pos_]) || data_[pos_] == ',')) {
            ++pos_;
        }
    }
    void skip_spaces() {
        while (pos_ < data_.size() && is_space(data_[pos_])) {
            ++pos_;
        }
    }
    // Decides whether a command repeats. It moves past separators even when the answer is no,
    // which does no harm because the main loop skips them as well.
    bool number_follows() {
        skip_separators();
        if (pos_ >= data_.size()) {
            return false;
        }
        const char c = data_[pos_];
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }
    double number();
    bool flag();
    // Reads x before y in separate statements, since the order matters. It leaves current_ alone,
    // so the points of one relative curve all count from the point where that curve begins.
    path_point point(bool relative) {
        const double x = number();
        const double y = number();
        return relative ? path_point{current_.x + x, current_.y + y} : path_point{x, y};
    }

    void command(char c);
    void add_line(path_point to) {
        steps_.push_back({path_verb::line, {}, {}, to});
        current_ = to;
    }
    void add_cubic(path_point c1, path_point c2, path_point to) {
        steps_.push_back({path_verb::cubic, c1, c2, to});
        last_cubic_control_ = c2;
        current_ = to;
    }
    void add_arc(double rx, double ry, double rotation, bool large, bool sweep, path_point to);

    std::string_view data_;
    std::size_t pos_ = 0;
    std::vector<path_step> steps_;
    path_point current_;
    path_point start_;
    // The reflection points of S and T: the previous curve's last control point.
    path_point last_cubic_control_;
    path_point last_quad_control_;
    char previous_ = 0;
};

double path_reader::number() {
    if (!number_follows()) {
        throw path_syntax_error(pos_, "expected a number");
    }
    const char* begin = data_.data() + pos_;
    const char* end = data_.data() + data_.size();
    // from_chars takes no plus sign, and a minus after one is a second sign.
    if (*begin == '+' && ++begin != end && *begin == '-') {
        throw path_syntax_error(pos_, "expected a number");
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars also accepts words such as "-inf" and "-nan", which get past the check of the
    // first character; isfinite turns them away.
    if (error != std::errc() || !std::isfinite(value)) {
        throw path_syntax_error(pos_, "expected a number");
    }
    // Reading resumes where the number stopped, with no separator needed: "10-5" gives 10 and then
    // -5.
    pos_ = std::size_t(stop - data_.data());
    return value;
}

bool path_reader::flag() {
    skip_separators();
    if (pos_ < data_.size() && (data_[pos_] == '0' || data_[pos_] == '1')) {
        // Takes exactly one character, because flags may be run together with what follows: "0110"
        // is flag 0, flag 1 and then the number 10.
        return data_[pos_++] == '1';
    }
    throw path_syntax_error(pos_, "expected an arc flag, 0 or 1");
}

void path_reader::command(char c) {
    const bool relative = c >= 'a' && c <= 'z';
    const char upper = char(relative ? c - 'a' + 'A' : c);
    // previous_ still holds the letter before this one. The letter decides, not the stored point,
    // because add_cubic also records a control point for quadratic curves and arcs, which S must
    // not reflect.
    const bool smooth_cubic = previous_ == 'C' || previous_ == 'S';
    const bool smooth_quad = previous_ == 'Q' || previous_ == 'T';
    switch (upper) {
    case 'M':
        // Sets the start of the figure too, which Z returns to. In "m 10 10 5 0" the start stays
        // (10, 10) while the extra pair draws a line to (15, 10).
        current_ = start_ = point(relative);
        steps_.push_back({path_verb::move, {}, {}, current_});
        // Further pairs after a move are lines.
        while (number_follows()) {
            add_line(point(relative));
        }
        break;
    case 'L':
        // The body runs before the test, so a letter without numbers fails in number() instead of
        // passing as an empty command.
        do {
            add_line(point(relative));
        } while (number_follows());
        break;
    case 'H':
        do {
            const double x = number();
            add_line({relative ? current_.x + x : x, current_.y});
        } while (number_follows());
        break;
    case 'V':
        do {
            const double y = number();
            add_line({current_.x, relative ? current_.y + y : y});
        } while (number_follows());
        break;
    case 'C':
        do {
            const path_point c1 = point(relative);
            const path_point c2 = point(relative);
            add_cubic(c1, c2, point(relative));
        } while (number_follows());
        break;
    case 'S': {
        bool first = true;
        do {
            // From the second repeat on, the curve before is an S itself, so its control point is
            // reflected. With the current point (10, 10) and the last control point (10, 0), the
            // new one is (10, 20).
            const bool reflect = first ? smooth_cubic : true;
            const path_point c1 = reflect ? path_point{2 * current_.x - last_cubic_control_.x,
                                                       2 * current_.y - last_cubic_control_.y}
                                          : current_;
            const path_point c2 = point(relative);
            add_cubic(c1, c2, point(relative));
            first = false;
        } while (number_follows());
        break;
    }
    case 'Q':
    case 'T': {
        bool first = true;
        do {
            path_point control;
            if (upper == 'Q') {
                control = point(relative);
            } else {
                const bool reflect = first ? smooth_quad : true;
                control = reflect ? path_point{2 * current_.x - last_quad_control_.x,
                                               2 * current_.y - last_quad_control_.y}
                                  : current_;
            }
            // Keeps the starting point, since add_cubic moves current_. From (0, 0) to (30, 0)
            // with the control point (15, 30), the cubic control points are (10, 20) and (20, 20).
            const path_point from = current_;
            const path_point to = point(relative);
            // The cubic curve with the same shape: control points two thirds of the way to the
            // quadratic one.
            add_cubic(
                {from.x + 2.0 / 3 * (control.x - from.x), from.y + 2.0 / 3 * (control.y - from.y)},
                {to.x + 2.0 / 3 * (control.x - to.x), to.y + 2.0 / 3 * (control.y - to.y)}, to);
            // A following T reflects the quadratic control point, so that one is stored here, not
            // the cubic ones derived from it.
            last_quad_control_ = control;
            first = false;
        } while (number_follows());
        break;
    }
    case 'A':
        do {
            const double rx = number();
            const double ry = number();
            const double rotation = number();
            const bool large = flag();
            const bool sweep = flag();
            add_arc(rx, ry, rotation, large, sweep, point(relative));
        } while (number_follows());
        break;
    case 'Z':
        steps_.push_back({path_verb::close, {}, {}, start_});
        // A figure may go on after Z without a move: in "M 10 10 L 20 10 Z l 5 0" the last line
        // ends at (15, 10).
        current_ = start_;
        break;
    }
    // Set only after the whole command, repeats included, so the next command can tell which curve
    // it continues.
    previous_ = upper;
}

// The endpoint-to-centre conversion of SVG's implementation notes, then one cubic curve per
// quarter turn or less.
void path_reader::add_arc(double rx, double ry, double rotation, bool large, bool sweep,
                          path_point to) {
    const path_point from = current_;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // Equal end points draw nothing, and a zero radius draws a straight line. Leaving here also
    // keeps the divisions by the radii below away from zero.
    if (rx == 0 || ry == 0 || (from.x == to.x && from.y == to.y)) {
        if (from.x != to.x || from.y != to.y) {
            add_line(to);
        }
        return;
    }
    const double phi = rotation * std::numbers::pi / 180;
    const double cos_phi = std::cos(phi);
    const double sin_phi = std::sin(phi);
    const double dx = (from.x - to.x) / 2;
    const double dy = (from.y - to.y) / 2;
    // Half the chord, turned into the ellipse's own axes, where the centre is easiest to find.
    const double x1 = cos_phi * dx + sin_phi * dy;
    const double y1 = -sin_phi * dx + cos_phi * dy;
    // Radii too small to reach the end point are scaled up by sqrt(lambda), lambda being
    // (x1 / rx)^2 + (y1 / ry)^2, until the ellipse just reaches it with its centre half way.
    // rx * sqrt(lambda) is hypot(x1, y1 * rx / ry): no square of a radius to underflow or
    // overflow, however small the radii are.
    const double aspect = rx / ry;
    const double reach = std::hypot(x1, y1 * aspect);
    if (aspect == 0 || !std::isfinite(reach)) {
        // Radii further apart than a double can tell make an ellipse as flat as a zero radius.
        add_line(to);
        return;
    }
    double factor = 0;
    // Both radii grow by the same ratio. From (0, 0) to (20, 0) with radii of 5, reach is 10, so
    // both become 10; factor stays 0 and the centre is the midpoint (10, 0).
    if (reach >= rx) {
        rx = reach;
        ry = reach / aspect;
    } else {
        const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // Rounding can push the quotient slightly below zero when the ellipse barely reaches, and
        // the root would then be NaN.
        factor = std::sqrt(std::max(0.0, numerator / denominator));
        // Two ellipses pass through both points, and the sign picks one. From (10, 0) to (0, 10)
        // with radii of 10 and large unset, sweep gives the centre (0, 0) and no sweep gives (10,
        // 10).
        if (large == sweep) {
            factor = -factor;
        }
    }
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cos_phi * cx1 - sin_phi * cy1 + (from.x + to.x) / 2;
    const double cy = sin_phi * cx1 + cos_phi * cy1 + (from.y + to.y) / 2;
    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives the shorter way round, between minus and plus half a turn. A full turn is added
    // or taken off when that runs against sweep, so -90 degrees with sweep set becomes 270.
    if (!sweep && delta > 0) {
        delta -= 2 * std::numbers::pi;
    } else if (sweep && delta < 0) {
        delta += 2 * std::numbers::pi;
    }
    // An arc of 200 degrees gives ceil(200 / 90) = 3 segments. At least one is kept so that the
    // division below is defined.
    const int segments = std::max(1, int(std::ceil(std::fabs(delta) / (std::numbers::pi / 2))));
    const double step = delta / segments;
    // Control point distance of a cubic approximating a circular arc of angle `step`.
    const double k = 4.0 / 3 * std::tan(step / 4);
    // The point at angle t, shifted along the tangent by `along`: 0 gives a point on the curve, k
    // and -k the control points after the start and before the end of a segment.
    const auto on_ellipse = [&](double t, double along) {
        const double ex = rx * (std::cos(t) - along * std::sin(t));
        const double ey = ry * (std::sin(t) + along * std::cos(t));
        return path_point{cx + cos_phi * ex - sin_phi * ey, cy + sin_phi * ex + cos_phi * ey};
    };
    for (int i = 0; i < segments; ++i) {
        const double t0 = theta + i * step;
        const double t1 = t0 + step;
        // The last segment ends on the written end point, not a computed one, so rounding does not
        // drift into the commands that follow.
        const path_point end = i + 1 == segments ? to : on_ellipse(t1, 0);
        add_cubic(on_ellipse(t0, k), on_ellipse(t1, -k), end);
    }
}

std::vector<path_step> path_reader::read() {
    skip_spaces();
    // Only spaces were skipped, so a leading comma is an error here. Empty or blank data passes
    // and yields no steps.
    if (pos_ < data_.size() && data_[pos_] != 'M' && data_[pos_] != 'm') {
        throw path_syntax_error(pos_, "a path starts with M or m");
    }
    while (true) {
        skip_separators();
        if (pos_ >= data_.size()) {
            break;
        }
        const char c = data_[pos_];
        if (!is_command(c)) {
            // The whole character, not one byte of it.
            std::size_t length = 1;
            while (pos_ + length < data_.size() &&
                   (static_cast<unsigned char>(data_[pos_ + length]) & 0xC0) == 0x80) {
                ++length;
            }
            throw path_syntax_error(pos_, "unknown command '" +
                                              printable(data_.substr(pos_, length)) + "'");
        }
        ++pos_;
        command(c);
    }
    return std::move(steps_);
}

} // namespace

// The message holds only the detail; the position is kept apart for the caller to fetch with at().
path_syntax_error::path_syntax_error(std::size_t at, const std::string& detail)
    : std::runtime_error(detail), at_(at) {}

std::vector<path_step> parse_svg_path(std::string_view data) {
    return path_reader(data).read();
}

} // namespace kt739::tools
