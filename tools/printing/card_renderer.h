// Drawing a card's elements through the front, one application drawing call per element, as a
// program printing the card would make them.
#pragma once

#include "elements/card_canvas.h"
#include "gdi/device_context.h"
#include "images/decoding/image_source.h"
#include "layout/layout.h"
#include "printing/cards_ahead.h"

namespace kt739::tools {

class card_renderer {
  public:
    // The fonts, the dithered images and the warnings said are the job's, kept across its
    // cards.
    card_renderer(gdi::device_context& dc, image_source& images, text_fonts& fonts,
                  dithered_cache& dithered, warnings_once& warnings);

    // Draws every element of the card in order into the open page. input_error naming the
    // element for an image that cannot be read, output_error when the front refuses a call.
    void draw(const card& card);
    void draw(const element& element);
    // The same, with what was worked out ahead for the card's elements where it was worked out,
    // for the device's space.
    void draw(const card& card, const prepared_card& prepared);

  private:
    // Runs the element's drawing, naming the element in the front's refusals.
    template <typename Work> void guarded(const element& element, Work work);

    gdi::device_context& dc_;
    image_source& images_;
    text_fonts& fonts_;
    dithered_cache& dithered_;
    warnings_once& warnings_;
    card_space space_;
};

} // namespace kt739::tools
