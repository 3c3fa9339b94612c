// What the driver makes of the settings record's values where they do not do what they say: the
// values it takes from an application's record, those it reads as others, those that reach the
// printer as they are, and the settings under which nothing prints.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "options/settings_options.h"
#include "settings/drvdevmode.h"

namespace kt739::tools {

// One message for each setting that does not do what it says, given the --set assignments in
// their order, the record the driver resolved from them and the printer's stored settings, and
// where the stored settings come from:
// - an assignment outside the values the driver takes from an application, or that it reads as
//   another value;
// - a stored value outside its field's documented values that reaches the printer as it is;
// - settings under which the driver sends no dot to print ("the settings print nothing: ...").
// `copies_from_settings` says whether any page carries the settings' copy count (cards with a
// count of their own send it with the copy-count escape).
std::vector<std::string> settings_warnings(std::span<const field_assignment> assignments,
                                           const DRVDEVMODE& resolved, const std::string& stored_in,
                                           bool copies_from_settings);

} // namespace kt739::tools
