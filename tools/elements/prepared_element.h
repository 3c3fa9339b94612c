// An element's drawing worked out ahead of the device it is drawn on: what needs no device (an
// image decoded, placed and dithered) is done on any thread, and what is left are the element's
// calls, made later in order on the device.
#pragma once

#include "gdi/device_context.h"

namespace kt739::tools {

class prepared_element {
  public:
    virtual ~prepared_element() = default;
    // output_error or gdi_error as the element's own drawing would give them.
    virtual void draw(gdi::device_context& dc) const = 0;
};

} // namespace kt739::tools
