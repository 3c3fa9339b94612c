// Points and rectangles on a card, their lengths as written.
#pragma once

#include "layout/units.h"

namespace kt739::tools {

struct layout_point {
    length x;
    length y;
};

// A rectangle on the card: its top-left corner and size.
struct layout_box {
    length x;
    length y;
    length width;
    length height;
};

} // namespace kt739::tools
