// The fields of the settings record by name, for showing and setting them from the command line.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "settings/drvdevmode.h"

namespace kt739::tools {

struct settings_field {
    std::string_view name;
    std::size_t offset; // from the start of the record
    bool is_signed;
};

// Every 32-bit private field, in record order.
std::span<const settings_field> private_fields();
const settings_field* find_private_field(std::string_view name);

std::int64_t read_field(const DRVDEVMODE& settings, const settings_field& field);
void write_field(DRVDEVMODE& settings, const settings_field& field, std::int64_t value);

} // namespace kt739::tools
