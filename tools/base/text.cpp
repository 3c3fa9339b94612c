// UTF-8 and UTF-16 conversions, where malformed input becomes U+FFFD rather than an error, and
// the escaping of text for the terminal.
#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kt739::tools {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        c -= 0x10000;
        out += char16_t(0xD800 | (c >> 10));
        out += char16_t(0xDC00 | (c & 0x3FF));
    }
}

// A well-formed UTF-8 sequence at the start of a text: its length (0 when the first byte starts
// none: a stray continuation, an overlong form, a surrogate, past U+10FFFF, cut short) and its
// code point.
struct utf8_character {
    std::size_t length;
    char32_t code;
};

// The lead bytes of multi-byte sequences: their range, the sequence length, the code point bits
// they carry and the least code point that needs that length.
struct utf8_lead {
    unsigned first;
    unsigned last;
    std::size_t length;
    unsigned bits;
    char32_t least;
};

constexpr utf8_lead utf8_leads[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF4, 4, 0x07, 0x10000},
};

utf8_character decode_utf8(std::string_view text) {
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        return {1, lead};
    }
    const utf8_lead* form = nullptr;
    for (const utf8_lead& candidate : utf8_leads) {
        if (lead >= candidate.first && lead <= candidate.last) {
            form = &candidate;
        }
    }
    if (form == nullptr) {
        return {0, 0};
    }
    const std::size_t length = form->length;
    char32_t code = lead & form->bits;
    if (text.size() < length) {
        return {0, 0};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return {0, 0};
        }
        code = code << 6 | (byte(k) & 0x3F);
    }
    if (code < form->least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
        return {0, 0};
    }
    return {length, code};
}

// Control characters move the cursor, change colours or retitle the window when they reach a
// terminal; C1 controls (U+0080 to U+009F) do on many.
bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

void append_escaped(std::string& out, std::string_view text, bool quoting) {
    char escape[8];
    for (std::size_t i = 0; i < text.size();) {
        const utf8_character c = decode_utf8(text.substr(i));
        if (c.length == 0) {
            std::snprintf(escape, sizeof(escape), "\\x%02x", static_cast<unsigned char>(text[i]));
            out += escape;
            ++i;
            continue;
        }
        if (quoting && (c.code == '"' || c.code == '\\')) {
            out += '\\';
            out += char(c.code);
        } else if (c.code == '\n') {
            out += "\\n";
        } else if (c.code == '\r') {
            out += "\\r";
        } else if (c.code == '\t') {
            out += "\\t";
        } else if (is_control(c.code)) {
            std::snprintf(escape, sizeof(escape), "\\u%04x", unsigned(c.code));
            out += escape;
        } else {
            out.append(text.substr(i, c.length));
        }
        i += c.length;
    }
}

} // namespace

std::string lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

std::size_t utf8_length(std::string_view text) {
    return text.empty() ? 0 : decode_utf8(text).length;
}

std::string printable(std::string_view text) {
    std::string out;
    append_escaped(out, text, false);
    return out;
}

std::string quote(std::string_view text) {
    std::string out = "\"";
    append_escaped(out, text, true);
    out += '"';
    return out;
}

std::string to_utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        append_utf8(out, c);
    }
    return out;
}

std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80         ? 0
                    : (lead >> 5) == 6  ? 1
                    : (lead >> 4) == 14 ? 2
                    : (lead >> 3) == 30 ? 3
                                        : -1;
        if (extra < 0 || i + std::size_t(extra) >= text.size()) {
            append_utf16(out, kReplacement);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            valid = valid && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        append_utf16(out, valid ? c : kReplacement);
        i += valid ? std::size_t(extra) + 1 : 1;
    }
    return out;
}

} // namespace kt739::tools
