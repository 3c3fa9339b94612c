// The policy as PAPPL's authentication callback.
#include "checks/access_policy.h"

#include <sys/socket.h>

namespace kt739::app {
namespace {

// Whether the client connects from the very address it connects to, or over the domain socket:
// a client on this host. Another loopback address than the server's counts as another host, so
// that the policy can be seen at work without a network.
bool client_on_this_host(pappl_client_t* client) {
    http_t* http = papplClientGetHTTP(client);
    http_addr_t* peer = httpGetAddress(http);
    if (peer == nullptr) {
        return false;
    }
    if (httpAddrFamily(peer) == AF_LOCAL) {
        return true;
    }
    http_addr_t local{};
    socklen_t size = sizeof(local);
    return getsockname(httpGetFd(http), &local.addr, &size) == 0 && httpAddrEqual(&local, peer);
}

// Whether the IPP request only prints or reads: printing, validating, and reading jobs and
// subscriptions, which PAPPL lets any host do.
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

void keep_changes_on_this_host(pappl_system_t* system) {
    papplSystemSetAuthCallback(system, nullptr, authorize, nullptr);
}

} // namespace kt739::app
