// Fuzz target: any bytes as a printer command stream, parsed, rendered on the card in both
// orientations and listed. A stream_error is the answer to a malformed stream; anything else
// escaping, a crash or a runaway allocation is a fault.
#include "printer/listing.h"
#include "printer/raster.h"
#include "printer/stream.h"

namespace {

using namespace kt739::printer;

void render(const document& doc) {
    for (orientation card : {orientation::portrait, orientation::landscape}) {
        const frame_geometry geometry = card_geometry(card);
        for (const page& p : doc.pages) {
            for (padding_rows padding : {padding_rows::may_overhang, padding_rows::must_fit}) {
                try {
                    render_page(p, geometry, padding);
                    rasterize_frame(p, geometry, padding);
                } catch (const stream_error&) {
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    try {
        render(parse_stream(bytes));
    } catch (const stream_error&) {
    }
    list_stream(bytes);
    list_stream(bytes, listing_options{.each_row = true});
    return 0;
}
