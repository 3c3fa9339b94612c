// Previews and listings of printer streams, decoded by the printer's side of the wire.
#include "preview_command.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "command_error.h"
#include "file_read.h"
#include "png_writer.h"
#include "printer/listing.h"
#include "printer/raster.h"

namespace kt739::tools {
namespace {

// Only parse errors are reworded here, to name the file; errors from reading it pass through as
// they come.
printer::document read_stream(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    try {
        return printer::parse_stream(bytes);
    } catch (const printer::stream_error& error) {
        throw input_error(path + ": not a printable stream: " + error.what());
    }
}

// The page as designed: for a driver-turned landscape page the frame turned back; elsewhere
// the blocks at their page origins, or the frame when they do not lie on the card.
printer::dot_image render_card(const printer::page& page, const printer::frame_geometry& geometry,
                               printer::orientation orientation,
                               std::optional<unsigned> landscape_rotation, std::size_t index) {
    // Without a rotation a landscape page goes through render_page like a portrait one; for a
    // portrait page a rotation given is ignored.
    if (landscape_rotation && orientation == printer::orientation::landscape) {
        printer::dot_image frame = printer::rasterize_frame(page, geometry);
        if (std::optional<printer::dot_image> turned =
                turned_back(frame, geometry, *landscape_rotation)) {
            return std::move(*turned);
        }
        // The page is still written, as the unturned frame, so the user sees the dots that turning
        // back would have to drop.
        std::cerr << "kt739: page " << index
                  << " has dots beyond a card turned a quarter; showing the printer's frame\n";
        return frame;
    }
    // The blocks may not fit the card, which render_page reports as stream_error; that costs only
    // a message here. An error from rasterize_frame in the handler is not caught again: it reaches
    // run_preview, which ends the command.
    try {
        return printer::render_page(page, geometry);
    } catch (const printer::stream_error& error) {
        std::cerr << "kt739: page " << index << " does not lie on the card as designed ("
                  << error.what()
                  << "); showing the printer's frame (a landscape card printed in ColorMode 0 "
                     "or 1 needs --landscape-rotation)\n";
        return printer::rasterize_frame(page, geometry);
    }
}

} // namespace

// Undoes the driver's quarter turn by copying dots out of the frame. A card of 1000 x 600 dots
// stands in the frame as the 600 columns and 1000 rows at its origin, so width and height change
// places between the two images. Nothing is returned when the frame is smaller than that area or
// has dots outside it.
std::optional<printer::dot_image> turned_back(const printer::dot_image& frame,
                                              const printer::frame_geometry& geometry,
                                              unsigned landscape_rotation) {
    const auto width = std::size_t(geometry.paper_width);
    const auto height = std::size_t(geometry.paper_height);
    if (frame.width < height || frame.height < width) {
        return std::nullopt;
    }
    for (std::size_t v = 0; v < frame.height; ++v) {
        for (std::size_t u = 0; u < frame.width; ++u) {
            // The whole frame is checked before any dot is copied: a dot outside the turned card
            // means the page was not printed this way, and cropping would hide it.
            if (frame.at(u, v) != 0 && (u >= height || v >= width)) {
                return std::nullopt;
            }
        }
    }
    printer::dot_image page{width, height, std::vector<std::uint8_t>(width * height)};
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // With 1000 x 600, the page's dot (0, 0) comes from frame column 0, row 999 for
            // rotation 0, and from column 599, row 0 for any other value. The option's range check
            // leaves 1 as the only other one.
            page.dots[y * width + x] =
                landscape_rotation == 0 ? frame.at(y, width - 1 - x) : frame.at(height - 1 - y, x);
        }
    }
    return page;
}

// Judged by the first block alone: an odd rotation means portrait, an even one landscape. A page
// without blocks counts as portrait.
printer::orientation page_orientation(const printer::page& page) {
    if (page.blocks.empty()) {
        return printer::orientation::portrait;
    }
    return page.blocks.front().rotation % 2 == 1 ? printer::orientation::portrait
                                                 : printer::orientation::landscape;
}

// The number goes between stem and extension: "out/card.png" stays as it is for page 1 and becomes
// "out/card-2.png" for page 2. A name without extension just gets "-2" at its end.
std::string page_file_name(const std::string& name, std::size_t index) {
    if (index == 1) {
        return name;
    }
    std::filesystem::path path = name;
    const std::string extension = path.extension().string();
    path.replace_extension();
    return path.string() + "-" + std::to_string(index) + extension;
}

