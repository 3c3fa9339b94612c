// Warnings about what will not print where it was designed to: an element off the card, a
// page smaller than the card.
#pragma once

#include <optional>
#include <string>

#include "elements/card_canvas.h"
#include "layout/card_orientation.h"

namespace kt739::tools {

// For an element whose drawing calls touched `drawn` (page dots) on the page of `space`: that
// it lies wholly off the card, or how far it reaches beyond which edges; nothing when it lies
// on the card (to a dot) or drew nothing.
std::optional<std::string> off_card_warning(const std::optional<RECTL>& drawn,
                                            const card_space& space);

// For a card designed in `orientation` printed on a page of `page` dots at `dpi`: that the page
// cuts it, and to what; nothing when the page holds the whole card.
std::optional<std::string> cut_card_warning(card_orientation orientation, SIZEL page, double dpi);

} // namespace kt739::tools
