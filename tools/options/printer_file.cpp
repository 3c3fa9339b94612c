// Reading printer files into spooler registrations.
#include "options/printer_file.h"

#include <cstring>

#include "base/text.h"
#include "layout/json_file.h"
#include "options/settings_fields.h"
#include "settings/print_proc_caps.h"
#include "settings/settings_resolution.h"
#include "settings/settings_tables.h"

namespace kt739::tools {
namespace {

// Bit i of a print processor's n-up options announces i + 1 pages per sheet.
constexpr std::int64_t max_pages_per_sheet = 32;

// Copies the bytes from `from` up to but not including `to`, both counted from the start of the
// record, so neighbouring parts can share a boundary.
std::vector<std::uint8_t> record_bytes(const DRVDEVMODE& record, std::size_t from, std::size_t to) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    return {bytes + from, bytes + to};
}

// Overwrites only the fields that are named and leaves the rest of the record as it was. The
// lookup function passed in decides which group of fields the names belong to.
void set_fields(DRVDEVMODE& record, const json_object& owner, std::string_view key,
                const settings_field* (*find)(std::string_view)) {
    const nlohmann::json* fields = owner.find(key);
    if (fields == nullptr) {
        return;
    }
    if (!fields->is_object()) {
        owner.fail(key, "must be an object of field names and numbers");
    }
    for (const auto& [name, value] : fields->items()) {
        const settings_field* field = find(name);
        const std::string where = quote(key) + " field " + quote(name);
        if (field == nullptr) {
            owner.fail(where + " is not a field of the settings record");
        }
        // A number written with a fraction, even 1.0, is not an integer to the JSON library and is
        // refused.
        if (!value.is_number_integer() || value.get<std::int64_t>() < field->min() ||
            value.get<std::int64_t>() > field->max()) {
            owner.fail(where + " must be a whole number from " + std::to_string(field->min()) +
                       " to " + std::to_string(field->max()));
        }
        write_field(record, *field, value.get<std::int64_t>());
    }
}

// Builds the record in layers: defaults, then the private values, then the derived public fields,
// then the public values from the file. config.name must be set beforehand, since the defaults and
// the public fields are built with it. A missing or null entry leaves the configuration without
// stored settings from here.
void read_stored_settings(spooler::printer_config& config, const json_object& file) {
    const nlohmann::json* value = file.find("stored_settings");
    if (value == nullptr || value->is_null()) {
        return;
    }
    const json_object stored(*value, file.where() + ": \"stored_settings\"",
                             {"private", "public", "tail"});
    DRVDEVMODE record = stored_settings_for(config.name);
    set_fields(record, stored, "private", find_private_field);
    // Has to stand between the two groups: the private values are in the record when it runs, and
    // public values from the file, written afterwards, have the last word.
    BuildPublicFields(&record, config.name.c_str());
    set_fields(record, stored, "public", find_public_field);
    config.devmode = record_bytes(record, 0, SETTINGS_EXCHANGED_SIZE);
    // The part from the tail offset on is stored as a separate value unless the file sets "tail"
    // to false.
    if (stored.boolean("tail").value_or(true)) {
        config.data[SETTINGS_TAIL_VALUE_NAME] =
            record_bytes(record, SETTINGS_TAIL_OFFSET, sizeof(DRVDEVMODE));
    }
}

// Fills the capability record and stores its raw bytes under the value name. A missing or null
// entry stores nothing, while an empty object stores level 1, no page counts, no page order flags
// and one copy.
void read_caps(spooler::printer_config& config, const json_object& file) {
    const nlohmann::json* value = file.find("print_processor_caps");
    if (value == nullptr || value->is_null()) {
        return;
    }
    const json_object caps(*value, file.where() + ": \"print_processor_caps\"",
                           {"level", "pages_per_sheet", "reverse", "booklet", "copies"});
    PRINTPROCESSOR_CAPS_1 record{};
    // The upper limit is the largest DWORD, so the cast keeps the number.
    record.dwLevel = DWORD(caps.integer("level", 0, 0xFFFFFFFF).value_or(1));
    if (const nlohmann::json* pages = caps.find("pages_per_sheet")) {
        if (!pages->is_array()) {
            caps.fail("pages_per_sheet", "must be an array of page counts");
        }
        for (const nlohmann::json& count : *pages) {
            if (!count.is_number_integer() || count.get<std::int64_t>() < 1 ||
                count.get<std::int64_t>() > max_pages_per_sheet) {
                caps.fail("pages_per_sheet", "must hold whole numbers from 1 to " +
                                                 std::to_string(max_pages_per_sheet));
            }
            // A count of n sets bit n - 1, so [1, 2, 4] gives 0x0B and 32 sets the top bit.
            // Repeated counts change nothing, because the bits are combined with OR.
            record.dwNupOptions |= DWORD(1) << (count.get<std::int64_t>() - 1);
        }
    }
    if (caps.boolean("reverse").value_or(false)) {
        record.dwPageOrderFlags |= REVERSE_PRINT;
    }
    if (caps.boolean("booklet").value_or(false)) {
        record.dwPageOrderFlags |= BOOKLET_PRINT;
    }
    record.dwNumberOfCopies = DWORD(caps.integer("copies", 0, 0xFFFFFFFF).value_or(1));
    std::vector<std::uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    config.data[PRINT_PROC_CAPS_VALUE_NAME] = std::move(bytes);
}

} // namespace

DRVDEVMODE stored_settings_for(const std::u16string& printer_name) {
    DRVDEVMODE record;
    BuildDefaultSettings(&record, nullptr, printer_name.c_str());
    // Written after the defaults are built, so this value stands whatever the build put there.
    record.Private.Signature = SETTINGS_SIGNATURE;
    return record;
}

// Reads the plain text fields first and the two nested objects last. The name has to come before
// the stored settings, which are built with it.
spooler::printer_config parse_printer_file(std::string_view text, const std::string& name) {
    const nlohmann::json value = parse_json(text, name, "a printer file");
    const json_object file(value, name,
                           {"name", "server", "port", "driver", "print_processor", "datatype",
                            "attributes", "stored_settings", "print_processor_caps"});
    spooler::printer_config config;
    // A key that is left out keeps the value the configuration was constructed with.
    const auto wide = [&file](std::string_view key, std::u16string& field) {
        if (const auto value = file.string(key)) {
            field = to_utf16(*value);
        }
    };
    wide("name", config.name);
    // Tested on the field instead of the key, so an empty string in the file is refused as well.
    if (config.name.empty()) {
        file.fail("name", "must not be empty");
    }
    wide("server", config.server);
    wide("port", config.port);
    wide("driver", config.driver_name);
    wide("print_processor", config.print_processor);
    wide("datatype", config.datatype);
    config.attributes = DWORD(file.integer("attributes", 0, 0xFFFFFFFF).value_or(0));
    read_stored_settings(config, file);
    read_caps(config, file);
    return config;
}

spooler::printer_config read_printer_file(const std::filesystem::path& path) {
    // Asks for a file or a pipe, so a printer description can come from another program. The path
    // becomes the name used in messages.
    return parse_printer_file(read_file_text(path, input_kind::file_or_pipe), path.string());
}

} // namespace kt739::tools
