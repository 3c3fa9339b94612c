// The colour names of CSS: "red", "rebeccapurple", "DarkSlateGray".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "layout/units.h"

namespace kt739::tools {

// The colour of a CSS colour name, ignoring case; nothing for any other text.
std::optional<rgb> css_colour(std::string_view name);
// How many names there are.
std::size_t css_colour_count();

} // namespace kt739::tools
