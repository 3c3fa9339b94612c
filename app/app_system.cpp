// The system: loopback listeners unless told otherwise, the state folder, the driver.
#include "app_system.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "app_context.h"
#include "checks/access_policy.h"
#include "jobs/card_driver.h"
#include "web/web_page.h"

// PAPPL's name for its server's domain socket, which the sub-commands look for.
extern "C" char* _papplMainloopGetServerPath(const char* base_name, uid_t uid, char* buffer,
                                             size_t size);

namespace kt739::app {
namespace {

// Null means the option was not given, and the callers choose their defaults on that; an option
// given with an empty value is not null.
const char* option(const char* name, int num_options, cups_option_t* options) {
    return cupsGetOption(name, num_options, options);
}

std::filesystem::path default_state_folder() {
    // Only an absolute XDG_STATE_HOME counts. With XDG_STATE_HOME=state and HOME=/home/me the
    // relative value is passed over and the folder is /home/me/.local/state/kt739-printer-app.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return std::filesystem::path(state) / app_name;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "state" / app_name;
    }
    throw std::invalid_argument("no state folder: give -o spool-directory=FOLDER or set HOME");
}

pappl_loglevel_t log_level_named(const std::string& name) {
    static const std::pair<const char*, pappl_loglevel_t> levels[] = {
        {"fatal", PAPPL_LOGLEVEL_FATAL},
        {"error", PAPPL_LOGLEVEL_ERROR},
        {"warn", PAPPL_LOGLEVEL_WARN},
        {"info", PAPPL_LOGLEVEL_INFO},
        {"debug", PAPPL_LOGLEVEL_DEBUG}};
    // The match is exact and case-sensitive: "warn" gives PAPPL_LOGLEVEL_WARN, "Warn" throws.
    for (const auto& [level_name, level] : levels) {
        if (name == level_name) {
            return level;
        }
    }
    throw std::invalid_argument("log-level=" + name +
                                ": expected fatal, error, warn, info or debug");
}

// `data` is the address of app_context::state_file, handed over in system_callback, so the context
// must outlive the system.
bool save_state(pappl_system_t* system, void* data) {
    return papplSystemSaveState(system, static_cast<const std::string*>(data)->c_str());
}

} // namespace

server_options server_options_from(int num_options, cups_option_t* options) {
    server_options server;
    if (const char* port = option("server-port", num_options, options)) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old value would
        // look like a failure.
        errno = 0;
        const long value = std::strtol(port, &end, 10);
        // An empty string needs its own test, since strtol then leaves `end` on the terminating
        // zero and *end looks fine. "80x" fails on the x, "70000" on the upper bound; 0 passes and
        // leaves the choice to PAPPL.
        if (*port == '\0' || *end != '\0' || errno != 0 || value < 0 || value > 65535) {
            throw std::invalid_argument(std::string("server-port=") + port +
                                        ": expected a port number");
        }
        server.port = int(value);
    }
    if (const char* host = option("listen-hostname", num_options, options)) {
        server.listen.emplace_back(host);
        server.loopback_only = false;
    } else {
        server.listen = {"127.0.0.1", "[::1]"};
    }
    const char* folder = option("spool-directory", num_options, options);
    // The default is worked out only without the option, so a missing HOME is an error only then.
    server.state_folder =
        folder != nullptr ? std::filesystem::path(folder) : default_state_folder();
    const char* log = option("log-file", num_options, options);
    // Needs the state folder set above. An empty log-file counts as not given.
    server.log_file = log != nullptr && *log != '\0'
                          ? std::string(log)
                          : (server.state_folder / (std::string(app_name) + ".log")).string();
    if (const char* level = option("log-level", num_options, options)) {
        server.log_level = log_level_named(level);
    }
    // Only the option's presence counts, not its value.
    server.network = option("private-server", num_options, options) == nullptr;
    return server;
}

