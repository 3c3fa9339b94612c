// Previews and listings of printer streams, decoded by the printer's side of the wire.
#include "commands/preview_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "base/choice_option.h"
#include "base/command_error.h"
#include "files/file_read.h"
#include "files/page_files.h"
#include "images/decoding/image_file.h"
#include "printer/listing.h"
#include "printer/raster.h"

namespace kt739::tools {
namespace {

// input_error when the input is an image or a layout, which `print` makes a stream of, rather
// than the stream itself: the stream's own message would only name its first byte.
void check_stream_input(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Stays null for whatever is not recognised below, which then goes on to the stream reader to
    // accept or refuse.
    const char* kind = nullptr;
    switch (sniff_file(bytes)) {
    case file_kind::png:
        kind = "a PNG image";
        break;
    case file_kind::jpeg:
        kind = "a JPEG image";
        break;
    case file_kind::other: {
        // Skips the four characters JSON allows as white space, so a layout that starts with blank
        // lines is still recognised. Empty or all-blank input finds no byte and is left to the
        // stream reader.
        const auto first = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t byte) {
            return byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n';
        });
        if (first != bytes.end() && *first == '{') {
            kind = "a card layout (JSON)";
        }
        break;
    }
    }
    if (kind != nullptr) {
        throw input_error(path + ": " + kind +
                          ", not a printer stream; kt739 print makes the stream from it");
    }
}

// The pages of the stream, read through once; its first fault as input_error.
std::size_t count_pages(const std::string& path, std::span<const std::uint8_t> bytes) {
    // A page counts when its trailer is read, the same event on which page_painter moves its index
    // on, so the total here and the page numbers there agree.
    struct page_counter : printer::stream_observer {
        std::size_t pages = 0;
        void item_read(const printer::stream_item& item, const printer::page&) override {
            pages += item.kind == printer::stream_item_kind::trailer ? 1 : 0;
        }
    } counter;
    // This pass reads the whole stream before write_previews makes a folder or a picture, so a
    // malformed stream fails with nothing written.
    try {
        printer::follow_stream(bytes, counter);
    } catch (const printer::stream_error& error) {
        throw input_error(path + ": not a printable stream: " + error.what());
    }
    return counter.pages;
}

// Blocks placed in one view of a page until the first that does not fit it, which is kept.
struct drawn_view {
    printer::block_placer placer;
    std::optional<printer::stream_error> fault;

    void place(const printer::raster_block& block) {
        // Once a block has failed the view is incomplete, so later blocks are skipped and the
        // first fault stays. It is kept, not thrown, because a fault in the card view only makes
        // the painter fall back to the frame.
        if (fault) {
            return;
        }
        try {
            placer.place(block);
        } catch (const printer::stream_error& error) {
            fault = error;
        }
    }
};

// One page being drawn: always in the frame, and as designed unless only the frame is shown.
struct page_drawing {
    printer::frame_geometry geometry;
    // Drawn for each wanted page, even when the card view is expected to be shown, since the page
    // cannot be read again when that view turns out not to fit.
    drawn_view frame;
    // Empty with --frame and for a landscape page that is to be turned back; finished_image
    // chooses its way by this.
    std::optional<drawn_view> card;
    int rotation = 0; // the first block's code, which the card view turns by
};

// Follows the stream and draws the pages asked for a block at a time, each into its file of
// the run as its trailer is read, so no more than one page and one block are held.
class page_painter : public printer::stream_observer {
  public:
    // The command, the inputs, the files and the reports are held by reference and must outlive
    // the painter.
    page_painter(const preview_command& command, const std::vector<std::filesystem::path>& inputs,
                 std::string output, std::size_t pages, std::size_t last, page_files& files,
                 std::vector<std::string>& reports)
        : command_(command), inputs_(inputs), output_(std::move(output)), pages_(pages),
          last_(last), files_(files), reports_(reports) {}

    void item_read(const printer::stream_item& item, const printer::page& current) override {
        switch (item.kind) {
        case printer::stream_item_kind::rotation:
            // The first rotation of a page starts its drawing, because the block's code decides
            // the orientation. Later blocks of the page find a drawing and leave it, so the first
            // code counts for the whole page.
            if (wanted() && !drawing_) {
                start(&current.blocks.back());
            }
            return;
        case printer::stream_item_kind::rows:
            // A page that is not wanted has no drawing, so its rows are passed over.
            if (drawing_) {
                drawing_->frame.place(current.blocks.back());
                if (drawing_->card) {
                    drawing_->card->place(current.blocks.back());
                }
            }
            return;
        case printer::stream_item_kind::trailer:
            if (wanted()) {
                // A page without blocks never met a rotation, yet still gets its blank picture, so
                // the number of files matches the pages asked for. The null block makes it
                // portrait unless --orientation says otherwise.
                if (!drawing_) {
                    start(nullptr);
                }
                finish(current.header);
            }
            // Done for unwanted pages too: the index must count each trailer, and a drawing left
            // over would take in the next page's blocks.
            drawing_.reset();
            ++index_;
            return;
        default:
            return;
        }
    }

