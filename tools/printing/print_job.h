// Playing cards as one print job through the front: a document, a page per card, the copy
// count escape and settings changes between cards of different orientations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "elements/card_canvas.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"
#include "images/decoding/image_source.h"
#include "layout/layout.h"
#include "options/settings_options.h"
#include "spooler/spooler_control.h"

namespace kt739::tools {

// Passes bytes on to another sink, counting them and keeping the first failure's reason.
class counting_sink final : public spooler::sink {
  public:
    explicit counting_sink(std::shared_ptr<spooler::sink> inner) : inner_(std::move(inner)) {}
    std::optional<std::size_t> write(const std::uint8_t* bytes, std::size_t count) override;

    std::uint64_t bytes() const { return bytes_; }
    // The reason of the first failed write, or nothing.
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    std::shared_ptr<spooler::sink> inner_;
    std::uint64_t bytes_ = 0;
    std::optional<std::string> failure_;
};

// Sends SETCOPYCOUNT; the count stays with the device instance until changed again.
// output_error when the driver refuses it.
void set_copy_count(gdi::device_context& dc, DWORD copies);

// Told before each card is drawn: its number from 1 and the count.
using card_progress = std::function<void(std::size_t card, std::size_t cards)>;

// Prints the cards on the printer as one document named `document`. output_error when the
// front or the driver refuses; input_error naming the element for an image that cannot be read.
// `workers` threads work the cards' images out ahead of the device (by default one for each
// processor the program may use, none for one processor or one card); the bytes are the same
// however many there are.
void print_cards(const gdi::driver_library& driver, const printer_setup& printer,
                 std::span<const card> cards, const std::u16string& document,
                 const image_loader& images, const card_progress& progress = {},
                 const warning_sink& warn = {}, std::optional<std::size_t> workers = {});

} // namespace kt739::tools
