// IPP messages read through a check of their shape. This stands in front of libcups' ippRead, in
// the program only, and reads the same bytes through ippReadIO, stopping the read with an error
// (PAPPL answers 400 Bad Request) as soon as the message is malformed: before libcups' recursion
// into nested collections can run the thread out of stack.
#include <cups/cups.h>

#include "checks/ipp_shape.h"

namespace {

struct checked_read {
    http_t* http;
    kt739::app::ipp_shape shape;
};

// As many bytes as asked for, fewer only at the end of the message's body.
ssize_t read_checked(void* context, ipp_uchar_t* buffer, size_t length) {
    auto& read = *static_cast<checked_read*>(context);
    size_t total = 0;
    while (total < length) {
        const ssize_t bytes =
            httpRead2(read.http, reinterpret_cast<char*>(buffer) + total, length - total);
        if (bytes <= 0) {
            break;
        }
        total += size_t(bytes);
    }
    if (!read.shape.take({buffer, total})) {
        return -1;
    }
    return ssize_t(total);
}

} // namespace

extern "C" ipp_state_t ippRead(http_t* http, ipp_t* ipp) {
    if (http == nullptr) {
        return IPP_STATE_ERROR;
    }
    checked_read read{http, {}};
    return ippReadIO(&read, read_checked, 1, nullptr, ipp);
}