  private:
    // With --pages 3 the last page is 3 and pages 1 to 3 pass; with --page 5 only index 5 does and
    // last_ plays no part.
    bool wanted() const { return command_.page ? index_ == *command_.page : index_ <= last_; }

    void start(const printer::raster_block* first_block) {
        const printer::orientation orientation =
            command_.orientation ? (*command_.orientation == card_orientation::landscape
                                        ? printer::orientation::landscape
                                        : printer::orientation::portrait)
                                 : page_orientation(first_block);
        const printer::frame_geometry geometry = printer::card_geometry(orientation);
        // The option concerns landscape pages only, so in a mixed stream the portrait pages still
        // get the card view.
        const bool turned_back_frame =
            command_.landscape_rotation && orientation == printer::orientation::landscape;
        drawing_ =
            page_drawing{geometry, drawn_view{printer::block_placer::frame(geometry), std::nullopt},
                         std::nullopt, first_block ? first_block->rotation : 0};
        // finished_image takes a missing card view without --frame to mean a page to be turned
        // back and then reads landscape_rotation unchecked. This condition has to stay in step
        // with that.
        if (!command_.frame && !turned_back_frame) {
            drawing_->card.emplace(drawn_view{printer::block_placer::page(geometry), std::nullopt});
        }
    }

    void finish(const std::optional<printer::page_header>& header) {
        // Must come before the shift: it sets shown_, by which shown_offset decides how the
        // offsets turn.
        printer::dot_image image = finished_image();
        if (command_.offsets && header &&
            (header->offset_first != 0 || header->offset_second != 0)) {
            image = printer::shifted(image, shown_offset(*header));
        }
        // With --page the one picture takes the output name as it is: page 3 goes to card.png,
        // where a run over several pages would write it to card-3.png.
        const std::string name = command_.page ? output_ : page_file_name(output_, index_);
        // Checked for each page, because the numbered names first arise here and one of them may
        // be an input, such as an image called card-2.png.
        refuse_input_as_output(name, inputs_);
        files_.write(name, image);
        if (command_.report) {
            // Held back until the files are committed, so that no line names a picture that a
            // later page's failure kept from being written.
            reports_.push_back("kt739: page " + std::to_string(index_) + " of " +
                               std::to_string(pages_) + " to " + name + " (" +
                               std::to_string(image.width) + " x " + std::to_string(image.height) +
                               " dots)\n");
        }
    }

    // The offsets' move as the image shown sees it: the frame unturned; a driver-turned page
    // turned back as a block of code 1 or 3 turns; the card as its first block turns.
    printer::point shown_offset(const printer::page_header& header) const {
        const page_drawing& drawing = *drawing_;
        int rotation = drawing.rotation;
        if (shown_ == shown_view::frame) {
            rotation = 0;
        } else if (shown_ == shown_view::turned_back) {
            // The code has to match the direction turned_back takes for the same value, 0 giving
            // code 1 and 1 giving code 3; otherwise the offsets would move the turned image the
            // wrong way.
            rotation = *command_.landscape_rotation == 0 ? 1 : 3;
        }
        return printer::offset_on_page(rotation, header.offset_first, header.offset_second);
    }

    // The page as designed: for a driver-turned landscape page the frame turned back;
    // elsewhere the blocks at their page origins, or the frame when they do not lie on the card.
    printer::dot_image finished_image() {
        page_drawing& drawing = *drawing_;
        // The value of the page before is still in the member, so it is set back here; the returns
        // that fall back to the frame rely on it.
        shown_ = shown_view::frame;
        if (command_.frame) {
            return frame_image();
        }
        if (!drawing.card) {
            // Kept in a variable of its own because turned_back may return nothing, and then this
            // frame is what is shown.
            printer::dot_image frame = frame_image();
            if (std::optional<printer::dot_image> turned =
                    turned_back(frame, drawing.geometry, *command_.landscape_rotation)) {
                shown_ = shown_view::turned_back;
                return std::move(*turned);
            }
            std::cerr << "kt739: page " << index_
                      << " has dots beyond a card turned a quarter; showing the printer's frame\n";
            return frame;
        }
        if (!drawing.card->fault) {
            shown_ = shown_view::card;
            return drawing.card->placer.take_image();
        }
        // Not an error yet: the same blocks may well fit the frame. If they do not fit there
        // either, frame_image throws.
        std::cerr << "kt739: page " << index_ << " does not lie on the card as designed ("
                  << drawing.card->fault->what()
                  << "); showing the printer's frame (a landscape card printed in ColorMode 0 "
                     "or 1 needs --landscape-rotation)\n";
        return frame_image();
    }

