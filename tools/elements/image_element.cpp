// Reading image elements and drawing them with the blit an application would choose.
#include "elements/image_element.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/command_error.h"
#include "elements/card_canvas.h"
#include "images/dithering/dithered_cache.h"
#include "images/dithering/image_blit.h"
#include "layout/properties.h"

namespace kt739::tools {
namespace {

constexpr double min_gamma = 0.1;
constexpr double max_gamma = 10;

// A number from -1 to 1.
double read_share(const json_object& object, std::string_view key, double otherwise) {
    const double value = object.number(key).value_or(otherwise);
    if (value < -1 || value > 1) {
        object.fail(key, "must be from -1 to 1");
    }
    return value;
}

// The clockwise quarter turns of a rotation that is a whole number of them, from 0 to 3.
std::optional<int> quarter_turns(double degrees) {
    double turn = std::fmod(degrees, 360.0);
    turn += turn < 0 ? 360 : 0;
    if (std::fmod(turn, 90.0) != 0) {
        return std::nullopt;
    }
    return int(turn / 90) % 4;
}

// The rectangle a quarter turn about its centre makes of r.
RECTL turned_box(const RECTL& r) {
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    const double half_width = (r.bottom - r.top) / 2.0;
    const double half_height = (r.right - r.left) / 2.0;
    return {round_dots(cx - half_width), round_dots(cy - half_height), round_dots(cx + half_width),
            round_dots(cy + half_height)};
}

// The image's error as the element's, which names it, except where the image is the card and
// its name opens the message already.
[[noreturn]] void throw_named(const std::exception_ptr& error, const std::string& where,
                              const std::filesystem::path& source) {
    try {
        std::rethrow_exception(error);
    } catch (const command_error& failure) {
        if (where.starts_with(source.string())) {
            throw;
        }
        throw command_error(failure.status(), where + ": " + failure.what());
    }
}

// The gray levels handed to the driver, which halftones them by its settings.
void draw_for_driver(gdi::device_context& dc, const decoded_image& pixels,
                     const image_element& image, const image_placement& placement) {
    const bool rotated = std::fmod(image.rotate, 360.0) != 0;
    const gdi::bitmap_area shown = pixels.pixels().area(placement.source);
    if (rotated) {
        dc.plg_blt(rotated_corners(placement.target, image.rotate), shown);
    } else if (image.opacity < 1 || pixels.has_alpha) {
        dc.alpha_blend(placement.target, shown, BYTE(std::lround(image.opacity * 255)),
                       pixels.has_alpha);
    } else if (image.transparent) {
        // A 24-bit pixel's index is its colour, red in the low byte.
        dc.transparent_blt(placement.target, shown, *image.transparent);
    } else if (copies_unscaled(dc, placement.target, placement.source)) {
        dc.copy_bits(placement.target,
                     pixels.pixels().at({placement.source.left, placement.source.top}));
    } else {
        dc.stretch_blt(placement.target, shown);
    }
}

// The gray levels, toned, for the driver to halftone.
class driver_image_drawing final : public prepared_element {
  public:
    // The pixels may be shared with other cards of the job.
    driver_image_drawing(const image_element& image, std::shared_ptr<const decoded_image> pixels,
                         const image_placement& placement)
        : image_(image), pixels_(std::move(pixels)), placement_(placement) {}
    void draw(gdi::device_context& dc) const override {
        draw_for_driver(dc, *pixels_, image_, placement_);
    }

  private:
    const image_element& image_;
    std::shared_ptr<const decoded_image> pixels_;
    image_placement placement_;
};

// The dots the program dithered.
class dithered_image_drawing final : public prepared_element {
  public:
    // The drawing may be shared with other cards of the job.
    explicit dithered_image_drawing(dithered_cache::drawing drawing)
        : drawing_(std::move(drawing)) {}
    void draw(gdi::device_context& dc) const override { drawing_->draw(dc); }

