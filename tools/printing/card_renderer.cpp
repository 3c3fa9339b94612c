// The card renderer: each element drawn by its kind, the front's refusals named by element.
#include "printing/card_renderer.h"

#include "base/command_error.h"
#include "printing/card_fit.h"

namespace kt739::tools {

card_renderer::card_renderer(gdi::device_context& dc, image_source& images, text_fonts& fonts,
                             dithered_cache& dithered, warnings_once& warnings)
    : dc_(dc), images_(images), fonts_(fonts), dithered_(dithered), warnings_(warnings),
      space_(card_space::of(dc)) {}

void card_renderer::draw(const card& card) {
    space_ = card_space::of(dc_);
    for (const element& element : card.elements) {
        draw(element);
    }
}

void card_renderer::draw(const element& element) {
    card_canvas canvas{dc_, space_, images_, warnings_, fonts_, dithered_};
    dc_.reset_bounds();
    try {
        draw_element(element.kind, canvas, element.where);
    } catch (const command_error&) {
        throw;
    } catch (const gdi::gdi_error& error) {
        throw output_error(element.where + ": " + error.what());
    }
    if (const std::optional<std::string> off = off_card_warning(dc_.drawn_bounds(), space_)) {
        warnings_.warn(element.where + " off the card", element.where + ": " + *off);
    }
}

} // namespace kt739::tools
