// Input shown in messages: every byte that could act on a terminal, or is not UTF-8, escaped.
#include <gtest/gtest.h>

#include "base/text.h"

namespace kt739::tools {
namespace {

// The input is a std::string because it may hold a NUL. The expected texts can be plain C strings,
// since escaping leaves no NUL in them.
struct escape_case {
    const char* name;
    std::string text;
    const char* printable;
    const char* quoted;
};

class Escaping : public testing::TestWithParam<escape_case> {};

// One input goes through both functions, which differ only in the surrounding quotes and in the
// backslash before a quote or a backslash.
TEST_P(Escaping, ShowsEveryByteAndNothingRaw) {
    EXPECT_EQ(printable(GetParam().text), GetParam().printable);
    EXPECT_EQ(quote(GetParam().text), GetParam().quoted);
}

using namespace std::string_literals;

// Malformed sequences are escaped byte by byte, since the decoder refuses the first byte and moves
// on by one. C0 is below the least lead byte C2; ED A0 80 would give D800, a surrogate; F4 90 80
// 80 would give 110000, past the last code point. The closing function turns each name into a part
// of the test's name, so names must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, Escaping,
    testing::Values(
        escape_case{"PlainText", "card.json", "card.json", "\"card.json\""},
        escape_case{"Utf8StaysAsItIs", "\u00e9\u20ac\U0001F600", "\u00e9\u20ac\U0001F600",
                    "\"\u00e9\u20ac\U0001F600\""},
        escape_case{"Nul", "a\0b"s, "a\\u0000b", "\"a\\u0000b\""},
        escape_case{"LineBreaksAndTabs", "a\nb\r\tc", "a\\nb\\r\\tc", "\"a\\nb\\r\\tc\""},
        escape_case{"EscapeSequence", "\x1b[2J\x07", "\\u001b[2J\\u0007", "\"\\u001b[2J\\u0007\""},
        escape_case{"DeleteAndC1Controls", "\x7f\u009b", "\\u007f\\u009b", "\"\\u007f\\u009b\""},
        escape_case{"QuotesAndBackslashesInQuotes", "a\"b\\c", "a\"b\\c", "\"a\\\"b\\\\c\""},
        escape_case{"StrayBytes", "\xff\x80", "\\xff\\x80", "\"\\xff\\x80\""},
        escape_case{"CutSequence", "a\xe2\x82", "a\\xe2\\x82", "\"a\\xe2\\x82\""},
        escape_case{"Overlong", "\xc0\xaf", "\\xc0\\xaf", "\"\\xc0\\xaf\""},
        escape_case{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\"\\xed\\xa0\\x80\""},
        escape_case{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80",
                    "\"\\xf4\\x90\\x80\\x80\""}),
    [](const testing::TestParamInfo<escape_case>& info) { return info.param.name; });

} // namespace
} // namespace kt739::tools
