// Pictures of the built-in sample card as each halftone method prints it, for the web page:
// printed through the driver and read back by the printer's decoder.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "gdi/driver_library.h"

namespace kt739::app {

// The sample card printed in colour with the HalftoneMode (1..4), as a one-bit PNG of the card
// as designed. Throws what the driver, the decoder or the PNG writer throw.
std::vector<std::uint8_t> render_card_preview(const gdi::driver_library& driver, int mode);

// Each mode's picture, made the first time it is asked for and kept.
class card_previews {
  public:
    const std::vector<std::uint8_t>& png(const gdi::driver_library& driver, int mode);

  private:
    std::mutex mutex_;
    std::map<int, std::vector<std::uint8_t>> pngs_;
};

} // namespace kt739::app
