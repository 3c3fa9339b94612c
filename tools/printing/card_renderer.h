// Drawing a card's elements through the front, one application drawing call per element, as a
// program printing the card would make them.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "files/embedded_files.h"
#include "gdi/device_context.h"
#include "images/image_file.h"
#include "layout/layout.h"

namespace kt739::tools {

// What a card's image elements are drawn from.
class image_source {
  public:
    virtual ~image_source() = default;
    // input_error naming the file when it cannot be read or decoded.
    virtual decoded_image load(const std::filesystem::path& path) = 0;
};

// Where images come from: files, and the program's own for the built-in card.
class image_loader {
  public:
    image_loader() = default;
    // Paths that are the name of one of these files are read from it instead of the disk.
    explicit image_loader(std::span<const embedded_file> built_in) : built_in_(built_in) {}

    decoded_image load(const std::filesystem::path& path) const;
    bool is_built_in(const std::filesystem::path& path) const { return find(path) != nullptr; }

  private:
    const embedded_file* find(const std::filesystem::path& path) const;

    std::span<const embedded_file> built_in_;
};

// The card as designed, in the device's page dots.
struct card_space {
    double dpi_x = 0;
    double dpi_y = 0;
    SIZEL page{0, 0};

    static card_space of(const gdi::device_context& dc);
    double fx(const length& l) const { return l.dots(dpi_x); }
    double fy(const length& l) const { return l.dots(dpi_y); }
    LONG x(const length& l) const;
    LONG y(const length& l) const;
    // A box's edges, rounded to whole dots; right and bottom exclusive.
    RECTL rect(const layout_box& box) const;
};

// Where an image lands in its box and which part of it is shown, in device dots and image
// pixels.
struct image_placement {
    RECTL target;
    RECTL source;
};
image_placement place_image(SIZEL image, const RECTL& box, image_fit fit);

// Whether an image shown on the target rectangle from the source rectangle of its pixels is
// copied rather than stretched: at its own size on a surface of gray levels or colours.
bool copies_unscaled(const gdi::device_context& dc, const RECTL& target, const RECTL& source);

// Told of what the person should know but that does not stop the job: a font family that is
// not installed, with the face drawn instead.
using warning_sink = std::function<void(const std::string&)>;

class card_renderer {
  public:
    card_renderer(gdi::device_context& dc, image_source& images, warning_sink warn = {});

    // Draws every element of the card in order into the open page. input_error naming the
    // element for an image that cannot be read, output_error when the front refuses a call.
    void draw(const card& card);
    void draw(const element& element);

  private:
    void draw_kind(const element& where, const image_element& image);
    void draw_kind(const element& where, const text_element& text);
    void draw_kind(const element& where, const rect_element& rect);
    void draw_kind(const element& where, const ellipse_element& ellipse);
    void draw_kind(const element& where, const polygon_element& polygon);
    void draw_kind(const element& where, const line_element& line);
    void draw_kind(const element& where, const path_element& path);
    void draw_kind(const element& where, const gradient_element& gradient);
    // The fill, the outline or both of a closed shape, in one path call.
    void draw_shape(const gdi::path& shape, const shape_style& style, gdi::fill_mode rule);
    gdi::pen pen_for(const length& width) const;

    gdi::device_context& dc_;
    image_source& images_;
    warning_sink warn_;
    std::set<std::string> warned_families_;
    card_space space_;
};

// The target's top-left, top-right and bottom-left corners turned by `degrees` clockwise about
// its centre: the parallelogram of a rotated image.
std::array<gdi::page_point, 3> rotated_corners(const RECTL& target, double degrees);

} // namespace kt739::tools
