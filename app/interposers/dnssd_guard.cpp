// Lookups on the DNS-SD daemon's client that fail when there is no client. PAPPL asks for them
// with the client it got at start, none when avahi-daemon was not running, and the library
// aborts the process on that; these stand in front of the library's own, in the program only,
// and fail the lookup instead, which PAPPL reports as no network printers found.
#include <avahi-client/lookup.h>

#include "interposers/interposing.h"

namespace interposing = kt739::app::interposing;

extern "C" {

AvahiServiceBrowser* avahi_service_browser_new(AvahiClient* client, AvahiIfIndex interface,
                                               AvahiProtocol protocol, const char* type,
                                               const char* domain, AvahiLookupFlags flags,
                                               AvahiServiceBrowserCallback callback,
                                               void* userdata) {
    static auto* next =
        interposing::library_function<decltype(avahi_service_browser_new)>(__func__);
    if (client == nullptr || next == nullptr) {
        return nullptr;
    }
    return next(client, interface, protocol, type, domain, flags, callback, userdata);
}

AvahiServiceResolver* avahi_service_resolver_new(AvahiClient* client, AvahiIfIndex interface,
                                                 AvahiProtocol protocol, const char* name,
                                                 const char* type, const char* domain,
                                                 AvahiProtocol aprotocol, AvahiLookupFlags flags,
                                                 AvahiServiceResolverCallback callback,
                                                 void* userdata) {
    static auto* next =
        interposing::library_function<decltype(avahi_service_resolver_new)>(__func__);
    if (client == nullptr || next == nullptr) {
        return nullptr;
    }
    return next(client, interface, protocol, name, type, domain, aprotocol, flags, callback,
                userdata);
}

AvahiRecordBrowser* avahi_record_browser_new(AvahiClient* client, AvahiIfIndex interface,
                                             AvahiProtocol protocol, const char* name,
                                             uint16_t clazz, uint16_t type, AvahiLookupFlags flags,
                                             AvahiRecordBrowserCallback callback, void* userdata) {
    static auto* next = interposing::library_function<decltype(avahi_record_browser_new)>(__func__);
    if (client == nullptr || next == nullptr) {
        return nullptr;
    }
    return next(client, interface, protocol, name, clazz, type, flags, callback, userdata);
}
}
