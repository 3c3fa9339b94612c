// The fields of the settings record by name, for showing and setting them from the command line
// and from printer files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "settings/drvdevmode.h"

namespace kt739::tools {

struct settings_field {
    std::string_view name;
    std::size_t offset; // from the start of the record
    std::size_t size;   // bytes: 2 or 4
    bool is_signed;

    // Whether an application's DEVMODEW carries the field: the public part and the
    // driver-extra bytes do, the printer-data tail does not.
    bool exchanged() const { return offset + size <= SETTINGS_EXCHANGED_SIZE; }
    std::int64_t min() const;
    std::int64_t max() const;
};

// Every 32-bit private field, in record order.
std::span<const settings_field> private_fields();
const settings_field* find_private_field(std::string_view name);

// The numeric fields of the public DEVMODEW, in record order.
std::span<const settings_field> public_fields();
const settings_field* find_public_field(std::string_view name);

std::int64_t read_field(const DRVDEVMODE& settings, const settings_field& field);
// Stores the value's low bytes; the caller checks the range.
void write_field(DRVDEVMODE& settings, const settings_field& field, std::int64_t value);

} // namespace kt739::tools
