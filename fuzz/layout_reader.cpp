// Fuzz target: any bytes as a card layout file read by the program. An input_error (a
// command_error) is the answer to a layout it cannot use; anything else escaping or a crash is
// a fault. Image files are named, not opened, by the reader.
#include <string_view>

#include "base/command_error.h"
#include "layout/layout_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        kt739::tools::parse_layout(text, "card.json", "/nonexistent/layouts");
    } catch (const kt739::tools::command_error&) {
    }
    return 0;
}
