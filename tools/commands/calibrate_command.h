// `kt739 calibrate`: prints the calibration card, from which a person reads the offsets that
// put the printer's image where the card is.
#pragma once

#include <ostream>
#include <string>

#include "options/settings_options.h"

namespace CLI {
class App;
}

namespace kt739::tools {

struct calibrate_command {
    std::string output = "calibration.prn";
    settings_options settings;
    std::string driver;
    std::string preview; // PNG previews of the bytes printed, when given
};

CLI::App* add_calibrate_command(CLI::App& app);
void add_calibrate_options(CLI::App& sub, calibrate_command& command);
// Prints the card to the output and says how to read it.
void run_calibrate(const calibrate_command& command, std::ostream& out);

} // namespace kt739::tools
