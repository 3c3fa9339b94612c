// IPP's encoding walked byte by byte: tag, two-byte name length, name, two-byte value length,
// value.
#include "checks/ipp_shape.h"

namespace kt739::app {
namespace {

// Follows an IPP message as a state machine, one byte at a time, so the bytes may arrive split at
// any point. take feeds take_byte, which counts left_ down through the current part and then moves
// on; start_attribute acts on a tag byte and end_part on the end of a name or value. All progress
// is kept in the object, so each message needs a fresh one and its bytes in order.
constexpr std::uint8_t end_tag = 0x03;
constexpr std::uint8_t last_group_tag = 0x0a; // the system attributes group
constexpr std::uint8_t extension_tag = 0x7f;
constexpr std::uint8_t begin_collection = 0x34;
constexpr std::uint8_t end_collection = 0x37;

} // namespace

bool ipp_shape::take(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        if (malformed_ || part_ == part::done) {
            break;
        }
        malformed_ = !take_byte(byte);
    }
    return !malformed_;
}

bool ipp_shape::start_attribute(std::uint8_t tag) {
    if (tag == end_tag) {
        part_ = part::done;
        return true;
    }
    if (tag < 0x10) {
        if (tag == 0 || tag > last_group_tag) {
            return false;
        }
        in_group_ = true;
        return true;
    }
    if (!in_group_) {
        return false;
    }
    value_tag_ = tag;
    part_ = tag == extension_tag ? part::extension : part::name_length;
    left_ = tag == extension_tag ? 4 : 2;
    length_ = 0;
    return true;
}

// After a name its value's length; after a value the next tag, one collection deeper or
// shallower.
bool ipp_shape::end_part() {
    if (part_ == part::name) {
        part_ = part::value_length;
        left_ = 2;
        return true;
    }
    part_ = part::tag;
    if (value_tag_ == begin_collection) {
        // The depth changes once the collection's opening value has ended: the 16th nested opening
        // passes, the 17th makes the message malformed.
        return ++depth_ <= max_collection_depth;
    }
    if (value_tag_ == end_collection) {
        return --depth_ >= 0;
    }
    return true;
}

bool ipp_shape::take_byte(std::uint8_t byte) {
    switch (part_) {
    case part::header:
        if (--left_ == 0) {
            part_ = part::tag;
        }
        return true;
    case part::tag:
        return start_attribute(byte);
    case part::extension:
        if (--left_ == 0) {
            part_ = part::name_length;
            left_ = 2;
        }
        return true;
    case part::name_length:
    case part::value_length:
        // Most significant byte first: 0x01 then 0x2c gives 1 * 256 + 44 = 300.
        length_ = length_ << 8 | byte;
        if (--left_ > 0) {
            return true;
        }
        left_ = length_;
        length_ = 0;
        part_ = part_ == part::name_length ? part::name : part::value;
        // An empty name or value has no byte to wait for, so it ends at once; counting the
        // unsigned left_ down from 0 would wrap around.
        return left_ > 0 || end_part();
    case part::name:
    case part::value:
        return --left_ > 0 || end_part();
    case part::done:
        return true;
    }
    return true;
}

} // namespace kt739::app
