// Which way up a card is designed.
#pragma once

namespace kt739::tools {

// Portrait is 54 x 85.6 mm, landscape 85.6 x 54 mm.
enum class card_orientation { portrait, landscape };

} // namespace kt739::tools
