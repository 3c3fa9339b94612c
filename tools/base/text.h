// Conversions between the platform's UTF-16 strings and the terminal's UTF-8, and input made
// safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace kt739::tools {

std::string to_utf8(std::u16string_view text);
std::u16string to_utf16(std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it starts none:
// a stray continuation, an overlong form, a surrogate, past U+10FFFF, cut short.
std::size_t utf8_length(std::string_view text);

// The text with its ASCII capitals made small, for names compared ignoring case.
std::string lowercase(std::string_view text);

// The text as it may reach a terminal: control characters (C0, DEL and C1) as JSON escapes
// (\n, \u001b, \u009b) and bytes that are not UTF-8 as \xff; everything else unchanged.
std::string printable(std::string_view text);
// The text in double quotes, escaped as printable() does and with \" and \\ as in JSON, so a
// message quoting input shows every byte of it and ends where it should.
std::string quote(std::string_view text);

} // namespace kt739::tools
