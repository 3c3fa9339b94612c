// Who may change the printer application's settings and printers: without an authentication
// service, only clients on this host. PAPPL alone lets any host use the web interface when no
// password is set, and takes every loopback address for this host.
#pragma once

#include <pappl/pappl.h>

namespace kt739::app {

// Whether the client connects from the very address it connects to, or over the domain socket:
// a client on this host. Another loopback address than the server's counts as another host, so
// that the policy can be seen at work without a network.
bool client_on_this_host(pappl_client_t* client);

// Whether the IPP request only prints or reads: printing, validating, and reading jobs and
// subscriptions, which PAPPL lets any host do.
bool prints_or_reads(ipp_op_t operation);

// Installs the policy: clients on this host may do everything; another host may print and read
// over IPP, and is refused everything else, the web interface's pages included. With
// -o auth-service=SERVICE, PAPPL's own authentication through PAM applies instead.
void keep_changes_on_this_host(pappl_system_t* system);

} // namespace kt739::app
