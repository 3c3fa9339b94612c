// The strict parser of the printer command stream and the zero-run row decoder.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "printer/frame.h"
#include "printer/stream.h"

namespace kt739::printer {
namespace {

// Turns a command stream into pages of decoded raster rows, stopping at the first byte that breaks
// the grammar. Both entry points at the end build a parser, and its run loop reads an optional
// start-of-job byte and then a page until the input ends. One cursor, pos_, is shared by all the
// reading methods: each starts where the previous one stopped, so the order of calls is the
// grammar itself. Finished items are reported through notify, which measures them from the cursor.
// Block rows go through decode_row, which takes an offset and hands back the next one instead of
// touching the cursor.
constexpr std::uint8_t start_of_text = 0x02; // start of job, start of page
constexpr std::uint8_t cancel = 0x18;        // second byte of every page header
constexpr std::uint8_t end_of_text = 0x03;   // end of page
constexpr std::uint8_t escape = 0x1B;

// Bounds for the numbers read by number(), which accumulates in 64 bits so that a value beyond 32
// bits can still be compared and printed in the error.
constexpr std::int64_t int32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t int32_min = std::numeric_limits<std::int32_t>::min();
// Bounds the magnitude while digits are being gathered, before any range check applies.
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

// The driver never writes more than 999 row groups, so their count is exactly three digits.
constexpr int row_group_digits = 3;

// A printable byte is shown both ways, so 0x41 gives "41 'A'" and 0x1B gives just "1B". The longer
// form takes six characters and a terminator, well within the buffer.
std::string describe_byte(std::uint8_t byte) {
    char text[16];
    if (byte >= 0x20 && byte < 0x7F) {
        std::snprintf(text, sizeof text, "%02X '%c'", byte, byte);
    } else {
        std::snprintf(text, sizeof text, "%02X", byte);
    }
    return text;
}

bool is_digit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

// Reads the stream front to back; every read is checked against the end of the input.
class parser {
  public:
    // With `keep` the document holds every page read; without, the parser forgets each block
    // once the observer has seen it and each page after its trailer.
    parser(std::span<const std::uint8_t> bytes, stream_observer* observer, bool keep)
        : bytes_(bytes), observer_(observer), keep_(keep) {}

    // The loop needs at least one byte left before each page, which lets read_job_header and
    // read_page look at the current byte without a check of their own.
    document run() {
        document doc;
        // Pages are counted here and not taken from doc.pages, which stays empty when pages are
        // not kept.
        for (std::size_t pages = 0; !at_end(); ++pages) {
            page current;
            current.starts_job = read_job_header(current);
            read_page(current, pages != 0);
            // Only the first page decides the document's flag; a start-of-job byte further on is
            // recorded on its own page alone.
            if (pages == 0) {
                doc.job_header = current.starts_job;
            }
            if (keep_) {
                doc.pages.push_back(std::move(current));
            }
        }
        return doc;
    }

  private:
    bool at_end() const { return pos_ >= bytes_.size(); }

    // The offset is passed in because a fault is often reported at the start of a number or
    // command, behind the cursor.
    [[noreturn]] void fail(std::size_t offset, const std::string& detail) const {
        throw stream_error(offset, detail);
    }

    // The error for the byte at the current position (or the end) when `expected` was due.
    [[noreturn]] void fail_expected(std::string_view expected) const {
        // At the end there is no byte to describe, so this test must come before bytes_[pos_] is
        // read; the reported offset is then the stream's length.
        if (at_end()) {
            fail(pos_, "stream ends, expected " + std::string(expected));
        }
        fail(pos_, "found " + describe_byte(bytes_[pos_]) + ", expected " + std::string(expected));
    }

    // Moves past the byte whatever it is. A caller that rejects it afterwards has to step back
    // before calling fail_expected, or the error would name the following byte.
    std::uint8_t take(std::string_view expected) {
        if (at_end()) {
            fail_expected(expected);
        }
        return bytes_[pos_++];
    }

    // The cursor moves only on a match, so a failure names the offending byte.
    void expect(std::uint8_t byte, std::string_view expected) {
        if (at_end() || bytes_[pos_] != byte) {
            fail_expected(expected);
        }
        ++pos_;
    }

