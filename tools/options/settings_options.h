// The settings a person gives on the command line, the printer they are for, and the
// application's DEVMODEW made from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/card_orientation.h"
#include "options/card_offsets.h"
#include "options/settings_fields.h"
#include "settings/drvdevmode.h"
#include "spooler/spooler_control.h"

namespace CLI {
class App;
}

namespace kt739::tools {

struct settings_options {
    std::string printer_file; // empty: the built-in printer
    std::optional<card_orientation> orientation;
    std::optional<int> copies;
    bool mono = false;
    bool color = false;
    std::optional<int> media; // media code 1..3
    std::optional<bool> custom_paper;
    std::vector<std::string> assignments; // Field=Value
    // How far to move the image on the card, right and down: "0.4mm", "-2dot", a number of mm.
    std::optional<std::string> offset_x;
    std::optional<std::string> offset_y;

    bool any() const;
};

// Adds --printer-file, --orientation, --copies, --mono, --color, --media, --paper, --set,
// --offset-x and --offset-y.
void add_settings_options(CLI::App& command, settings_options& options);

struct field_assignment {
    const settings_field* field;
    std::int64_t value;
};

// "Field=Value" by private field name, the value decimal or 0x hexadecimal, negative for the
// signed fields. usage_error naming the field or the value when either cannot be used.
field_assignment parse_assignment(const std::string& text);

// The printer the settings are for, registered with the spooler for the life of the object.
class printer_setup {
  public:
    // Reads the printer file (or takes the built-in printer) and checks every --set.
    explicit printer_setup(const settings_options& options);
    ~printer_setup();
    printer_setup(const printer_setup&) = delete;
    printer_setup& operator=(const printer_setup&) = delete;

    HANDLE handle() const { return handle_; }
    const std::u16string& name() const { return config_.name; }
    const spooler::printer_config& config() const { return config_; }

    // The application's DEVMODEW with its driver-extra bytes: the printer's own settings with
    // the options applied, and the orientation when one is given. Empty when neither asks for a
    // change, so the driver resolves the printer's settings alone.
    std::vector<std::uint8_t> devmode(std::optional<card_orientation> orientation = {}) const;
    // What the driver resolves from those bytes.
    DRVDEVMODE resolved(std::optional<card_orientation> orientation = {}) const;
    // What in those settings does not do what it says (settings_warnings), for a job in which
    // some page carries the settings' copy count or none does.
    std::vector<std::string> warnings(std::optional<card_orientation> orientation,
                                      bool copies_from_settings) const;

  private:
    DRVDEVMODE printer_settings() const;
    // OffsetFirst and OffsetSecond set from --offset-x and --offset-y for the record's turn.
    void set_offsets(DRVDEVMODE& record) const;

    settings_options options_;
    std::vector<field_assignment> assignments_;
    // Tenths of a millimetre, from the offsets given: an axis given replaces the field that
    // moves the image that way.
    card_shift shift_;
    spooler::printer_config config_;
    HANDLE handle_ = nullptr;
};

} // namespace kt739::tools
