// What the application's devices keep between PAPPL's calls, and the callbacks of each scheme.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace kt739::app::devices {

struct device_state {
    int fd = -1;
    std::string uri;        // of a connection, to make it again; empty for a file
    bool job_begun = false; // a job has begun on the device since it was opened
    bool job_ended = false; // the connection was closed for sending at the end of a job
    std::string where;      // the file or host:port, for messages
    std::string failure;    // the first thing that went wrong; empty while the device works

    // A socket, whose peer may drop it.
    bool connection() const { return !uri.empty(); }
};

// A new state set as the device's data, known to state_of until close_device.
device_state& attach_state(pappl_device_t* device);
// The device's state when it is one of the application's devices, else null.
device_state* state_of(pappl_device_t* device);
// The state of a device that works, for a write; null, with errno at EIO, when the device is not
// one of the application's or has failed.
device_state* writable_state(pappl_device_t* device);
// Closes the device's descriptor and forgets its state: the close callback of both schemes.
void close_device(pappl_device_t* device);
// Keeps the first reason, logs it through PAPPL and leaves errno at EIO for PAPPL's callers.
void fail(pappl_device_t* device, device_state& state, const std::string& reason);

// The URI's parts that the schemes read. False when it does not parse.
struct uri_parts {
    std::string host;
    int port = 0;
    std::string resource; // without its options
    std::string options;  // after the '?', if any
};
bool split_uri(const char* uri, uri_parts& parts);

// Each open gives the device a state and succeeds; one that could not open holds its failure.
bool open_file(pappl_device_t* device, const char* uri, const char* job_name);
ssize_t write_file(pappl_device_t* device, const void* bytes, std::size_t count);

bool open_socket(pappl_device_t* device, const char* uri, const char* job_name);
ssize_t write_socket(pappl_device_t* device, const void* bytes, std::size_t count);
bool socket_delivered(pappl_device_t* device, device_state& state);
// Connects again when an earlier job ended the connection or it failed.
void socket_begin_job(pappl_device_t* device, device_state& state);
bool socket_finish_job(pappl_device_t* device, device_state& state);

} // namespace kt739::app::devices
