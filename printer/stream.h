// The printer's reading of a command stream: documents, pages, raster blocks, and the strict
// parser that builds them or names the byte where the stream went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kt739::printer {

// A malformed stream, or a block that does not fit where it is placed: the byte offset of the
// fault and what was expected there. what() is "byte N: detail".
class stream_error : public std::runtime_error {
  public:
    stream_error(std::size_t offset, const std::string& detail);

    std::size_t offset() const noexcept { return offset_; }
    const std::string& detail() const noexcept { return detail_; }

  private:
    std::size_t offset_;
    std::string detail_;
};

// The values of 02 18 ESC ! ESC $ ESC %.
struct page_header {
    std::size_t offset = 0;         // of the 02
    std::int64_t offset_first = 0;  // dots, signed
    std::int64_t offset_second = 0; // dots, signed
    std::int64_t dollar = 0;        // ESC $
    int percent = 0;                // ESC %: 60, 80 or 100
};

// One ESC R, ESC @, ESC f and its decoded rows.
struct raster_block {
    std::size_t offset = 0;      // of the ESC R
    std::size_t rows_offset = 0; // of the first compressed row
    int rotation = 0;            // the digit of ESC R, 0..3
    std::int64_t first = 0;      // ESC @ first number
    std::int64_t second = 0;     // ESC @ second number
    std::size_t bytes_per_row = 0;
    std::size_t row_groups = 0;
    // row_count() rows of bytes_per_row bytes, top row first; a set bit is a printed dot and
    // the most significant bit of a byte is its first pixel.
    std::vector<std::uint8_t> rows;

    std::size_t row_count() const noexcept { return row_groups * 8; }
    // Whether block pixel (column, row) is a printed dot; both must be inside the block.
    bool dot(std::size_t column, std::size_t row) const noexcept {
        return (rows[row * bytes_per_row + column / 8] >> (7 - column % 8) & 1) != 0;
    }
};

struct page {
    std::size_t offset = 0;            // of its first byte, after any start-of-job byte
    bool starts_job = false;           // a start-of-job byte came right before it
    std::optional<page_header> header; // absent when the driver suppressed it
    std::vector<raster_block> blocks;
    std::size_t trailer_offset = 0; // of the ESC N
    std::int64_t copies = 0;        // ESC N
};

// A stream may hold several jobs: a device instance that takes a job over in the middle of a
// document writes the start-of-job byte again before its first page.
struct document {
    bool job_header = false; // the stream opened with the start-of-job byte
    std::vector<page> pages;
};

// What the parser has just read, for a caller that follows the stream as it goes.
enum class stream_item_kind {
    job_header,  // 02
    page_header, // 02 18 ESC ! ... ESC % ...
    rotation,    // ESC R
    position,    // ESC @
    size,        // ESC f
    row,         // one compressed row
    rows,        // all rows of the block just read
    trailer,     // ESC N ... 03
};

struct stream_item {
    stream_item_kind kind;
    std::size_t offset; // of its first byte
    std::size_t length; // bytes it spans
    std::size_t row;    // index of the row in its block, for kind row
};

// Told of every item once it has been read whole; `current` is the page being read, its last
// block the one being read.
class stream_observer {
  public:
    virtual ~stream_observer() = default;
    virtual void item_read(const stream_item& item, const page& current) = 0;
};

// Parses a whole stream; throws stream_error at the first fault. Empty input is a document
// without pages, as a job with no pages leaves nothing on the wire. A size command claiming a
// block larger than the frame (max_bytes_per_row, max_row_groups) is a fault.
document parse_stream(std::span<const std::uint8_t> bytes);

// Reads the stream as parse_stream does and tells the observer of every item, but keeps only
// what is being read: `current` holds no block but the one being read, which goes once the
// observer has been told of its rows, and a page goes after its trailer. However long the
// stream, what it holds is one block.
void follow_stream(std::span<const std::uint8_t> bytes, stream_observer& observer);

// Decodes one zero-run compressed row of exactly `bytes_per_row` bytes from `bytes` at
// `offset`, appending it to `out`. Returns the offset after the row; throws stream_error on a
// truncated row or a run that overshoots it.
std::size_t decode_row(std::span<const std::uint8_t> bytes, std::size_t offset,
                       std::size_t bytes_per_row, std::vector<std::uint8_t>& out);

} // namespace kt739::printer
