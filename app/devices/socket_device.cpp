// The socket:// (AppSocket) device: a connection opened within a time limit, kept from job to
// job while jobs wait and made again for the next job when it failed, written without SIGPIPE
// and without waiting forever on a printer that takes nothing, and checked at the end of each
// page for a connection the printer dropped.
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "devices/device_state.h"

namespace kt739::app::devices {
namespace {

using namespace std::chrono_literals;

// How long a printer may take to answer the connection, and to take more bytes once it has
// stopped taking them. Both stay well within the minute PAPPL waits for a job when it stops.
constexpr auto connect_limit = 10s;
constexpr auto stall_limit = 30s;
// The pause before connecting again to a printer that refused.
constexpr auto refused_pause = 1s;
// How long the end of a job waits for the printer to close its end of the connection.
constexpr auto close_limit = 10s;

void broke(pappl_device_t* device, device_state& state, int error) {
    fail(device, state, "the connection to " + state.where + " broke: " + std::strerror(error));
}

// The error the connection ended with, or 0 while it lasts.
int connection_error(int fd) {
    int error = 0;
    socklen_t size = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        return errno;
    }
    if (error != 0) {
        return error;
    }
    tcp_info info{};
    size = sizeof(info);
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_CLOSE) {
        return ECONNRESET;
    }
    return 0;
}

// Connects to the address by the deadline; 0 and the socket, else the error.
int connect_within(http_addr_t& address, std::chrono::steady_clock::time_point deadline, int& fd) {
    const int attempt =
        socket(httpAddrFamily(&address), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (attempt < 0) {
        return errno;
    }
    int error = 0;
    if (connect(attempt, &address.addr, socklen_t(httpAddrLength(&address))) != 0) {
        error = errno;
    }
    while (error == EINPROGRESS || error == EINTR) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{attempt, POLLOUT, 0};
        const int polled = left.count() > 0 ? poll(&ready, 1, int(left.count())) : 0;
        if (polled == 0) {
            error = ETIMEDOUT;
        } else if (polled < 0) {
            error = errno;
        } else {
            error = connection_error(attempt);
        }
    }
    if (error != 0) {
        close(attempt);
        return error;
    }
    fd = attempt;
    return 0;
}

// Connects the device to the URI's host, trying again while the printer refuses (one that
// takes a connection at a time refuses while another client prints), within the time limit.
void connect_socket(pappl_device_t* device, device_state& state) {
    uri_parts parts;
    if (!split_uri(state.uri.c_str(), parts) || parts.host.empty()) {
        fail(device, state, "the device URI names no host: " + state.uri);
        return;
    }
    const int port = parts.port > 0 ? parts.port : 9100;
    state.where = parts.host + ":" + std::to_string(port);
    http_addrlist_t* addresses =
        httpAddrGetList(parts.host.c_str(), AF_UNSPEC, std::to_string(port).c_str());
    if (addresses == nullptr) {
        fail(device, state, "cannot find " + state.where + ": " + cupsLastErrorString());
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + connect_limit;
    int error = EHOSTUNREACH;
    for (;;) {
        for (http_addrlist_t* address = addresses; address != nullptr && state.fd < 0;
             address = address->next) {
            error = connect_within(address->addr, deadline, state.fd);
        }
        if (state.fd >= 0 || error != ECONNREFUSED ||
            std::chrono::steady_clock::now() + refused_pause >= deadline) {
            break;
        }
        std::this_thread::sleep_for(refused_pause);
    }
    httpAddrFreeList(addresses);
    if (state.fd < 0) {
        fail(device, state, "cannot connect to " + state.where + ": " + std::strerror(error));
    }
}

} // namespace

bool open_socket(pappl_device_t* device, const char* uri, const char* /*job_name*/) {
    device_state& state = attach_state(device);
    state.uri = uri;
    connect_socket(device, state);
    return true;
}

void socket_begin_job(pappl_device_t* device, device_state& state) {
    // The first job has the connection the device was opened with, made just before.
    const bool first = !state.job_begun;
    state.job_begun = true;
    if (first || (state.failure.empty() && !state.job_ended)) {
        return;
    }
    if (state.fd >= 0) {
        close(state.fd);
        state.fd = -1;
    }
    state.failure.clear();
    state.job_ended = false;
    connect_socket(device, state);
}

// What the printer sends back is read and dropped until it closes its end.
bool socket_finish_job(pappl_device_t* device, device_state& state) {
    if (!state.failure.empty() || !socket_delivered(device, state)) {
        return false;
    }
    state.job_ended = true;
    shutdown(state.fd, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + close_limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{state.fd, POLLIN, 0};
        const int polled = left.count() > 0 ? poll(&readable, 1, int(left.count())) : 0;
        if (polled == 0) {
            // Still printing, or a printer that waits for the client to close: it has every
            // byte, acknowledged.
            return true;
        }
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        char back[512];
        const ssize_t got = polled < 0 ? -1 : recv(state.fd, back, sizeof(back), 0);
        if (got == 0) {
            return true;
        }
        if (got < 0 && errno != EINTR && errno != EAGAIN) {
            broke(device, state, errno);
            return false;
        }
    }
}

ssize_t write_socket(pappl_device_t* device, const void* bytes, std::size_t count) {
    device_state* state = writable_state(device);
    if (state == nullptr) {
        return -1;
    }
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = count;
    while (left > 0) {
        pollfd ready{state->fd, POLLOUT, 0};
        const int polled = poll(&ready, 1, int(std::chrono::milliseconds(stall_limit).count()));
        if (polled == 0) {
            fail(device, *state,
                 "the printer at " + state->where + " took no data for " +
                     std::to_string(std::chrono::seconds(stall_limit).count()) + " s");
            return -1;
        }
        if (polled < 0) {
            if (errno == EINTR) {
                continue;
            }
            broke(device, *state, errno);
            return -1;
        }
        const ssize_t sent = send(state->fd, next, left, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            broke(device, *state, errno);
            return -1;
        }
        next += sent;
        left -= std::size_t(sent);
    }
    return ssize_t(count);
}

// The bytes sent sit in the system's queue until the printer acknowledges them; a printer that
// closed its end answers them with a reset, which shows here even when every send succeeded.
// A printer that takes them slowly is waited for as long as it keeps taking some.
bool socket_delivered(pappl_device_t* device, device_state& state) {
    int waiting = -1;
    auto stalled_at = std::chrono::steady_clock::now() + stall_limit;
    for (;;) {
        int unacknowledged = 0;
        const bool counted = ioctl(state.fd, SIOCOUTQ, &unacknowledged) == 0;
        if (const int error = connection_error(state.fd); error != 0) {
            broke(device, state, error);
            return false;
        }
        if (!counted || unacknowledged == 0) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (unacknowledged != waiting) {
            waiting = unacknowledged;
            stalled_at = now + stall_limit;
        } else if (now >= stalled_at) {
            fail(device, state,
                 "the printer at " + state.where + " took none of the last " +
                     std::to_string(unacknowledged) + " bytes for " +
                     std::to_string(std::chrono::seconds(stall_limit).count()) + " s");
            return false;
        }
        // Wakes at once when the connection fails.
        pollfd watch{state.fd, 0, 0};
        poll(&watch, 1, 5);
    }
}

} // namespace kt739::app::devices
