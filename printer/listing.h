// An annotated listing of a command stream: one line per command or group of rows, its byte
// offset first, ending with the fault if the stream has one.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "printer/stream.h"

namespace kt739::printer {

struct listing_options {
    bool each_row = false; // a line per compressed row instead of one per block's rows
};

struct stream_listing {
    std::string text;                  // lines ending in '\n'
    std::optional<stream_error> error; // the fault the listing stops at, also its last line
};

// Lines look like "000025  1B 52 33         block 1: rotation R3": the decimal offset, up to
// five bytes in hexadecimal (four and "..." when there are more), and what they mean.
stream_listing list_stream(std::span<const std::uint8_t> bytes, listing_options options = {});

// The same lines written to `out` as the stream is read, keeping none of them nor more of the
// stream than follow_stream does; the fault the listing stops at, if any.
std::optional<stream_error> write_listing(std::span<const std::uint8_t> bytes, std::ostream& out,
                                          listing_options options = {});

} // namespace kt739::printer
