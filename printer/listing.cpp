// The annotated stream listing, written out as the parser reads each item.
#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "printer/listing.h"

namespace kt739::printer {
namespace {

// Turns a command stream into text while follow_stream parses it. The parser reports each item to
// listing_writer, which describes it from the page read so far and writes one line with its
// offset, its leading bytes and its meaning. Two counters carry the page and block numbers from
// item to item. A stream_error ends the listing with a line of its own and is returned to the
// caller, so the lines written before it remain in the output.
constexpr std::size_t bytes_shown = 5; // an item of more bytes shows four and "..."
constexpr std::size_t hex_column = 15; // width of "1B 52 33 30 ..."

// Text beyond 159 characters is cut off by snprintf. The values must match the pattern's
// conversions exactly, since they are passed on as variadic arguments.
std::string printf_text(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Both full forms fit the column: five bytes take 14 characters, and four bytes plus " ..." take
// 15. A length of 0 reads nothing and yields a blank column, which the error line relies on at the
// end of the stream.
std::string hex_bytes(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t length) {
    const std::size_t shown = length <= bytes_shown ? length : bytes_shown - 1;
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        text += printf_text(i == 0 ? "%02X" : " %02X", bytes[offset + i]);
    }
    if (shown < length) {
        text += " ...";
    }
    // Pads short items so the meanings line up; the max keeps resize from ever cutting text.
    text.resize(std::max(text.size(), hex_column), ' ');
    return text;
}

// "+0012" or "-0006": the sign the driver writes, then at least four digits.
std::string signed_offset(std::int64_t value) {
    // Negated as unsigned, because negating the lowest int64 value as signed would overflow.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return printf_text("%c%04" PRIu64, value < 0 ? '-' : '+', magnitude);
}

std::size_t dot_count(std::span<const std::uint8_t> bytes) {
    std::size_t dots = 0;
    for (const std::uint8_t byte : bytes) {
        dots += static_cast<std::size_t>(std::popcount(byte));
    }
    return dots;
}

class listing_writer : public stream_observer {
  public:
    listing_writer(std::span<const std::uint8_t> bytes, listing_options options, std::ostream& out)
        : bytes_(bytes), options_(options), out_(out) {}

    // The order matters: a rotation opens a block, so it is counted before it is described and the
    // first block reads as 1. A trailer closes the page, so the counters move on only after its
    // line has been written with the current page number. An item with an empty description gets
    // no line.
    void item_read(const stream_item& item, const page& current) override {
        if (item.kind == stream_item_kind::rotation) {
            ++blocks_in_page_;
        }
        const std::string meaning = describe(item, current);
        if (!meaning.empty()) {
            line(item.offset, hex_bytes(bytes_, item.offset, item.length) + "  " + meaning);
        }
        if (item.kind == stream_item_kind::trailer) {
            ++pages_done_;
            blocks_in_page_ = 0;
        }
    }

    void line(std::size_t offset, const std::string& content) {
        out_ << printf_text("%06zu  ", offset) << content << '\n';
    }

  private:
    // Relies on the parser having stored an item's values in the page before reporting it: the
    // header must be set for a page header, and the last block must be the one being read for
    // block items.
    std::string describe(const stream_item& item, const page& current) const {
        const std::size_t page_number = pages_done_ + 1;
        switch (item.kind) {
        case stream_item_kind::job_header:
            return "start of job";
        case stream_item_kind::page_header: {
            const page_header& h = *current.header;
            return printf_text("page %zu header: offsets %s,%s dollar %02" PRId64 " percent %03d",
                               page_number, signed_offset(h.offset_first).c_str(),
                               signed_offset(h.offset_second).c_str(), h.dollar, h.percent);
        }
        case stream_item_kind::rotation:
            return printf_text("block %zu: rotation R%d", blocks_in_page_,
                               current.blocks.back().rotation);
        case stream_item_kind::position:
            return printf_text("position %04" PRId64 ",%04" PRId64, current.blocks.back().first,
                               current.blocks.back().second);
        case stream_item_kind::size:
            return printf_text("size %03zu bytes x %03zu groups",
                               current.blocks.back().bytes_per_row,
                               current.blocks.back().row_groups);
        case stream_item_kind::row:
            // The row and rows cases are complementary: whichever one each_row does not select
            // returns an empty string, so a block's data is listed once, either row by row or as a
            // summary.
            return options_.each_row ? describe_row(item, current.blocks.back()) : std::string();
        case stream_item_kind::rows:
            return options_.each_row ? std::string() : describe_rows(item, current.blocks.back());
        case stream_item_kind::trailer:
            return printf_text("page %zu trailer: copies %04" PRId64, page_number, current.copies);
        }
        return {};
    }

    // The item's length is the size in the stream, while the dots are counted in the block's
    // unpacked row, so the two can differ widely.
    std::string describe_row(const stream_item& item, const raster_block& block) const {
        const std::span<const std::uint8_t> row(block.rows.data() + item.row * block.bytes_per_row,
                                                block.bytes_per_row);
        return printf_text("row %zu: %zu bytes, %zu dots", item.row, item.length, dot_count(row));
    }

    std::string describe_rows(const stream_item& item, const raster_block& block) const {
        std::size_t rows_with_dots = 0;
        // Rows are counted one by one to tell blank rows, such as padding, from rows that print
        // something.
        for (std::size_t row = 0; row < block.row_count(); ++row) {
            const std::span<const std::uint8_t> bytes(block.rows.data() + row * block.bytes_per_row,
                                                      block.bytes_per_row);
            rows_with_dots += dot_count(bytes) != 0 ? 1 : 0;
        }
        return printf_text("%zu rows in %zu bytes, %zu with dots, %zu dots", block.row_count(),
                           item.length, rows_with_dots, dot_count(block.rows));
    }

    // A view, not a copy: item offsets index into it, so the caller's bytes must outlive the
    // writer.
    std::span<const std::uint8_t> bytes_;
    listing_options options_;
    std::ostream& out_;
    std::size_t pages_done_ = 0;
    std::size_t blocks_in_page_ = 0; // the block being read is the last of them
};

} // namespace

stream_listing list_stream(std::span<const std::uint8_t> bytes, listing_options options) {
    std::ostringstream text;
    stream_listing listing;
    listing.error = write_listing(bytes, text, options);
    // Taken after write_listing returns, so the text includes the error line if there is one.
    listing.text = text.str();
    return listing;
}

std::optional<stream_error> write_listing(std::span<const std::uint8_t> bytes, std::ostream& out,
                                          listing_options options) {
    listing_writer writer(bytes, options, out);
    try {
        follow_stream(bytes, writer);
    } catch (const stream_error& error) {
        // A fault can lie at the very end of the stream, where no byte is left to show; asking for
        // 0 bytes there avoids reading past the span.
        const std::size_t shown = error.offset() < bytes.size() ? 1 : 0;
        writer.line(error.offset(),
                    hex_bytes(bytes, error.offset(), shown) + "  error: " + error.detail());
        return error;
    }
    return std::nullopt;
}

} // namespace kt739::printer