    // Greedy decimal digits, at least `min_digits` of them.
    std::int64_t digits(int min_digits, std::string_view what, std::size_t number_start) {
        std::int64_t value = 0;
        int count = 0;
        while (!at_end() && is_digit(bytes_[pos_])) {
            const int digit = bytes_[pos_] - '0';
            // Tested before multiplying, since signed overflow is undefined. With a last digit of
            // 7 the largest 64-bit value still passes; with 8 it fails.
            if (value > (int64_max - digit) / 10) {
                fail(number_start, std::string(what) + " does not fit 64 bits");
            }
            value = value * 10 + digit;
            ++count;
            ++pos_;
        }
        // The cursor now stands on the first non-digit, which is the byte the error names when the
        // number is too short.
        if (count < min_digits) {
            fail_expected("a digit of " + std::string(what) + " (at least " +
                          std::to_string(min_digits) + " digits)");
        }
        return value;
    }

    // A printf "%0Nd" number: an optional '-', then digits filling the width N with it.
    std::int64_t number(int width, std::string_view what, std::int64_t lowest,
                        std::int64_t highest) {
        const std::size_t start = pos_;
        const bool negative = !at_end() && bytes_[pos_] == '-';
        if (negative) {
            ++pos_;
        }
        // The sign counts toward the width, as in printf: with width 4, -5 is written "-005", so
        // three digits are enough after the '-'. At least one digit is required in any case.
        const int min_digits = negative ? std::max(1, width - 1) : width;
        std::int64_t value = digits(min_digits, what, start);
        if (negative) {
            // Cannot overflow, because digits() returns at most the largest positive 64-bit value.
            value = -value;
        }
        if (value < lowest || value > highest) {
            fail(start, std::string(what) + " " + std::to_string(value) + " is outside " +
                            std::to_string(lowest) + ".." + std::to_string(highest));
        }
        return value;
    }

    // "+" or "-" then "%04d" of the magnitude.
    std::int64_t signed_offset(std::string_view what) {
        const std::size_t start = pos_;
        if (at_end() || (bytes_[pos_] != '+' && bytes_[pos_] != '-')) {
            fail_expected("'+' or '-' starting " + std::string(what));
        }
        const bool negative = bytes_[pos_++] == '-';
        const std::int64_t magnitude = digits(4, what, start);
        return negative ? -magnitude : magnitude;
    }

    // The length is the distance from offset to the cursor, so call this after the item's last
    // byte is consumed and before anything else is read.
    void notify(stream_item_kind kind, std::size_t offset, const page& current,
                std::size_t row = 0) {
        if (observer_ != nullptr) {
            observer_->item_read(stream_item{kind, offset, pos_ - offset, row}, current);
        }
    }

    // 02 followed by 02 18: the start-of-job byte before a page header.
    bool read_job_header(const page& current) {
        if (bytes_[pos_] != start_of_text) {
            return false;
        }
        // A lone 02 at the end could open a job or a page header, so the cursor steps past it and
        // the error falls on the end, naming both continuations.
        if (pos_ + 1 >= bytes_.size()) {
            ++pos_;
            fail_expected("18 of a page header or 02 18 after the start of job");
        }
        // A single 02 is left unread: it belongs to the page header, and read_page_header reports
        // whatever is wrong after it.
        if (bytes_[pos_ + 1] != start_of_text) {
            return false;
        }
        // Consumes only the first 02 of the pair; the second starts the page header.
        const std::size_t start = pos_++;
        notify(stream_item_kind::job_header, start, current);
        return true;
    }

    void read_page(page& current, bool follows_page) {
        current.offset = pos_;
        // After a start-of-job byte the header is mandatory. Otherwise it is read only if an 02
        // stands here, and the page's header stays empty if not.
        if (current.starts_job || bytes_[pos_] == start_of_text) {
            read_page_header(current);
        } else if (follows_page && bytes_[pos_] != escape) {
            // Gives a fuller message than the loop's own check, since after a complete page the
            // stream could also have ended.
            fail_expected("02 18 (page header), ESC R or ESC N starting another page, or the "
                          "end of the stream after the page trailer");
        }
        // Runs until a trailer returns, so a page may hold no blocks, but input that ends without
        // a trailer is a fault.
        for (;;) {
            const std::size_t start = pos_;
            expect(escape, "ESC R (raster block) or ESC N (page trailer)");
            const std::uint8_t command = take("R (raster block) or N (page trailer) after ESC");
            if (command == 'R') {
                read_block(current, start);
            } else if (command == 'N') {
                read_trailer(current, start);
                return;
            } else {
                // Points at the ESC, although the byte found wrong is the one after it.
                fail(start, "unknown command ESC " + describe_byte(command) +
                                ", expected ESC R (raster block) or ESC N (page trailer)");
            }
        }
    }

