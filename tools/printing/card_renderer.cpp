// The card renderer: each element drawn by its kind, the front's refusals named by element.
#include "printing/card_renderer.h"

#include "base/command_error.h"
#include "printing/card_fit.h"

namespace kt739::tools {
namespace {

// Exact comparison, doubles included: a mismatch costs no more than working the card out again in
// draw.
bool same_space(const card_space& a, const card_space& b) {
    return a.dpi_x == b.dpi_x && a.dpi_y == b.dpi_y && a.page.cx == b.page.cx &&
           a.page.cy == b.page.cy;
}

} // namespace

card_renderer::card_renderer(gdi::device_context& dc, image_source& images, text_fonts& fonts,
                             dithered_cache& dithered, warnings_once& warnings)
    : dc_(dc), images_(images), fonts_(fonts), dithered_(dithered), warnings_(warnings),
      space_(card_space::of(dc)) {}

void card_renderer::draw(const card& card) {
    // Read afresh for each card, since the device may have been reset to another orientation;
    // draw(element) called alone uses the space read last.
    space_ = card_space::of(dc_);
    for (const element& element : card.elements) {
        draw(element);
    }
}

void card_renderer::draw(const card& card, const prepared_card& prepared) {
    space_ = card_space::of(dc_);
    // A card whose lists were left empty fails the size test too, and is drawn from its elements.
    if (!same_space(prepared.space, space_) || prepared.elements.size() != card.elements.size()) {
        draw(card);
        return;
    }
    for (std::size_t i = 0; i < card.elements.size(); ++i) {
        const element& element = card.elements[i];
        if (prepared.errors[i]) {
            // Rethrown inside guarded so that it is reported as if drawing had failed here; it
            // ends the card, so the unprepared elements after it are not reached.
            guarded(element, [&] { std::rethrow_exception(prepared.errors[i]); });
        } else if (prepared.elements[i]) {
            guarded(element, [&] { prepared.elements[i]->draw(dc_); });
        } else {
            draw(element);
        }
    }
}

void card_renderer::draw(const element& element) {
    guarded(element, [&] {
        card_canvas canvas{dc_, space_, images_, warnings_, fonts_, dithered_};
        draw_element(element.kind, canvas, element.where);
    });
}

template <typename Work> void card_renderer::guarded(const element& element, Work work) {
    // Without this the bounds would still hold earlier elements, and the check below would blame
    // this one for them.
    dc_.reset_bounds();
    try {
        work();
    } catch (const command_error&) {
        // Passed on unchanged, with no element name added here.
        throw;
    } catch (const gdi::library_error& error) {
        // A library text needs is missing: the layout asks for what this machine cannot draw.
        throw input_error(element.where + ": " + error.what());
    } catch (const gdi::gdi_error& error) {
        throw output_error(element.where + ": " + error.what());
    }
    // Reached only when the drawing succeeded. On a page 1000 dots wide, a right edge of 1001
    // passes and 1002 warns.
    if (const std::optional<std::string> off = off_card_warning(dc_.drawn_bounds(), space_)) {
        warnings_.warn(element.where + " off the card", element.where + ": " + *off);
    }
}

} // namespace kt739::tools
