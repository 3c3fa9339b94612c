// The shape of an IPP message read as its bytes arrive: a header, attribute groups that each
// open with a known group tag, attributes inside a group only, collections nested no deeper
// than requests need. libcups reads nested collections by recursion with no limit, so a deep
// enough request ends the server on its stack; this sees it coming and stops the read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kt739::app {

// Far deeper than any request (media-col inside a job preset is three).
inline constexpr int max_collection_depth = 16;

class ipp_shape {
  public:
    // The next bytes of the message; false once the message is malformed, and from then on.
    // Bytes after the end tag (the document) are not looked at.
    bool take(std::span<const std::uint8_t> bytes);

  private:
    enum class part { header, tag, extension, name_length, name, value_length, value, done };
    bool take_byte(std::uint8_t byte);
    bool start_attribute(std::uint8_t tag);
    bool end_part();

    part part_ = part::header;
    std::size_t left_ = 8; // bytes left of the current part
    std::uint32_t length_ = 0;
    std::uint8_t value_tag_ = 0;
    bool in_group_ = false;
    int depth_ = 0;
    bool malformed_ = false;
};

} // namespace kt739::app
