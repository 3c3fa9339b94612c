// Command-line settings and the DEVMODEW an application would hand the driver.
#include "options/settings_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstring>
#include <map>
#include <tuple>

#include "base/choice_option.h"
#include "base/command_error.h"
#include "base/text.h"
#include "options/builtin_printer.h"
#include "options/printer_file.h"
#include "options/settings_rules.h"
#include "settings/settings_resolution.h"
#include "settings/settings_tables.h"

namespace kt739::tools {
namespace {

// Turns the options of the command line into the settings record an application would hand the
// driver. add_settings_options binds the options, and once they are parsed a printer_setup copies
// them, checks the assignments and offsets and registers the printer. Its devmode starts from the
// printer's own settings and lays the options over them, while resolved and warnings work from
// what devmode returns. The order inside devmode decides which setting wins: named options, then
// assignments, then the orientation argument, with the offsets last because they depend on the
// rest.
constexpr DWORD paper_card = FORM_CODE_CARD;
constexpr DWORD paper_custom = FORM_CODE_USER;
// The only user-defined size the driver accepts, 0.1 mm.
constexpr DWORD custom_width = USER_WIDTH_MIN;
constexpr DWORD custom_length = USER_LENGTH_MIN;

// Takes the sign and the 0x off first, so "-0x10" is -16. The limit of 2^32 on the magnitude keeps
// the negation within int64; whether the number fits the field is for parse_assignment to check.
std::optional<std::int64_t> parse_number(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is left to the decimal reading, which stops at the x and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // A lone "-" is empty by now, and "--5" fails because from_chars takes no sign for an unsigned
    // value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        magnitude > (std::uint64_t(1) << 32)) {
        return std::nullopt;
    }
    return negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
}

} // namespace

// printer_file is left out, as choosing a printer changes none of its settings. An offset of "0mm"
// counts, since it can replace a stored offset.
bool settings_options::any() const {
    return orientation || copies || mono || color || media || custom_paper ||
           !assignments.empty() || offset_x || offset_y;
}

// The options are bound by reference, so the struct must outlive the parsing of the command.
void add_settings_options(CLI::App& command, settings_options& options) {
    command
        .add_option("--printer-file", options.printer_file,
                    "Printer registration (JSON); without it the built-in printer KT739")
        ->type_name("FILE");
    const std::map<std::string, card_orientation> orientations{
        {"portrait", card_orientation::portrait}, {"landscape", card_orientation::landscape}};
    command.add_option("--orientation", options.orientation, "portrait or landscape")
        ->transform(choice_of(orientations))
        ->type_name("portrait|landscape");
    command.add_option("--copies", options.copies, "Copies of every card")
        ->check(CLI::Range(1, int(COPIES_LIMIT)));
    CLI::Option* mono = command.add_flag("--mono", options.mono, "Monochrome rendering");
    // The exclusion lets devmode look at mono alone to choose between the two colours.
    command.add_flag("--color", options.color, "Colour rendering")->excludes(mono);
    const std::map<std::string, int> media{{"plain", 1}, {"transparency", 2}, {"glossy", 3}};
    command.add_option("--media", options.media, "The media the card is printed on")
        ->transform(choice_of(media))
        ->type_name("plain|transparency|glossy");
    const std::map<std::string, bool> papers{{"card", false}, {"custom", true}};
    command
        .add_option("--paper", options.custom_paper,
                    "The card form, or the user-defined size (85.6 x 54 mm)")
        ->transform(choice_of(papers))
        ->type_name("card|custom");
    // Without allow_extra_args(false) a vector option would also take the arguments that follow
    // its value.
    command
        .add_option("--set", options.assignments,
                    "Field=Value: a private field of the settings record by name, applied "
                    "after the other options (repeatable)")
        ->allow_extra_args(false)
        ->type_name("Field=Value");
    // The offsets stay text here; the printer_setup constructor parses them and reports bad ones.
    for (auto [name, axis, value] : {std::tuple{"--offset-x", "right", &options.offset_x},
                                     std::tuple{"--offset-y", "down", &options.offset_y}}) {
        command
            .add_option(name, *value,
                        std::string("Move the printed image on the card ") + axis +
                            " by this much (negative the other way): 0.4mm, 5dot, 0.01in, or "
                            "mm; at most 10 mm. Sets OffsetFirst or OffsetSecond, whichever "
                            "moves it that way")
            ->type_name("LENGTH");
    }
}

