// Images: a picture file fitted into a box or onto the whole card, turned, blended or keyed by
// a colour, drawn through stretching, copying, parallelogram, alpha or transparent blits.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "elements/card_canvas.h"
#include "elements/layout_element.h"
#include "elements/prepared_element.h"
#include "gdi/drawing_types.h"
#include "images/dithering/image_dither.h"
#include "images/dithering/image_tone.h"
#include "layout/layout_box.h"

namespace kt739::tools {

enum class image_fit { stretch, contain, cover };

struct image_element {
    static constexpr const char* type = "image";
    static constexpr std::string_view properties[] = {
        "type",   "src",     "x",           "y",      "width",      "height",   "fit",
        "rotate", "opacity", "transparent", "dither", "brightness", "contrast", "gamma"};
    static image_element read(const json_object& object, const element_reading& reading);
    void draw(card_canvas& canvas, const std::string& where) const;
    // The drawing worked out for a card of that space, the image taken from `images` and its
    // dots from the job's `dithered`, on any thread; input_error as draw gives it.
    std::unique_ptr<prepared_element> prepare(const card_space& space, image_source& images,
                                              dithered_cache& dithered,
                                              const std::string& where) const;

    std::filesystem::path source;   // as resolved against the layout's folder
    std::optional<layout_box> area; // nothing: the whole card
    image_fit fit = image_fit::contain;
    double rotate = 0; // degrees, clockwise on the card
    double opacity = 1;
    std::optional<rgb> transparent;
    std::optional<dither_method> dither; // nothing: the job's method
    tone_adjustment tone;
};

// The method images are dithered by when neither the element nor the job names one.
constexpr dither_method default_dither = dither_method::diffusion;

// Where an image lands in its box and which part of it is shown, in device dots and image
// pixels.
struct image_placement {
    RECTL target;
    RECTL source;
};
image_placement place_image(SIZEL image, const RECTL& box, image_fit fit);

// The target's top-left, top-right and bottom-left corners turned by `degrees` clockwise about
// its centre: the parallelogram of a rotated image.
std::array<gdi::page_point, 3> rotated_corners(const RECTL& target, double degrees);

} // namespace kt739::tools
