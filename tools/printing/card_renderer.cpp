// The element renderers: each element becomes the drawing call an application would make.
#include "printing/card_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/command_error.h"
#include "base/text.h"
#include "printing/text_measure.h"

namespace kt739::tools {
namespace {

LONG round_dots(double dots) {
    return LONG(std::lround(dots));
}

bool is_empty(const RECTL& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

gdi::fill_mode fill_mode_of(fill_rule rule) {
    return rule == fill_rule::evenodd ? gdi::fill_mode::alternate : gdi::fill_mode::winding;
}

// A box shrunk on every side, for outlines that stay inside their element's box.
void inset(double& left, double& top, double& right, double& bottom, double by) {
    left += by;
    top += by;
    right -= by;
    bottom -= by;
}

} // namespace

const embedded_file* image_loader::find(const std::filesystem::path& path) const {
    for (const embedded_file& file : built_in_) {
        if (path == file.name) {
            return &file;
        }
    }
    return nullptr;
}

decoded_image image_loader::load(const std::filesystem::path& path) const {
    if (const embedded_file* file = find(path)) {
        return decode_image(file->bytes, path.string());
    }
    return read_image(path);
}

card_space card_space::of(const gdi::device_context& dc) {
    const GDIINFO& gdi = dc.gdiinfo();
    return {double(gdi.ulLogPixelsX), double(gdi.ulLogPixelsY),
            SIZEL{LONG(gdi.ulHorzRes), LONG(gdi.ulVertRes)}};
}

LONG card_space::x(const length& l) const {
    return round_dots(fx(l));
}

LONG card_space::y(const length& l) const {
    return round_dots(fy(l));
}

RECTL card_space::rect(const layout_box& box) const {
    const double left = fx(box.x);
    const double top = fy(box.y);
    return {round_dots(left), round_dots(top), round_dots(left + fx(box.width)),
            round_dots(top + fy(box.height))};
}

image_placement place_image(SIZEL image, const RECTL& box, image_fit fit) {
    const RECTL whole{0, 0, image.cx, image.cy};
    const double box_width = box.right - box.left;
    const double box_height = box.bottom - box.top;
    if (fit == image_fit::stretch || box_width <= 0 || box_height <= 0) {
        return {box, whole};
    }
    const double scale_x = box_width / image.cx;
    const double scale_y = box_height / image.cy;
    if (fit == image_fit::contain) {
        const double scale = std::min(scale_x, scale_y);
        const LONG width = std::max<LONG>(1, round_dots(image.cx * scale));
        const LONG height = std::max<LONG>(1, round_dots(image.cy * scale));
        const LONG left = box.left + (LONG(box_width) - width) / 2;
        const LONG top = box.top + (LONG(box_height) - height) / 2;
        return {{left, top, left + width, top + height}, whole};
    }
    // Cover: the box is filled and the image's overhang on one axis is cut off evenly.
    const double scale = std::max(scale_x, scale_y);
    const LONG width = std::clamp<LONG>(round_dots(box_width / scale), 1, image.cx);
    const LONG height = std::clamp<LONG>(round_dots(box_height / scale), 1, image.cy);
    const LONG left = (image.cx - width) / 2;
    const LONG top = (image.cy - height) / 2;
    return {box, {left, top, left + width, top + height}};
}

std::array<gdi::page_point, 3> rotated_corners(const RECTL& target, double degrees) {
    const double angle = degrees * std::numbers::pi / 180;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double cx = (target.left + target.right) / 2.0;
    const double cy = (target.top + target.bottom) / 2.0;
    // With y pointing down, this turn is clockwise on the page.
    const auto turn = [&](double x, double y) {
        return gdi::page_point{cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c};
    };
    return {turn(target.left, target.top), turn(target.right, target.top),
            turn(target.left, target.bottom)};
}

// The driver halftones a copied image when the band is encoded. Scaling, and the one-bit surface,
// which cannot hold the image's gray levels, need the engine's halftoning stretch.
bool copies_unscaled(const gdi::device_context& dc, const RECTL& target, const RECTL& source) {
    return dc.gdiinfo().cBitsPixel > 1 &&
           target.right - target.left == source.right - source.left &&
           target.bottom - target.top == source.bottom - source.top;
}

card_renderer::card_renderer(gdi::device_context& dc, image_source& images, warning_sink warn)
    : dc_(dc), images_(images), warn_(std::move(warn)), space_(card_space::of(dc)) {}

void card_renderer::draw(const card& card) {
    space_ = card_space::of(dc_);
    for (const element& element : card.elements) {
        draw(element);
    }
}

void card_renderer::draw(const element& element) {
    try {
        std::visit([this, &element](const auto& kind) { draw_kind(element, kind); }, element.kind);
    } catch (const command_error&) {
        throw;
    } catch (const gdi::gdi_error& error) {
        throw output_error(element.where + ": " + error.what());
    }
}

gdi::pen card_renderer::pen_for(const length& width) const {
    gdi::pen pen;
    const double dots = (space_.fx(width) + space_.fy(width)) / 2;
    // Up to a dot wide, a line is the device's thinnest: a cosmetic one.
    pen.width = dots <= 1 ? 0 : dots;
    return pen;
}

void card_renderer::draw_shape(const gdi::path& shape, const shape_style& style,
                               gdi::fill_mode rule) {
    if (style.fill && style.stroke) {
        dc_.stroke_and_fill_path(shape, *style.stroke, pen_for(style.stroke_width), *style.fill,
                                 rule);
    } else if (style.fill) {
        dc_.fill_path(shape, *style.fill, rule);
    } else if (style.stroke) {
        dc_.stroke_path(shape, *style.stroke, pen_for(style.stroke_width));
    }
}

void card_renderer::draw_kind(const element& where, const image_element& image) {
    const decoded_image pixels = [&] {
        try {
            return images_.load(image.source);
        } catch (const command_error& error) {
            // An image given as a card is named after its file, which the message opens with.
            if (where.where.starts_with(image.source.string())) {
                throw;
            }
            throw command_error(error.status(), where.where + ": " + error.what());
        }
    }();
    const bool rotated = std::fmod(image.rotate, 360.0) != 0;
    if (pixels.has_alpha && (rotated || image.transparent)) {
        throw input_error(where.where + ": " + image.source.string() +
                          " has transparent pixels, which are blended and cannot also be " +
                          (rotated ? "rotated" : "keyed by a transparent colour"));
    }
    const RECTL box =
        image.area ? space_.rect(*image.area) : RECTL{0, 0, space_.page.cx, space_.page.cy};
    const image_placement placement = place_image(pixels.size(), box, image.fit);
    if (is_empty(placement.target)) {
        return;
    }
    const gdi::bitmap_area source = pixels.pixels.area(placement.source);
    if (rotated) {
        dc_.plg_blt(rotated_corners(placement.target, image.rotate), source);
    } else if (image.opacity < 1 || pixels.has_alpha) {
        dc_.alpha_blend(placement.target, source, BYTE(std::lround(image.opacity * 255)),
                        pixels.has_alpha);
    } else if (image.transparent) {
        // A 24-bit pixel's index is its colour, red in the low byte.
        dc_.transparent_blt(placement.target, source, *image.transparent);
    } else if (copies_unscaled(dc_, placement.target, placement.source)) {
        dc_.copy_bits(placement.target,
                      pixels.pixels.at({placement.source.left, placement.source.top}));
    } else {
        dc_.stretch_blt(placement.target, source);
    }
}

void card_renderer::draw_kind(const element& where, const text_element& text) {
    gdi::font_spec font;
    font.family = text.font;
    font.points = text.size.dots(space_.dpi_y) * points_per_inch / space_.dpi_y;
    font.bold = text.bold;
    font.italic = text.italic;
    const LONG dpi = LONG(space_.dpi_y);
    const text_extent extent = measure_text(text.text, font, dpi);
    if (extent.fell_back && warn_ && warned_families_.insert(text.font).second) {
        warn_(where.where + ": font family " + quote(text.font) + " is not installed; drawn with " +
              extent.family + " " + extent.style + " instead");
    }
    double left = space_.fx(text.at.x);
    if (text.width) {
        const double room = space_.fx(*text.width) - extent.width;
        left += text.align == text_align::center  ? room / 2
                : text.align == text_align::right ? room
                                                  : 0;
    }
    // The element's y is the top of the line; the front places text by its baseline.
    const LONG baseline = space_.y(text.at.y) + extent.ascent;
    dc_.text_out(round_dots(left), baseline, text.text, font, text.color, text.background);
}

void card_renderer::draw_kind(const element&, const rect_element& rect) {
    if (rect.radius.value > 0) {
        double left = space_.fx(rect.area.x);
        double top = space_.fy(rect.area.y);
        double right = left + space_.fx(rect.area.width);
        double bottom = top + space_.fy(rect.area.height);
        double rx = space_.fx(rect.radius);
        double ry = space_.fy(rect.radius);
        if (rect.style.stroke) {
            const double half = pen_for(rect.style.stroke_width).width / 2;
            inset(left, top, right, bottom, half);
            rx = std::max(0.0, rx - half);
            ry = std::max(0.0, ry - half);
        }
        gdi::path shape;
        shape.rounded_rectangle(left, top, right, bottom, rx, ry);
        draw_shape(shape, rect.style, gdi::fill_mode::winding);
        return;
    }
    const RECTL box = space_.rect(rect.area);
    if (rect.style.fill) {
        dc_.paint(engine::region(box), *rect.style.fill);
    }
    if (rect.style.stroke) {
        // The frame lies inside the box, at least one dot wide.
        const LONG wx = std::max<LONG>(1, space_.x(rect.style.stroke_width));
        const LONG wy = std::max<LONG>(1, space_.y(rect.style.stroke_width));
        const RECTL frame[] = {
            {box.left, box.top, box.right, std::min(box.bottom, box.top + wy)},
            {box.left, std::max(box.top, box.bottom - wy), box.right, box.bottom},
            {box.left, box.top, std::min(box.right, box.left + wx), box.bottom},
            {std::max(box.left, box.right - wx), box.top, box.right, box.bottom},
        };
        dc_.paint(frame, *rect.style.stroke);
    }
}

void card_renderer::draw_kind(const element&, const ellipse_element& ellipse) {
    double left = space_.fx(ellipse.area.x);
    double top = space_.fy(ellipse.area.y);
    double right = left + space_.fx(ellipse.area.width);
    double bottom = top + space_.fy(ellipse.area.height);
    if (ellipse.style.stroke) {
        inset(left, top, right, bottom, pen_for(ellipse.style.stroke_width).width / 2);
    }
    gdi::path shape;
    shape.ellipse(left, top, right, bottom);
    draw_shape(shape, ellipse.style, gdi::fill_mode::winding);
}

void card_renderer::draw_kind(const element&, const polygon_element& polygon) {
    std::vector<gdi::page_point> points;
    for (const layout_point& p : polygon.points) {
        points.push_back({space_.fx(p.x), space_.fy(p.y)});
    }
    gdi::path shape;
    shape.polygon(points);
    draw_shape(shape, polygon.style, gdi::fill_mode::winding);
}

void card_renderer::draw_kind(const element&, const line_element& line) {
    if (!line.width) {
        dc_.line(space_.x(line.from.x), space_.y(line.from.y), space_.x(line.to.x),
                 space_.y(line.to.y), line.stroke);
        return;
    }
    gdi::path shape;
    shape.move_to(space_.fx(line.from.x), space_.fy(line.from.y))
        .line_to(space_.fx(line.to.x), space_.fy(line.to.y));
    gdi::pen pen = pen_for(*line.width);
    // A line ends where it says, not half its width further.
    pen.cap = gdi::line_cap::flat;
    dc_.stroke_path(shape, line.stroke, pen);
}

void card_renderer::draw_kind(const element&, const path_element& path) {
    const double kx = space_.dpi_x / mm_per_inch;
    const double ky = space_.dpi_y / mm_per_inch;
    gdi::path shape;
    for (const path_step& step : path.steps) {
        switch (step.verb) {
        case path_verb::move:
            shape.move_to(step.to.x * kx, step.to.y * ky);
            break;
        case path_verb::line:
            shape.line_to(step.to.x * kx, step.to.y * ky);
            break;
        case path_verb::cubic:
            shape.bezier_to(step.c1.x * kx, step.c1.y * ky, step.c2.x * kx, step.c2.y * ky,
                            step.to.x * kx, step.to.y * ky);
            break;
        case path_verb::close:
            shape.close();
            break;
        }
    }
    draw_shape(shape, path.style, fill_mode_of(path.rule));
}

void card_renderer::draw_kind(const element&, const gradient_element& gradient) {
    const RECTL box = space_.rect(gradient.area);
    if (is_empty(box)) {
        return;
    }
    const gdi::gradient_vertex corners[] = {{box.left, box.top, gradient.from},
                                            {box.right, box.bottom, gradient.to}};
    const GRADIENT_RECT mesh[] = {{0, 1}};
    dc_.gradient_fill(corners, mesh,
                      gradient.direction == gradient_direction::vertical
                          ? gdi::gradient_direction::vertical
                          : gdi::gradient_direction::horizontal);
}

} // namespace kt739::tools
