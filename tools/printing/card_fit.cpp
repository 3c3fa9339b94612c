// What falls off the card, in millimetres.
#include "printing/card_fit.h"

#include <algorithm>
#include <vector>

#include "layout/units.h"
#include "printer/geometry.h"

namespace kt739::tools {

std::optional<std::string> off_card_warning(const std::optional<RECTL>& drawn,
                                            const card_space& space) {
    if (!drawn) {
        return std::nullopt;
    }
    const RECTL& r = *drawn;
    const LONG width = space.page.cx;
    const LONG height = space.page.cy;
    if (r.right <= 0 || r.bottom <= 0 || r.left >= width || r.top >= height) {
        return "lies wholly off the card, so none of it prints";
    }
    struct overhang {
        const char* edge;
        LONG dots;
        double dpi;
    };
    const overhang sides[] = {{"left", -r.left, space.dpi_x},
                              {"top", -r.top, space.dpi_y},
                              {"right", r.right - width, space.dpi_x},
                              {"bottom", r.bottom - height, space.dpi_y}};
    // The card's size in dots is its size rounded down, and an edge drawn at the card's edge
    // in millimetres may round to the dot past it: one dot over is the card's own rounding.
    std::vector<std::string> beyond;
    for (const overhang& side : sides) {
        if (side.dots > 1) {
            beyond.push_back(millimetre_text(side.dots, side.dpi) + " mm beyond the " + side.edge +
                             " edge");
        }
    }
    if (beyond.empty()) {
        return std::nullopt;
    }
    std::string text = "lies partly off the card, which cuts it: ";
    for (std::size_t i = 0; i < beyond.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == beyond.size() ? " and " : ", ") + beyond[i];
    }
    return text;
}

std::optional<std::string> cut_card_warning(card_orientation orientation, SIZEL page, double dpi) {
    const printer::frame_geometry card = printer::card_geometry(
        orientation == card_orientation::portrait ? printer::orientation::portrait
                                                  : printer::orientation::landscape,
        unsigned(dpi));
    if (page.cx >= card.paper_width && page.cy >= card.paper_height) {
        return std::nullopt;
    }
    // A size in dots is the size rounded down: half a dot more is nearer the size in mm.
    const auto mm = [dpi](double dots) {
        std::string text = millimetre_text(dots + 0.5, dpi);
        return text.ends_with(".0") ? text.substr(0, text.size() - 2) : text;
    };
    const double kept_x = std::min<double>(page.cx, double(card.paper_width));
    const double kept_y = std::min<double>(page.cy, double(card.paper_height));
    return std::string("the printer's page is ") + mm(page.cx) + " x " + mm(page.cy) +
           " mm, so the " + (orientation == card_orientation::portrait ? "portrait" : "landscape") +
           " card (" + mm(double(card.paper_width)) + " x " + mm(double(card.paper_height)) +
           " mm) is cut to " + mm(kept_x) + " x " + mm(kept_y) +
           " mm from its top-left corner and the rest does not print (the paper size: "
           "--paper card holds the whole card)";
}

} // namespace kt739::tools