namespace {

// The offset option's tenths of a millimetre; usage_error when it is not a length within reach.
std::int64_t offset_option(const char* name, const std::string& text) {
    // Nothing comes back both for text that is no length and for one beyond reach, so one message
    // covers both. "0.4mm" gives 4.
    if (const std::optional<std::int64_t> tenths = parse_card_offset(text)) {
        return *tenths;
    }
    throw usage_error(std::string(name) + " " + text +
                      ": expected a length of at most 10 mm either way, such as 0.4mm, -2dot "
                      "or 0.3 (mm)");
}

} // namespace

field_assignment parse_assignment(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        throw usage_error("--set " + text + ": expected Field=Value");
    }
    const std::string name = text.substr(0, equals);
    const settings_field* field = find_private_field(name);
    if (field == nullptr) {
        throw usage_error("--set " + text + ": " + quote(name) +
                          " is not a private field of the settings record (kt739 settings "
                          "lists them)");
    }
    // devmode copies only the exchanged bytes, so a value set beyond them would be lost without a
    // word.
    if (!field->exchanged()) {
        throw usage_error("--set " + text + ": " + name +
                          " is stored with the printer and never travels with an application's "
                          "settings; give it in a printer file");
    }
    const std::string value = text.substr(equals + 1);
    const std::optional<std::int64_t> number = parse_number(value);
    if (!number) {
        throw usage_error("--set " + text + ": " + quote(value) + " is not a number");
    }
    // write_field keeps only the low bytes. Unchecked, 4294967296 would be stored in a 4-byte
    // field as 0.
    if (*number < field->min() || *number > field->max()) {
        throw usage_error("--set " + text + ": " + name + " holds " + std::to_string(field->min()) +
                          " to " + std::to_string(field->max()));
    }
    return {field, *number};
}

printer_setup::printer_setup(const settings_options& options) : options_(options) {
    for (const std::string& text : options.assignments) {
        assignments_.push_back(parse_assignment(text));
        const std::string_view name = assignments_.back().field->name;
        // Both fields are refused even when one axis is given, because the turn of the page, not
        // known yet, decides which field that axis lands in.
        if ((options.offset_x || options.offset_y) &&
            (name == "OffsetFirst" || name == "OffsetSecond")) {
            throw usage_error("--set " + text +
                              ": --offset-x and --offset-y set the offsets already; give "
                              "either those or the fields");
        }
    }
    if (options.offset_x) {
        shift_.x = offset_option("--offset-x", *options.offset_x);
    }
    if (options.offset_y) {
        shift_.y = offset_option("--offset-y", *options.offset_y);
    }
    config_ =
        options.printer_file.empty() ? builtin_printer() : read_printer_file(options.printer_file);
    // Registered last: a constructor that throws never runs the destructor, so a failed check
    // after this would leave the printer registered.
    handle_ = spooler::add_printer(config_);
}

printer_setup::~printer_setup() {
    spooler::remove_printer(handle_);
}

DRVDEVMODE printer_setup::printer_settings() const {
    DRVDEVMODE record;
    if (!ResolveDevmode(&record, nullptr, handle_, config_.name.c_str())) {
        throw output_error("the printer's settings could not be read (out of memory)");
    }
    return record;
}