    printer::dot_image frame_image() {
        // There is no view left to fall back to, so the kept fault becomes an input error. It
        // leaves write_previews before the commit, and the pages already drawn are not put in
        // place.
        if (drawing_->frame.fault) {
            throw input_error(command_.input + ": page " + std::to_string(index_) + ": " +
                              drawing_->frame.fault->what());
        }
        return drawing_->frame.placer.take_image();
    }

    // What finished_image showed of the page.
    enum class shown_view { frame, turned_back, card };

    const preview_command& command_;
    const std::vector<std::filesystem::path>& inputs_;
    std::string output_;
    std::size_t pages_; // in the stream
    std::size_t last_;  // the last page written, without --page
    page_files& files_;
    std::vector<std::string>& reports_;
    std::size_t index_ = 1; // the page being read, from 1
    // Empty between pages and until the first rotation of a wanted page.
    std::optional<page_drawing> drawing_;
    shown_view shown_ = shown_view::frame;
};

// The folder a preview's pages go to, made when missing.
void make_parent_folder(const std::filesystem::path& output) {
    const std::filesystem::path folder = output.parent_path();
    // A bare name such as card.png has no parent and goes to the working folder, which needs no
    // making.
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw output_error(folder.string() + ": cannot make the folder: " + error.message());
    }
}

} // namespace

std::optional<printer::dot_image> turned_back(const printer::dot_image& frame,
                                              const printer::frame_geometry& geometry,
                                              unsigned landscape_rotation) {
    const auto width = std::size_t(geometry.paper_width);
    const auto height = std::size_t(geometry.paper_height);
    // The turned card takes up height columns and width rows of the frame. A smaller frame could
    // not hold it, and the copy below would read outside the dots.
    if (frame.width < height || frame.height < width) {
        return std::nullopt;
    }
    for (std::size_t v = 0; v < frame.height; ++v) {
        for (std::size_t u = 0; u < frame.width; ++u) {
            // A set dot outside the turned card would be lost in the copy, so the page is given up
            // rather than shown cut off.
            if (frame.at(u, v) != 0 && (u >= height || v >= width)) {
                return std::nullopt;
            }
        }
    }
    printer::dot_image page{width, height, std::vector<std::uint8_t>(width * height)};
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // Frame columns run along the page's y and frame rows along its x. For a card 4 wide
            // and 3 high, page dot (0, 0) comes from frame dot (0, 3) with rotation 0 and from (2,
            // 0) with rotation 1, the opposite corner.
            page.dots[y * width + x] =
                landscape_rotation == 0 ? frame.at(y, width - 1 - x) : frame.at(height - 1 - y, x);
        }
    }
    return page;
}

printer::orientation page_orientation(const printer::raster_block* first_block) {
    if (first_block == nullptr) {
        return printer::orientation::portrait;
    }
    return first_block->rotation % 2 == 1 ? printer::orientation::portrait
                                          : printer::orientation::landscape;
}

std::string page_file_name(const std::string& name, std::size_t index) {
    if (index == 1) {
        return name;
    }
    // Only the last extension is taken off and the folder stays: out/card.png with index 3 gives
    // out/card-3.png, and a name without extension, card, gives card-3.
    std::filesystem::path path = name;
    const std::string extension = path.extension().string();
    path.replace_extension();
    return path.string() + "-" + std::to_string(index) + extension;
}

CLI::App* add_preview_command(CLI::App& app) {
    return app.add_subcommand("preview", "Write what a printer stream prints, as PNG");
}

