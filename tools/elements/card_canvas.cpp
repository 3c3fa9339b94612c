// The card's space in device dots, and warnings said once.
#include "elements/card_canvas.h"

namespace kt739::tools {

// Converts designed lengths to device dots with the resolution and page size the device reports,
// and drops warnings whose subject has come up before.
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
    // The far edges are rounded from the exact sum: left 0.4 and width 1.2 give edges 0 and 2.
    return {round_dots(left), round_dots(top), round_dots(left + fx(box.width)),
            round_dots(top + fy(box.height))};
}

void warnings_once::warn(const std::string& subject, const std::string& message) {
    // Without a sink the subject is not recorded either.
    if (sink_ && said_.insert(subject).second) {
        sink_(message);
    }
}

} // namespace kt739::tools
