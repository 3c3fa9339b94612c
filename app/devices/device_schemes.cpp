// The application's device schemes registered ahead of PAPPL's, and the states of their devices.
#include "devices/device_schemes.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "devices/device_state.h"

// PAPPL's own registrations, which it makes only when no scheme is registered yet.
extern "C" void _papplDeviceAddFileScheme(void);
extern "C" void _papplDeviceAddNetworkSchemes(void);
extern "C" void _papplDeviceAddUSBScheme(void);

namespace kt739::app {
namespace devices {
namespace {

// Guards the set of states, not what is inside a state.
std::mutex states_mutex;
// The states attached and not yet closed. Looking a pointer up here tells this application's
// devices from PAPPL's own, whose data is of another type.
std::set<const device_state*> states;

} // namespace

// The state belongs to the device from here on; close_device deletes it.
device_state& attach_state(pappl_device_t* device) {
    auto* state = new device_state;
    {
        std::lock_guard lock(states_mutex);
        states.insert(state);
    }
    papplDeviceSetData(device, state);
    return *state;
}

device_state* state_of(pappl_device_t* device) {
    // The cast is only a guess until the set confirms it: the pointer is compared, not followed,
    // and null is simply not found.
    auto* state = static_cast<device_state*>(papplDeviceGetData(device));
    std::lock_guard lock(states_mutex);
    return states.contains(state) ? state : nullptr;
}

// For writing: a device that has failed once refuses all further bytes, with errno set to EIO.
device_state* writable_state(pappl_device_t* device) {
    device_state* state = state_of(device);
    if (state == nullptr || !state->failure.empty()) {
        errno = EIO;
        return nullptr;
    }
    return state;
}

void close_device(pappl_device_t* device) {
    device_state* state = state_of(device);
    if (state == nullptr) {
        return;
    }
    {
        std::lock_guard lock(states_mutex);
        // Taken out of the set before it is deleted, so that state_of cannot hand out a freed
        // state.
        states.erase(state);
    }
    if (state->fd >= 0) {
        close(state->fd);
    }
    papplDeviceSetData(device, nullptr);
    delete state;
}

void fail(pappl_device_t* device, device_state& state, const std::string& reason) {
    // The first reason is kept and reported once, since later failures tend to follow from it.
    if (state.failure.empty()) {
        state.failure = reason;
        // The reason goes in as an argument, because a percent sign in it would otherwise be read
        // as a format.
        papplDeviceError(device, "%s", reason.c_str());
    }
    // Set last, as the report above may change errno.
    errno = EIO;
}

bool split_uri(const char* uri, uri_parts& parts) {
    char scheme[32], userpass[256], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof(scheme), userpass,
                        sizeof(userpass), host, sizeof(host), &port, resource,
                        sizeof(resource)) < HTTP_URI_STATUS_OK) {
        return false;
    }
    parts.host = host;
    parts.port = port;
    parts.resource = resource;
    if (const std::size_t question = parts.resource.find('?'); question != std::string::npos) {
        // "/path?a=1" becomes the resource "/path" and the options "a=1". The options are copied
        // before the erase cuts them off; without a question mark parts.options stays as the
        // caller left it.
        parts.options = parts.resource.substr(question + 1);
        parts.resource.erase(question);
    }
    return true;
}

} // namespace devices

void add_device_schemes() {
    papplDeviceAddScheme("file", PAPPL_DEVTYPE_FILE, nullptr, devices::open_file,
                         devices::close_device, nullptr, devices::write_file, nullptr, nullptr);
    papplDeviceAddScheme("socket", PAPPL_DEVTYPE_SOCKET, nullptr, devices::open_socket,
                         devices::close_device, nullptr, devices::write_socket, nullptr, nullptr);
    // With two schemes registered PAPPL no longer adds its own, so they are added by hand, after
    // the two above so that "file" and "socket" are already taken.
    _papplDeviceAddFileScheme();
    _papplDeviceAddNetworkSchemes();
    _papplDeviceAddUSBScheme();
}

void device_begin_job(pappl_device_t* device) {
    if (devices::device_state* state = devices::state_of(device); state && state->connection()) {
        devices::socket_begin_job(device, *state);
    }
}

bool device_finish_job(pappl_device_t* device) {
    devices::device_state* state = devices::state_of(device);
    if (state == nullptr || !state->connection()) {
        // PAPPL's own devices count as finished well; a file does unless a failure was recorded.
        return state == nullptr || state->failure.empty();
    }
    return devices::socket_finish_job(device, *state);
}

std::optional<std::string> device_failure(pappl_device_t* device) {
    const devices::device_state* state = devices::state_of(device);
    if (state == nullptr || state->failure.empty()) {
        return std::nullopt;
    }
    // Returned as a copy, so the text remains after close_device deletes the state.
    return state->failure;
}

bool device_delivered(pappl_device_t* device) {
    devices::device_state* state = devices::state_of(device);
    if (state == nullptr) {
        return true;
    }
    // Tested before the connection, so a broken one is answered without waiting.
    if (!state->failure.empty()) {
        return false;
    }
    return !state->connection() || devices::socket_delivered(device, *state);
}

} // namespace kt739::app
