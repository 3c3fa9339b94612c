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

// Why a file: URI cannot be a printer's device, in words for the person adding the printer: it
// does not parse, or its path (a folder for a file a job, a file to append to or a character
// device) is not there, is none of these or cannot be written. Nothing when it can take jobs.
std::optional<std::string> file_uri_problem(const char* uri);

// Readies the device for a new job: PAPPL keeps a socket device open from job to job while jobs
// wait, so a connection that an earlier job ended or that failed is made again.
void device_begin_job(pappl_device_t* device);

// Ends the job on the device. A connection is closed for sending and the printer's own close
// waited for, within a limit: a printer that read the whole job closes, one that dropped some of
// it resets the connection, which the acknowledgements alone cannot show. False (and
// device_failure says why) when the printer dropped any of the job; true for files.
bool device_finish_job(pappl_device_t* device);

// Why one of these devices failed: it could not be opened, or its connection broke. Nothing
// while it works, and for PAPPL's own devices.
std::optional<std::string> device_failure(pappl_device_t* device);

// Waits until the printer at the other end has taken every byte written so far; false (and
// device_failure says why) when its connection breaks or it stops taking bytes for a while.
// True for files.
bool device_delivered(pappl_device_t* device);

} // namespace kt739::app