std::filesystem::path state_file(const server_options& options) {
    return options.state_folder / (std::string(app_name) + ".state");
}

// Runs in two stages: a system with its access policy and drivers, enough to list drivers, and
// then, for the server only, listeners, web resources and saved state. Failures are printed and
// come back as null, because an exception must not travel up through PAPPL's C code.
pappl_system_t* system_callback(int num_options, cups_option_t* options, void* data) {
    auto& context = *static_cast<app_context*>(data);
    server_options server;
    try {
        server = server_options_from(num_options, options);
        // Creates the state folder along with its spool folder, so the state file and the default
        // log have a place; folders that exist already are no error.
        std::filesystem::create_directories(server.state_folder / "spool");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", app_name, error.what());
        return nullptr;
    }
    // No log page: the log is the administrator's, and never served. No TLS on loopback, where
    // it protects nothing, so that the printer offers the one URI scheme it names.
    const pappl_soptions_t soptions =
        PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_SECURITY |
        (server.loopback_only ? PAPPL_SOPTIONS_NO_TLS : PAPPL_SOPTIONS_NONE);
    pappl_system_t* system =
        papplSystemCreate(soptions, app_name, server.port, "_print,_universal",
                          (server.state_folder / "spool").c_str(), server.log_file.c_str(),
                          server.log_level, option("auth-service", num_options, options), false);
    if (system == nullptr) {
        return nullptr;
    }
    if (const char* group = option("admin-group", num_options, options)) {
        papplSystemSetAdminGroup(system, group);
    }
    if (option("auth-service", num_options, options) == nullptr) {
        keep_changes_on_this_host(system);
    }
    // The drivers must be known before the state is loaded below, because loading creates the
    // saved printers again through driver_callback. `data` hands that callback the app_context.
    papplSystemSetPrinterDrivers(system, 1, drivers, nullptr, add_printer_page, driver_callback,
                                 data);
    if (!context.serving) {
        return system;
    }
    if (server.network) {
        bool listening = false;
        for (const std::string& host : server.listen) {
            listening |= papplSystemAddListeners(system, host == "*" ? nullptr : host.c_str());
        }
        if (!listening) {
            std::fprintf(stderr, "%s: cannot listen on port %d\n", app_name, server.port);
            // The caller gets null and has nothing to delete, so the system is released here.
            papplSystemDelete(system);
            return nullptr;
        }
        // The name in the printers' URIs must reach them.
        if (server.loopback_only) {
            papplSystemSetHostName(system, "localhost");
        }
    }
    add_web_resources(system, context);
    // Kept in the context, not in a local, because the save callback holds this string's address
    // after the function returns.
    context.state_file = state_file(server).string();
    // The result is not checked: on a first start there is no state file yet.
    papplSystemLoadState(system, context.state_file.c_str());
    papplSystemSetMaxImageSize(system, max_image_bytes, max_image_side, max_image_side);
    papplSystemSetSaveCallback(system, save_state, &context.state_file);
    return system;
}

// Finds out whether a server still listens by connecting to the socket, and removes the file only
// when the connection is refused.
void remove_server_socket(const std::string& base_name) {
    char path[1024];
    _papplMainloopGetServerPath(base_name.c_str(), getuid(), path, sizeof(path));
    struct stat info {};
    sockaddr_un address{};
    // lstat does not follow a symbolic link, so a link or an ordinary file at the path is left
    // alone. The length test also makes room for the strcpy below, terminating zero included.
    if (lstat(path, &info) != 0 || !S_ISSOCK(info.st_mode) ||
        std::strlen(path) >= sizeof(address.sun_path)) {
        return;
    }
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    const bool listened =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    // Saved before close, which may change errno.
    const int error = errno;
    close(fd);
    // A refused connection means a socket file with no listener. Other errors, such as missing
    // permission, say nothing about that, so the file stays.
    if (!listened && error == ECONNREFUSED) {
        unlink(path);
    }
}

} // namespace kt739::app
