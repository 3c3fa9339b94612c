// Who may change the printer application's settings and printers: without an authentication
// service, only clients on this host. PAPPL alone lets any host use the web interface when no
// password is set, and takes every loopback address for this host.
#pragma once

#include <pappl/pappl.h>

namespace kt739::app {

// Installs the policy: clients on this host may do everything; another host may print and read
// over IPP, and is refused everything else, the web interface's pages included. With
// -o auth-service=SERVICE, PAPPL's own authentication through PAM applies instead.
void keep_changes_on_this_host(pappl_system_t* system);

} // namespace kt739::app
