// What an element draws on: the device context, the card in the device's dots, where images
// come from and the warnings said so far.
#pragma once

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "gdi/device_context.h"
#include "images/decoding/image_source.h"
#include "images/dithering/dithered_cache.h"
#include "layout/layout_box.h"
#include "text/text_fonts.h"

namespace kt739::tools {

inline LONG round_dots(double dots) {
    return LONG(std::lround(dots));
}

inline bool is_empty(const RECTL& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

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

// Told of what the person should know but that does not stop the job: a font family that is
// not installed, with the face drawn instead.
using warning_sink = std::function<void(const std::string&)>;

// Passes a warning on the first time its subject comes up. A print job keeps one for all its
// cards, so that a hundred texts in a missing font, or a thousand cards of a merge, say so once.
class warnings_once {
  public:
    explicit warnings_once(warning_sink sink) : sink_(std::move(sink)) {}

    void warn(const std::string& subject, const std::string& message);

  private:
    warning_sink sink_;
    std::set<std::string> said_;
};

struct card_canvas {
    gdi::device_context& dc;
    card_space space;
    image_source& images;
    warnings_once& warnings;
    text_fonts& fonts;        // the job's
    dithered_cache& dithered; // the job's
};

} // namespace kt739::tools
