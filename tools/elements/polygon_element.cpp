// Reading polygons and drawing them as a path.
#include "elements/polygon_element.h"

#include "elements/card_canvas.h"
#include "layout/properties.h"

namespace kt739::tools {
namespace {

// Beyond this a layout is not a card any more, and drawing it would take minutes.
constexpr std::size_t max_polygon_points = 10000;

layout_point point_value(const json_object& object, const nlohmann::json& value,
                         std::size_t index) {
    // Messages name the pair by its index from zero, so the third pair is "points[2]".
    const std::string key = "points[" + std::to_string(index) + "]";
    // The array test comes first because a JSON object with two members also has size 2, yet
    // cannot be indexed by number below.
    if (!value.is_array() || value.size() != 2) {
        object.fail(key, "must be a pair [x, y]");
    }
    return {length_value(object, key, value[0]), length_value(object, key, value[1])};
}

} // namespace

polygon_element polygon_element::read(const json_object& object, const element_reading&) {
    polygon_element polygon;
    const nlohmann::json* points = object.find("points");
    // The null test must precede the dereference.
    if (points == nullptr || !points->is_array()) {
        object.fail("points", "is required: an array of at least three [x, y] pairs");
    }
    if (points->size() < 3) {
        object.fail("points", "has " + std::to_string(points->size()) +
                                  (points->size() == 1 ? " point" : " points") +
                                  "; a polygon needs at least three [x, y] pairs");
    }
    // Counted before any pair is converted, so an oversized array costs no parsing; 10000 points
    // pass and 10001 are refused.
    if (points->size() > max_polygon_points) {
        object.fail("points", "has " + std::to_string(points->size()) +
                                  " points, above the limit of " +
                                  std::to_string(max_polygon_points));
    }
    for (std::size_t i = 0; i < points->size(); ++i) {
        polygon.points.push_back(point_value(object, (*points)[i], i));
    }
    polygon.style = read_style(object);
    return polygon;
}

void polygon_element::draw(card_canvas& canvas, const std::string&) const {
    std::vector<gdi::page_point> corners;
    for (const layout_point& p : points) {
        // Corners keep their fractions of a dot: fx and fy do not round, as x and y of the same
        // space would.
        corners.push_back({canvas.space.fx(p.x), canvas.space.fy(p.y)});
    }
    gdi::path shape;
    shape.polygon(corners);
    // Winding matters where the outline crosses itself: a five-pointed star drawn in one stroke
    // has its middle filled, which the alternate rule would leave empty.
    draw_shape(canvas, shape, style, gdi::fill_mode::winding);
}

} // namespace kt739::tools
