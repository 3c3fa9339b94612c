// How an image reaches the device: copied as it is, or stretched by the engine.
#pragma once

#include "gdi/device_context.h"

namespace kt739::tools {

// Whether an image shown on the target rectangle from the source rectangle of its pixels is
// copied rather than stretched: at its own size on a surface of gray levels or colours.
bool copies_unscaled(const gdi::device_context& dc, const RECTL& target, const RECTL& source);

} // namespace kt739::tools
