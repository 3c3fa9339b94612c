// Conversions between the platform's UTF-16 strings and the terminal's UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kt739::tools {

std::string to_utf8(std::u16string_view text);
std::u16string to_utf16(std::string_view text);

} // namespace kt739::tools
