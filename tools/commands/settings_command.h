// `kt739 settings`: the settings record the driver resolves for a printer and options, every
// field, and what the device instance reports.
#pragma once

#include <ostream>
#include <string>

#include "options/settings_options.h"
#include "settings/drvdevmode.h"

namespace kt739::tools {

struct settings_command {
    settings_options settings;
    std::string driver;
};

CLI::App* add_settings_command(CLI::App& app);
void add_settings_command_options(CLI::App& sub, settings_command& command);
// Enables the driver through the front with the options' DEVMODEW and prints the record.
void run_settings(const settings_command& command, std::ostream& out);

void print_settings(std::ostream& out, const DRVDEVMODE& settings);

} // namespace kt739::tools
