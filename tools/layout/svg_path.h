// SVG path data ("M 10 10 L 20 10 Z") as figures of lines and cubic Bezier curves.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kt739::tools {

struct path_point {
    double x = 0;
    double y = 0;
    friend bool operator==(const path_point&, const path_point&) = default;
};

enum class path_verb { move, line, cubic, close };

// One step of a path in absolute coordinates: move and line use to, cubic uses c1, c2 and to,
// close uses none.
struct path_step {
    path_verb verb;
    path_point c1;
    path_point c2;
    path_point to;
};

// A malformed path: where (0-based character index) and what was expected.
class path_syntax_error : public std::runtime_error {
  public:
    path_syntax_error(std::size_t at, const std::string& detail);
    std::size_t at() const noexcept { return at_; }

  private:
    std::size_t at_;
};

// Every command of SVG path data: M L H V C S Q T A Z in both cases, with implicit repeats.
// Quadratic curves become cubic ones, elliptical arcs cubic curves of at most a quarter turn.
std::vector<path_step> parse_svg_path(std::string_view data);

} // namespace kt739::tools
