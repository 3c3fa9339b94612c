// `kt739 preview` and `kt739 dump`: what a printer stream will print, as PNG, and the stream
// as an annotated listing.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "options/settings_options.h"
#include "printer/geometry.h"
#include "printer/raster.h"
#include "printer/stream.h"

namespace CLI {
class App;
}

namespace kt739::tools {

// The most pages one preview writes: a thousand pictures, each at most the frame's 1027 x 1027
// dots (132 KB at a bit a dot). A stream of more is refused unless --pages or --page picks.
inline constexpr std::size_t preview_page_limit = 1000;

struct preview_command {
    std::string input;
    std::string output; // default: the input's name with .png
    std::optional<std::size_t> page;
    std::optional<std::size_t> pages; // only the first this many; nothing: all, up to the limit
    bool frame = false;
    std::optional<card_orientation> orientation; // nothing: from the stream
    std::optional<unsigned> landscape_rotation;  // landscape pages turned by the driver, this way
    bool offsets = true; // the page header's offsets move the image as the printer moves it
    bool report = true;  // a line on standard error per file written
};

struct dump_command {
    std::string input;
    bool rows = false;
};

CLI::App* add_preview_command(CLI::App& app);
void add_preview_options(CLI::App& sub, preview_command& command);
CLI::App* add_dump_command(CLI::App& app);
void add_dump_options(CLI::App& sub, dump_command& command);
// Writes every page asked for or none of them.
void run_preview(const preview_command& command);
// The same for a stream in memory, which `command.input` names in messages; no page is written
// over one of `inputs`. The output's folder is made when missing.
void write_previews(std::span<const std::uint8_t> bytes, const preview_command& command,
                    const std::vector<std::filesystem::path>& inputs);
// Writes the listing to out; input_error after the listing when the stream is malformed.
void run_dump(const dump_command& command, std::ostream& out);

// The orientation a page was printed in, from its first block's rotation: the driver turns a
// portrait card's rows a quarter turn (R1, R3) and a landscape card's by none or a half turn
// (R0, R2). Portrait for a page without blocks (a null block).
printer::orientation page_orientation(const printer::raster_block* first_block);

// A landscape page of the one-bit and eight-bit modes, whose rows the driver turned a quarter
// itself and placed without a turn from the frame's top-left corner: the frame turned back,
// the way LandscapeRotation chose. The stream does not say that it was turned, nor which way.
// Nothing when dots lie beyond the turned card.
std::optional<printer::dot_image> turned_back(const printer::dot_image& frame,
                                              const printer::frame_geometry& geometry,
                                              unsigned landscape_rotation);

// The output name of page `index` (from 1): the name itself for the first, "card-2.png" and
// so on for the others.
std::string page_file_name(const std::string& name, std::size_t index);

} // namespace kt739::tools