    void read_page_header(page& current) {
        page_header header;
        header.offset = pos_;
        expect(start_of_text, "02 starting a page header");
        expect(cancel, "18 after the 02 of a page header");
        expect(escape, "ESC ! (offsets) in the page header");
        expect('!', "! after ESC (offsets) in the page header");
        header.offset_first = signed_offset("the first offset");
        expect(',', "',' between the two offsets");
        header.offset_second = signed_offset("the second offset");
        expect(escape, "ESC $ in the page header");
        expect('$', "$ after ESC in the page header");
        header.dollar = number(2, "the dollar value", int32_min, int32_max);
        expect(escape, "ESC % in the page header");
        expect('%', "% after ESC in the page header");
        header.percent = percent_code();
        // Stored before notify so that the observer finds the header in the page it is given.
        current.header = header;
        notify(stream_item_kind::page_header, header.offset, current);
    }

    // Exactly one of the three codes 060, 080, 100.
    int percent_code() {
        const std::size_t start = pos_;
        int value = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t byte = take("a percent code 060, 080 or 100");
            if (!is_digit(byte)) {
                // take() has already moved past the bad byte; stepping back makes the error name
                // it.
                --pos_;
                fail_expected("a percent code 060, 080 or 100");
            }
            value = value * 10 + (byte - '0');
        }
        // Three digits have been read by now, so 60 can only have been written "060".
        if (value != 60 && value != 80 && value != 100) {
            fail(start, "bad percent code " + std::to_string(value) + ", expected 060, 080 or 100");
        }
        return value;
    }

    void read_block(page& current, std::size_t start) {
        current.blocks.emplace_back();
        // The reference stays valid because no other block is added while this one is read.
        raster_block& block = current.blocks.back();
        block.offset = start;
        // When pages are not kept, this is the previous block's buffer, emptied but with its
        // capacity, which saves reallocating for every block. Otherwise it is an empty vector.
        block.rows = std::move(spare_rows_);
        const std::uint8_t code = take("a rotation code 0..3 after ESC R");
        if (code < '0' || code > '3') {
            fail(pos_ - 1, "bad rotation code " + describe_byte(code) + ", expected 0..3");
        }
        block.rotation = code - '0';
        notify(stream_item_kind::rotation, start, current);

        const std::size_t position = pos_;
        expect(escape, "ESC @ (block position) after the rotation");
        expect('@', "@ after ESC (block position)");
        block.first = number(4, "the first coordinate", int32_min, int32_max);
        expect(',', "',' between the block's coordinates");
        block.second = number(4, "the second coordinate", int32_min, int32_max);
        notify(stream_item_kind::position, position, current);

        const std::size_t size = pos_;
        expect(escape, "ESC f (block size) after the position");
        expect('f', "f after ESC (block size)");
        const std::size_t width_start = pos_;
        // The lower bound of 1 rules out negative values, so the cast to an unsigned type keeps
        // the number intact.
        block.bytes_per_row =
            static_cast<std::size_t>(number(3, "the bytes per row", 1, int32_max));
        // Both size limits are checked before any row is decoded: two input bytes can expand to
        // 256 zero bytes, so a short stream could otherwise demand a great deal of memory.
        if (block.bytes_per_row > max_bytes_per_row) {
            fail(width_start, "bytes per row " + std::to_string(block.bytes_per_row) +
                                  " is wider than the printer's frame of " +
                                  std::to_string(frame_side) + " dots, expected at most " +
                                  std::to_string(max_bytes_per_row));
        }
        expect(',', "',' between bytes per row and row groups");
        const std::size_t height_start = pos_;
        block.row_groups = row_groups();
        if (block.row_groups > max_row_groups) {
            fail(height_start, "row groups " + std::to_string(block.row_groups) +
                                   " is taller than the printer's frame of " +
                                   std::to_string(frame_side) + " dots, expected at most " +
                                   std::to_string(max_row_groups));
        }
        notify(stream_item_kind::size, size, current);

        read_rows(current);
    }