std::vector<std::uint8_t>
printer_setup::devmode(std::optional<card_orientation> orientation) const {
    if (!options_.any() && !orientation) {
        return {};
    }
    // An application starts from the printer's settings, changes what it wants and hands the
    // whole record back.
    DRVDEVMODE record = printer_settings();
    PRIVDEVMODE& p = record.Private;
    if (const auto wanted = orientation ? orientation : options_.orientation) {
        p.Orientation = *wanted == card_orientation::landscape ? 2 : 1;
    }
    if (options_.copies) {
        p.Copies = DWORD(*options_.copies);
    }
    if (options_.media) {
        p.MediaType = DWORD(*options_.media);
    }
    // "card" is applied too and so replaces a custom size stored with the printer; the custom
    // width and length then stay as they were.
    if (options_.custom_paper) {
        p.PaperSize = *options_.custom_paper ? paper_custom : paper_card;
        if (*options_.custom_paper) {
            p.CustomWidth = custom_width;
            p.CustomLength = custom_length;
        }
    }
    // Written in the order given, so the last of several assignments to one field stands.
    for (const field_assignment& assignment : assignments_) {
        write_field(record, *assignment.field, assignment.value);
    }
    // Set again because an Orientation among the assignments may have replaced it. The
    // --orientation option is not set again, so an assignment wins over that one.
    if (orientation) {
        p.Orientation = *orientation == card_orientation::landscape ? 2 : 1;
    }
    // Runs after the private changes above, so that it sees them, and before the edits of dm
    // below, so that they are not overwritten.
    BuildPublicFields(&record, config_.name.c_str());
    DEVMODEW& dm = record.Public;
    // The public part names the media by its default code whatever the record holds, and the
    // driver prefers public fields over private ones.
    dm.dmMediaType = p.MediaType;
    if (options_.mono || options_.color) {
        dm.dmColor = options_.mono ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    } else {
        // dmColor cannot tell the two monochrome modes apart; the private ColorMode can.
        dm.dmFields &= ~DM_COLOR;
    }
    if (options_.offset_x || options_.offset_y) {
        set_offsets(record);
    }
    // The printer-data tail of the record stays behind; only the part an application's settings
    // carry is returned.
    std::vector<std::uint8_t> bytes(SETTINGS_EXCHANGED_SIZE);
    std::memcpy(bytes.data(), &record, SETTINGS_EXCHANGED_SIZE);
    return bytes;
}

// Needs the public part of the record already built, as the resolution below starts from it.
void printer_setup::set_offsets(DRVDEVMODE& record) const {
    // The fields act in the printer's frame, so the turn the driver will give the page decides
    // which of them moves the image which way; the offsets themselves turn nothing.
    DRVDEVMODE resolved;
    if (!ResolveDevmode(&resolved, &record.Public, handle_, config_.name.c_str())) {
        throw output_error("the settings could not be resolved (out of memory)");
    }
    // Taken from the resolved record, since the driver may not keep the orientation, colour mode
    // or rotation that the record asks for.
    const int turn = page_turn(resolved);
    PRIVDEVMODE& p = record.Private;
    // An axis not given keeps the printer's offset along it.
    card_shift shift = shift_of({p.OffsetFirst, p.OffsetSecond}, turn);
    // Tests the option and not shift_, which is 0 both for an axis not given and for "0mm"; only
    // the latter may clear the printer's offset.
    if (options_.offset_x) {
        shift.x = shift_.x;
    }
    if (options_.offset_y) {
        shift.y = shift_.y;
    }
    // With turn 1, no stored offsets and --offset-x 0.4mm, the shift (4, 0) becomes the fields (0,
    // -4), so OffsetSecond does the moving.
    const offset_fields fields = fields_for(shift, turn);
    p.OffsetFirst = LONG(fields.first);
    p.OffsetSecond = LONG(fields.second);
}

DRVDEVMODE printer_setup::resolved(std::optional<card_orientation> orientation) const {
    const std::vector<std::uint8_t> bytes = devmode(orientation);
    if (bytes.empty()) {
        return printer_settings();
    }
    // The bytes as an aligned record, as the front hands them to the driver.
    DRVDEVMODE caller{};
    // The bytes are shorter than the record; its tail keeps the zeros of the initialiser.
    std::memcpy(&caller, bytes.data(), bytes.size());
    DRVDEVMODE record;
    if (!ResolveDevmode(&record, &caller.Public, handle_, config_.name.c_str())) {
        throw output_error("the settings could not be resolved (out of memory)");
    }
    return record;
}

// Hands over the assignments as asked along with the resolved record, so that settings_warnings
// can tell a value the driver took from one it replaced.
std::vector<std::string> printer_setup::warnings(std::optional<card_orientation> orientation,
                                                 bool copies_from_settings) const {
    return settings_warnings(assignments_, resolved(orientation),
                             options_.printer_file.empty() ? "the built-in printer"
                                                           : options_.printer_file,
                             copies_from_settings);
}

} // namespace kt739::tools