// The options are bound to the fields of `command` by reference and filled during parsing, so
// `command` must outlive the parse.
void add_preview_command(CLI::App& app, preview_command& command) {
    CLI::App* sub = app.add_subcommand("preview", "Write what a printer stream prints, as PNG");
    sub->add_option("FILE", command.input, "The printer stream (.prn)")->required();
    sub->add_option("-o,--output", command.output,
                    "The PNG file; further pages get -2, -3 ... before the extension (default: "
                    "FILE's name with .png)");
    // run_preview checks only the upper bound, so page 0 has to be refused here; it would match no
    // page and write nothing, without an error.
    sub->add_option("--page", command.page, "Only this page, from 1")->check(CLI::PositiveNumber);
    sub->add_flag("--frame", command.frame,
                  "The printer's square frame instead of the card as designed");
    const std::map<std::string, card_orientation> orientations{
        {"portrait", card_orientation::portrait}, {"landscape", card_orientation::landscape}};
    // The transformer turns the word, in either case, into the enum value. Its own description is
    // emptied so that the help shows only the type name set below.
    sub->add_option("--orientation", command.orientation,
                    "How the card was designed (default: read from the stream)")
        ->transform(CLI::CheckedTransformer(orientations, CLI::ignore_case).description(""))
        ->type_name("portrait|landscape");
    sub->add_option("--landscape-rotation", command.landscape_rotation,
                    "Landscape pages were printed in ColorMode 0 or 1, which the driver sends "
                    "turned a quarter: turn them back as the printer's LandscapeRotation (0 or "
                    "1) says")
        ->check(CLI::Range(0u, 1u));
}

void add_dump_command(CLI::App& app, dump_command& command) {
    CLI::App* sub = app.add_subcommand(
        "dump", "List a printer stream: byte offsets, every command with its values");
    sub->add_option("FILE", command.input, "The printer stream (.prn)")->required();
    sub->add_flag("--rows", command.rows, "A line for every compressed row");
}

// Pages are rendered and written one at a time, so when a later page fails, the files of the
// earlier ones stay. A stream without pages or a page number past the end is refused before
// anything is written.
void run_preview(const preview_command& command) {
    const printer::document document = read_stream(command.input);
    const std::size_t pages = document.pages.size();
    if (pages == 0) {
        throw input_error(command.input + ": the stream has no pages");
    }
    if (command.page && *command.page > pages) {
        throw input_error(command.input + ": there is no page " + std::to_string(*command.page) +
                          ", the stream has " + std::to_string(pages));
    }
    // filename() drops the directory, so the default goes to the current directory:
    // "jobs/card.prn" gives "card.png".
    const std::string output =
        command.output.empty()
            ? std::filesystem::path(command.input).filename().replace_extension(".png").string()
            : command.output;
    for (std::size_t index = 1; index <= pages; ++index) {
        if (command.page && index != *command.page) {
            continue;
        }
        const printer::page& page = document.pages[index - 1];
        const printer::orientation orientation =
            command.orientation ? (*command.orientation == card_orientation::landscape
                                       ? printer::orientation::landscape
                                       : printer::orientation::portrait)
                                : page_orientation(page);
        // The geometry follows the orientation for --frame too, so --orientation matters in both
        // modes.
        const printer::frame_geometry geometry = printer::card_geometry(orientation);
        printer::dot_image image;
        try {
            image = command.frame ? printer::rasterize_frame(page, geometry)
                                  : render_card(page, geometry, orientation,
                                                command.landscape_rotation, index);
        } catch (const printer::stream_error& error) {
            throw input_error(command.input + ": page " + std::to_string(index) + ": " +
                              error.what());
        }
        // A single page asked for gets the plain name: --page 3 writes card.png, not card-3.png.
        const std::string name = command.page ? output : page_file_name(output, index);
        write_dot_png(name, image);
        if (!command.report) {
            continue;
        }
        std::cerr << "kt739: page " << index << " of " << pages << " to " << name << " ("
                  << image.width << " x " << image.height << " dots)\n";
    }
}

void run_dump(const dump_command& command, std::ostream& out) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(command.input);
    const printer::stream_listing listing = printer::list_stream(bytes, {command.rows});
    out << listing.text;
    // The listing up to the error is already out; the flush makes it appear before the error
    // message.
    if (listing.error) {
        out.flush();
        throw input_error(command.input + ": " + listing.error->what());
    }
}

} // namespace kt739::tools