  private:
    dithered_cache::drawing drawing_;
};

// The drawing of the image once its header is read.
std::unique_ptr<prepared_element> prepare_decoded(const image_element& image,
                                                  const card_space& space, dithered_cache& dithered,
                                                  const std::string& where,
                                                  std::shared_ptr<const decoded_image> decoded) {
    const bool rotated = std::fmod(image.rotate, 360.0) != 0;
    if (decoded->has_alpha && (rotated || image.transparent)) {
        throw input_error(where + ": " + image.source.string() +
                          " has transparent pixels, which are blended and cannot also be " +
                          (rotated ? "rotated" : "keyed by a transparent colour"));
    }
    const SIZEL page = space.page;
    const std::optional<int> quarters = quarter_turns(image.rotate);
    RECTL box = image.area ? space.rect(*image.area) : RECTL{0, 0, page.cx, page.cy};
    // Without a box of its own, an image given a quarter turn is fitted to the card turned, so
    // that once turned it covers the card: a landscape photo on a portrait card.
    if (!image.area && quarters && *quarters % 2 == 1) {
        box = turned_box(box);
    }
    const image_placement placement = place_image(decoded->size(), box, image.fit);
    if (is_empty(placement.target)) {
        return std::make_unique<dithered_image_drawing>(std::make_shared<const dithered_drawing>());
    }
    const dither_method method = image.dither.value_or(default_dither);
    if (method == dither_method::printer) {
        if (!image.tone.neutral()) {
            decoded = std::make_shared<const decoded_image>(toned_copy(
                *decoded, adjustment_table(image.tone), where + ": " + image.source.string()));
        }
        return std::make_unique<driver_image_drawing>(image, std::move(decoded), placement);
    }
    const dithering how{method, image.tone, BYTE(std::lround(image.opacity * 255)),
                        image.transparent};
    if (!quarters) {
        return std::make_unique<dithered_image_drawing>(
            dithered.turned(page, decoded, placement.source, placement.target, image.rotate, how));
    }
    const RECTL target = *quarters % 2 == 1 ? turned_box(placement.target) : placement.target;
    return std::make_unique<dithered_image_drawing>(
        dithered.upright(page, decoded, {placement.source, *quarters, target}, how));
}

} // namespace

image_element image_element::read(const json_object& object, const element_reading& reading) {
    image_element image;
    const std::optional<std::string> source = object.string("src");
    if (!source || source->empty()) {
        object.fail("src", "is required: the image file");
    }
    // The file system would stop at the NUL and open another file than the one named.
    if (source->find('\0') != std::string::npos) {
        object.fail("src", "holds a NUL character, which no file name can");
    }
    image.source = reading.folder / *source;
    if (object.has("x") || object.has("y") || object.has("width") || object.has("height")) {
        image.area = required_box(object);
    }
    image.fit = read_choice<image_fit>(object, "fit",
                                       {{"stretch", image_fit::stretch},
                                        {"contain", image_fit::contain},
                                        {"cover", image_fit::cover}})
                    .value_or(image_fit::contain);
    image.rotate = object.number("rotate").value_or(0);
    image.opacity = object.number("opacity").value_or(1);
    if (image.opacity < 0 || image.opacity > 1) {
        object.fail("opacity", "must be from 0 to 1");
    }
    image.transparent = read_colour(object, "transparent");
    image.dither = read_choice(object, "dither", dither_methods());
    image.tone.brightness = read_share(object, "brightness", 0);
    image.tone.contrast = read_share(object, "contrast", 0);
    image.tone.gamma = object.number("gamma").value_or(1);
    if (image.tone.gamma < min_gamma || image.tone.gamma > max_gamma) {
        object.fail("gamma",
                    "must be from " + number_text(min_gamma) + " to " + number_text(max_gamma));
    }
    // Each image is one drawing call, and no call rotates, blends and keys at once.
    const bool rotated = std::fmod(image.rotate, 360.0) != 0;
    if (rotated && image.opacity < 1) {
        object.fail("a rotated image cannot also have an opacity below 1");
    }
    if (rotated && image.transparent) {
        object.fail("a rotated image cannot also have a transparent colour");
    }
    if (image.opacity < 1 && image.transparent) {
        object.fail("an image with an opacity below 1 cannot also have a transparent colour");
    }
    return image;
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

void image_element::draw(card_canvas& canvas, const std::string& where) const {
    prepare(canvas.space, canvas.images, canvas.dithered, where)->draw(canvas.dc);
}

std::unique_ptr<prepared_element> image_element::prepare(const card_space& space,
                                                         image_source& images,
                                                         dithered_cache& dithered,
                                                         const std::string& where) const {
    std::shared_ptr<const decoded_image> decoded;
    try {
        decoded = images.load(source);
    } catch (const command_error&) {
        throw_named(std::current_exception(), where, source);
    }
    // The rows are decoded while they are used, so an error in them can meet any step that
    // reads them; each image waits for its whole decoding before it is done, so that a damaged
    // image is refused even where only its top is shown, and its own error is the one given.
    try {
        std::unique_ptr<prepared_element> prepared =
            prepare_decoded(*this, space, dithered, where, decoded);
        decoded->pixels();
        return prepared;
    } catch (const command_error&) {
        const std::exception_ptr failure = decoded->error();
        if (!failure) {
            throw;
        }
        throw_named(failure, where, source);
    }
}

} // namespace kt739::tools
