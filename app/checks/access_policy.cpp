// The policy as PAPPL's authentication callback.
#include "checks/access_policy.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace kt739::app {
namespace {

bool same_address(const sockaddr_storage& local, const http_addr_t& peer) {
    if (local.ss_family != httpAddrFamily(const_cast<http_addr_t*>(&peer))) {
        return false;
    }
    if (local.ss_family == AF_INET) {
        return std::memcmp(&reinterpret_cast<const sockaddr_in&>(local).sin_addr,
                           &peer.ipv4.sin_addr, sizeof(in_addr)) == 0;
    }
    if (local.ss_family == AF_INET6) {
        return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(local).sin6_addr,
                           &peer.ipv6.sin6_addr, sizeof(in6_addr)) == 0;
    }
    return false;
}

http_status_t authorize(pappl_client_t* client, const char*, gid_t, void*) {
    if (client_on_this_host(client)) {
        return HTTP_STATUS_CONTINUE;
    }
    if (papplClientGetRequest(client) != nullptr &&
        prints_or_reads(papplClientGetOperation(client))) {
        return HTTP_STATUS_CONTINUE;
    }
    papplLogClient(client, PAPPL_LOGLEVEL_WARN,
                   "Refused a change from another host: changes from other hosts need an "
                   "authentication service (-o auth-service=SERVICE).");
    return HTTP_STATUS_FORBIDDEN;
}

} // namespace

bool client_on_this_host(pappl_client_t* client) {
    http_t* http = papplClientGetHTTP(client);
    http_addr_t* peer = httpGetAddress(http);
    if (peer == nullptr) {
        return false;
    }
    if (httpAddrFamily(peer) == AF_LOCAL) {
        return true;
    }
    sockaddr_storage local{};
    socklen_t size = sizeof(local);
    if (getsockname(httpGetFd(http), reinterpret_cast<sockaddr*>(&local), &size) != 0) {
        return false;
    }
    return same_address(local, *peer);
}

bool prints_or_reads(ipp_op_t operation) {
    switch (operation) {
    case IPP_OP_PRINT_JOB:
    case IPP_OP_VALIDATE_JOB:
    case IPP_OP_CREATE_JOB:
    case IPP_OP_SEND_DOCUMENT:
    case IPP_OP_CLOSE_JOB:
    case IPP_OP_GET_JOBS:
    case IPP_OP_GET_JOB_ATTRIBUTES:
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
    case IPP_OP_GET_SUBSCRIPTIONS:
    case IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES:
    case IPP_OP_GET_NOTIFICATIONS:
        return true;
    default:
        return false;
    }
}

void keep_changes_on_this_host(pappl_system_t* system) {
    papplSystemSetAuthCallback(system, nullptr, authorize, nullptr);
}

} // namespace kt739::app
