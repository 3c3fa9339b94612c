// The application's own file: and socket:// devices, in place of PAPPL's. PAPPL retries a device
// it cannot open every five seconds for as long as the job lasts, and waits for that job before
// it stops; these open in bounded time and, when they cannot, still give the job a device, one
// that refuses every byte with the reason, so that the job ends aborted and says why.
#pragma once

#include <pappl/pappl.h>

#include <optional>
#include <string>

namespace kt739::app {

// Registers the two schemes and then PAPPL's others (USB, DNS-SD, SNMP). PAPPL keeps the first
// scheme registered under a name and adds its own only while it has none, so this must come
// before anything opens, lists or checks a device.
void add_device_schemes();

// Why one of these devices failed: it could not be opened, or its connection broke. Nothing
// while it works, and for PAPPL's own devices.
std::optional<std::string> device_failure(pappl_device_t* device);

// Waits until the printer at the other end has taken every byte written so far, or its
// connection breaks; false (and device_failure says why) when it broke. A connection that is
// alive but slow is given the benefit of the doubt after a while. True for files.
bool device_delivered(pappl_device_t* device);

} // namespace kt739::app