    // Stops after three digits even if another follows, because row data starts right away with no
    // separator. "012" followed by byte 35 means 12 groups, or 96 rows, and that 35 ('5') is the
    // first byte of row data.
    std::size_t row_groups() {
        const std::size_t start = pos_;
        std::size_t value = 0;
        for (int i = 0; i < row_group_digits; ++i) {
            const std::uint8_t byte = take("a digit of the row groups (exactly 3 digits)");
            if (!is_digit(byte)) {
                --pos_;
                fail_expected("a digit of the row groups (exactly 3 digits)");
            }
            value = value * 10 + (byte - '0');
        }
        if (value == 0) {
            fail(start, "row groups 000, expected at least 001");
        }
        return value;
    }

    void read_rows(page& current) {
        raster_block& block = current.blocks.back();
        block.rows_offset = pos_;
        for (std::size_t row = 0; row < block.row_count(); ++row) {
            const std::size_t start = pos_;
            // decode_row appends, so rows accumulate top to bottom in one buffer, and its return
            // value becomes the start of the next row.
            pos_ = decode_row(bytes_, pos_, block.bytes_per_row, block.rows);
            notify(stream_item_kind::row, start, current, row);
        }
        // Spans the compressed bytes of the whole block and must come before the block is dropped
        // below.
        notify(stream_item_kind::rows, block.rows_offset, current);
        if (!keep_) {
            // The buffer has to be moved out before pop_back destroys the block; after that, the
            // reference is dangling. Clearing leaves it empty for the next block's appends.
            spare_rows_ = std::move(block.rows);
            spare_rows_.clear();
            current.blocks.pop_back();
        }
    }

    void read_trailer(page& current, std::size_t start) {
        current.trailer_offset = start;
        current.copies = number(4, "the copy count", int32_min, int32_max);
        expect(end_of_text, "03 ending the page");
        notify(stream_item_kind::trailer, start, current);
    }

    // A view, not a copy: the caller's bytes must outlive the parser.
    std::span<const std::uint8_t> bytes_;
    stream_observer* observer_;
    bool keep_;
    std::vector<std::uint8_t> spare_rows_; // the last block's storage, for the next one's rows
    // Offset of the next unread byte, counted from the start of the whole stream, so it can serve
    // directly as an error offset.
    std::size_t pos_ = 0;
};

} // namespace

stream_error::stream_error(std::size_t offset, const std::string& detail)
    : std::runtime_error("byte " + std::to_string(offset) + ": " + detail), offset_(offset),
      detail_(detail) {}

// Nonzero bytes stand for themselves; a zero is followed by a byte holding the run length minus
// one. For a five-byte row, FF 00 02 81 gives FF 00 00 00 81, and the returned offset is four
// further on. A run may not continue into the next row. On a throw, bytes already decoded remain
// in out.
std::size_t decode_row(std::span<const std::uint8_t> bytes, std::size_t offset,
                       std::size_t bytes_per_row, std::vector<std::uint8_t>& out) {
    std::size_t produced = 0;
    while (produced < bytes_per_row) {
        if (offset >= bytes.size()) {
            throw stream_error(offset, "stream ends inside a row, expected " +
                                           std::to_string(bytes_per_row - produced) +
                                           " more of its " + std::to_string(bytes_per_row) +
                                           " bytes");
        }
        const std::uint8_t byte = bytes[offset];
        if (byte != 0) {
            out.push_back(byte);
            ++produced;
            ++offset;
            continue;
        }
        if (offset + 1 >= bytes.size()) {
            throw stream_error(offset + 1, "stream ends inside a zero run, expected its length");
        }
        // Adding one after widening lets FF mean a run of 256 without wrapping.
        const std::size_t run = std::size_t{bytes[offset + 1]} + 1;
        // Compares with what is left of the row; the loop condition keeps that subtraction above
        // zero.
        if (run > bytes_per_row - produced) {
            throw stream_error(offset, "zero run of " + std::to_string(run) +
                                           " bytes overshoots the row, expected at most " +
                                           std::to_string(bytes_per_row - produced));
        }
        out.insert(out.end(), run, 0);
        produced += run;
        offset += 2;
    }
    return offset;
}

document parse_stream(std::span<const std::uint8_t> bytes) {
    return parser(bytes, nullptr, true).run();
}

// The returned document is dropped, as it holds no pages here; results reach the caller only
// through the observer, and items reported before a fault have already been delivered when
// stream_error is thrown.
void follow_stream(std::span<const std::uint8_t> bytes, stream_observer& observer) {
    parser(bytes, &observer, false).run();
}

} // namespace kt739::printer