void add_preview_options(CLI::App& sub, preview_command& command) {
    sub.add_option("FILE", command.input, "The printer stream (.prn)")->required();
    sub.add_option("-o,--output", command.output,
                   "The PNG file; further pages get -2, -3 ... before the extension (default: "
                   "FILE's name with .png)");
    // Pages count from 1, so 0 would match none; it is refused here because write_previews checks
    // only against the upper end.
    CLI::Option* page = sub.add_option("--page", command.page, "Only this page, from 1")
                            ->check(CLI::PositiveNumber);
    // The range caps N at the limit, which is why write_previews needs to check the limit only
    // when neither --page nor --pages is given.
    sub.add_option("--pages", command.pages,
                   "Only the first N pages; without it a stream of more than " +
                       std::to_string(preview_page_limit) + " pages is refused")
        ->check(CLI::Range(std::size_t{1}, preview_page_limit))
        ->excludes(page);
    sub.add_flag("--frame", command.frame,
                 "The printer's square frame instead of the card as designed");
    const std::map<std::string, card_orientation> orientations{
        {"portrait", card_orientation::portrait}, {"landscape", card_orientation::landscape}};
    sub.add_option("--orientation", command.orientation,
                   "How the card was designed (default: read from the stream)")
        ->transform(choice_of(orientations))
        ->type_name("portrait|landscape");
    // The leading exclamation mark makes the flag store false when given; without it the field
    // keeps its default of true.
    sub.add_flag("!--no-offsets", command.offsets,
                 "Leave out the page header's offsets, which move the image as the printer "
                 "moves it");
    // Only 0 and 1 get through, so the code that turns the page can treat whatever is not 0 as 1.
    sub.add_option("--landscape-rotation", command.landscape_rotation,
                   "Landscape pages were printed in ColorMode 0 or 1, which the driver sends "
                   "turned a quarter: turn them back as the printer's LandscapeRotation (0 or "
                   "1) says")
        ->check(CLI::Range(0u, 1u));
}

CLI::App* add_dump_command(CLI::App& app) {
    return app.add_subcommand("dump",
                              "List a printer stream: byte offsets, every command with its values");
}

void add_dump_options(CLI::App& sub, dump_command& command) {
    sub.add_option("FILE", command.input, "The printer stream (.prn)")->required();
    sub.add_flag("--rows", command.rows, "A line for every compressed row");
}

void run_preview(const preview_command& command) {
    // Read into memory as a whole, because the stream is followed twice, once to count and once to
    // draw, and a pipe can be read only once.
    const std::vector<std::uint8_t> bytes =
        read_file_bytes(command.input, input_kind::file_or_pipe);
    check_stream_input(command.input, bytes);
    write_previews(bytes, command, {command.input});
}

void write_previews(std::span<const std::uint8_t> bytes, const preview_command& command,
                    const std::vector<std::filesystem::path>& inputs) {
    // Counted first, since the checks below, the last page to write and the report lines all need
    // the total.
    const std::size_t pages = count_pages(command.input, bytes);
    if (pages == 0) {
        throw input_error(command.input + ": the stream has no pages");
    }
    if (command.page && *command.page > pages) {
        throw input_error(command.input + ": there is no page " + std::to_string(*command.page) +
                          ", the stream has " + std::to_string(pages));
    }
    if (!command.page && !command.pages && pages > preview_page_limit) {
        throw input_error(command.input + ": the stream has " + std::to_string(pages) +
                          " pages, more than the " + std::to_string(preview_page_limit) +
                          " a preview writes; --pages N writes the first N, --page N one");
    }
    // The default drops the input's folder: jobs/card.prn gives card.png in the working folder.
    const std::string output =
        command.output.empty()
            ? std::filesystem::path(command.input).filename().replace_extension(".png").string()
            : command.output;
    make_parent_folder(output);
    page_files files;
    std::vector<std::string> reports;
    // A --pages value beyond the end is no error: 50 on a stream of 12 pages writes 12.
    page_painter painter(command, inputs, output, pages,
                         std::min(pages, command.pages.value_or(pages)), files, reports);
    printer::follow_stream(bytes, painter);
    // Reached only when each wanted page was drawn without a throw, which keeps the promise of all
    // pages or none.
    files.commit();
    for (const std::string& report : reports) {
        std::cerr << report;
    }
}

void run_dump(const dump_command& command, std::ostream& out) {
    const std::vector<std::uint8_t> bytes =
        read_file_bytes(command.input, input_kind::file_or_pipe);
    check_stream_input(command.input, bytes);
    // The listing up to the fault has gone to out by the time the error comes back. It is flushed
    // before the throw, so the reader sees it ahead of the message.
    if (const std::optional<printer::stream_error> error =
            printer::write_listing(bytes, out, {command.rows})) {
        out.flush();
        throw input_error(command.input + ": " + error->what());
    }
}

} // namespace kt739::tools
