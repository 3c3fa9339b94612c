// Hand-built printer streams for the printer-side tests: commands as the driver formats them,
// rows zero-run compressed, and the 71-byte one-page job.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kt739::test {

using bytes = std::vector<std::uint8_t>;

// The one-page job of one 16 x 3 black rectangle at (100, 200), rotation setting 1.
inline const bytes worked_example = {
    0x02, 0x02, 0x18, 0x1B, 0x21, 0x2B, 0x30, 0x30, 0x30, 0x30, 0x2C, 0x2B, 0x30, 0x30, 0x30,
    0x30, 0x1B, 0x24, 0x31, 0x30, 0x1B, 0x25, 0x30, 0x38, 0x30, 0x1B, 0x52, 0x33, 0x1B, 0x40,
    0x30, 0x38, 0x32, 0x37, 0x2C, 0x30, 0x31, 0x30, 0x30, 0x1B, 0x66, 0x30, 0x30, 0x32, 0x2C,
    0x30, 0x30, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x01, 0x1B, 0x4E, 0x30, 0x30, 0x30, 0x31, 0x03};

// Zero-run encoding: a non-zero byte as is, a run of up to 256 zeros as 00 and its length - 1.
inline bytes compress_row(const bytes& row) {
    bytes out;
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] != 0) {
            out.push_back(row[i++]);
            continue;
        }
        std::size_t run = 1;
        // Stopping at 256 keeps run - 1 within one byte, since 256 is written as 00 FF. A longer
        // run goes on as a new pair on the next pass: 300 zeros become 00 FF 00 2B, that is 256
        // and then 44.
        while (i + run < row.size() && row[i + run] == 0 && run < 256) {
            ++run;
        }
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(run - 1));
        i += run;
    }
    return out;
}

// A shape drawn as text rows, 'X' a dot: packed rows of (width + 7) / 8 bytes, MSB first.
struct shape {
    std::size_t width = 0;
    std::size_t bytes_per_row = 0;
    std::vector<bytes> rows;
};

inline shape make_shape(const std::vector<std::string_view>& lines) {
    shape s;
    // The first line alone sets the width, so no later line may be longer than bytes_per_row * 8
    // characters, or the write below would leave its row. A shorter line leaves the rest of its
    // row without dots.
    s.width = lines.empty() ? 0 : lines.front().size();
    s.bytes_per_row = (s.width + 7) / 8;
    for (const std::string_view line : lines) {
        bytes row(s.bytes_per_row, 0);
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == 'X') {
                // The text "XX.X" sets 0x80, 0x40 and 0x10, which makes 0xD0.
                row[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
            }
        }
        s.rows.push_back(row);
    }
    return s;
}

// Commands appended in the driver's printf formats.
class stream_builder {
  public:
    stream_builder& job_start() { return byte(0x02); }

    stream_builder& page_header(long long first, long long second, int dollar,
                                std::string_view percent = "080") {
        // The 02 here belongs to the page header and is not the one job_start writes, so the first
        // page of a job begins 02 02 18. Offsets -6 and 8 come out as !-0006,+0008.
        byte(0x02).byte(0x18).esc("!" + offset(first) + "," + offset(second));
        return esc(printf_text("$%02d", dollar)).esc("%" + std::string(percent));
    }

    // Rows go out in groups of eight. A shape of 3 rows counts as (3 + 7) / 8 = 1 group, so five
    // rows of zeros are added to match the count in ESC f.
    stream_builder& block(int code, long long first, long long second, const shape& s) {
        const std::size_t groups = (s.rows.size() + 7) / 8;
        esc(printf_text("R%d", code)).esc(printf_text("@%04lld,%04lld", first, second));
        esc(printf_text("f%03zu,%03zu", s.bytes_per_row, groups));
        for (const bytes& row : s.rows) {
            append(compress_row(row));
        }
        for (std::size_t i = s.rows.size(); i < groups * 8; ++i) {
            append(compress_row(bytes(s.bytes_per_row, 0)));
        }
        return *this;
    }

    stream_builder& trailer(int copies) { return esc(printf_text("N%04d", copies)).byte(0x03); }

    stream_builder& text(std::string_view chars) {
        out_.insert(out_.end(), chars.begin(), chars.end());
        return *this;
    }
    stream_builder& esc(std::string_view chars) { return byte(0x1B).text(chars); }
    stream_builder& byte(std::uint8_t value) {
        out_.push_back(value);
        return *this;
    }
    stream_builder& append(const bytes& more) {
        out_.insert(out_.end(), more.begin(), more.end());
        return *this;
    }

    std::size_t size() const { return out_.size(); }
    const bytes& data() const { return out_; }

  private:
    template <typename... Values>
    static std::string printf_text(const char* pattern, Values... values) {
        // The patterns used here need at most 42 characters, for two 64-bit numbers with their
        // letter and comma; snprintf would cut a text longer than 63.
        char text[64];
        std::snprintf(text, sizeof text, pattern, values...);
        return text;
    }
    static std::string offset(long long dots) {
        // The sign is written apart from the number so that four digits follow it: -6 gives -0006.
        // Plain %04lld counts the sign in its width and gives -006, as the positions in block do.
        return printf_text(dots < 0 ? "-%04lld" : "+%04lld", dots < 0 ? -dots : dots);
    }

    bytes out_;
};

} // namespace kt739::test
