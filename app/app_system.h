// The printer application's system: where it listens, where its state lives, what it offers.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "images/decoding/image_file.h"

namespace kt739::app {

inline constexpr const char* app_name = "kt739-printer-app";
// The largest PNG or JPEG document printed: 16384 pixels a side and 192,000,000 bytes decoded
// (64 million RGB pixels, the program's own limit). A larger one's job is aborted with
// document-unprintable-error before its pixels are decoded.
inline constexpr int max_image_side = 16384;
inline constexpr std::size_t max_image_bytes = tools::max_image_pixels * 3;

// Where the server listens and keeps its state, from the sub-command's options.
struct server_options {
    // Addresses to listen on: the loopback ones unless listen-hostname names others ("*" for
    // every address).
    std::vector<std::string> listen;
    bool loopback_only = true; // no listen-hostname given
    int port = 0;              // 0: PAPPL picks one
    std::filesystem::path state_folder;
    std::string log_file; // a file, "-" for the standard error or "syslog"
    pappl_loglevel_t log_level = PAPPL_LOGLEVEL_WARN;
    bool network = true; // false for the private server the sub-commands start
};

// From server-port, listen-hostname, spool-directory (the state folder), log-file, log-level
// and private-server; the state folder defaults to $XDG_STATE_HOME/kt739-printer-app, else
// ~/.local/state/kt739-printer-app, and the log to kt739-printer-app.log in the state folder
// (PAPPL's own default, a new file in $TMPDIR for each process, is left behind by every one).
// Throws std::invalid_argument naming a bad value.
server_options server_options_from(int num_options, cups_option_t* options);

// The state file inside the folder.
std::filesystem::path state_file(const server_options& options);

// Removes the domain socket the server of that base name listened on, once it has stopped:
// PAPPL closes the socket but leaves its file. A socket another server listens on now (one that
// started since takes the path over) is left alone.
void remove_server_socket(const std::string& base_name);

// PAPPL's system callback: the system with the KT739 driver, its listeners and its state
// loaded and saved on every change. `data` is the app_context; unless it is serving, the
// system is only for listing drivers and neither listens nor loads state.
pappl_system_t* system_callback(int num_options, cups_option_t* options, void* data);

} // namespace kt739::app
