// The status and jobs sub-commands as PAPPL 1.3.1 runs them, mended. Asked about a printer the
// server does not have, they print what an empty answer gives (status "Running, idle since" the
// epoch, jobs nothing) and end with status 0. The printer is asked for first here, and one the
// server does not answer for is named in the error. These stand in front of the library's
// sub-commands, in the program only.
#include <pappl/pappl.h>

#include <cstdio>
#include <optional>

#include "interposers/interposing.h"

namespace interposing = kt739::app::interposing;

// PAPPL's connections for its sub-commands: to the printer's URI, or to the server's domain
// socket (starting a server of its own when asked to and none runs).
extern "C" http_t* _papplMainloopConnect(const char* base_name, bool auto_start);
extern "C" http_t* _papplMainloopConnectURI(const char* base_name, const char* printer_uri,
                                            char* resource, size_t resource_size);
extern "C" void _papplMainloopAddPrinterURI(ipp_t* request, const char* printer_name,
                                            char* resource, size_t resource_size);

// The sub-commands' option counts are ints with the CUPS 2 library.
namespace {

// The sub-command's exit status when the printer its options name cannot be asked about;
// nothing when it can, when none is named, or when there is no server to ask, which the
// sub-command then answers itself.
std::optional<int> printer_refused(const char* base_name, int num_options, cups_option_t* options,
                                   bool start_server) {
    const char* uri = cupsGetOption("printer-uri", num_options, options);
    const char* name = cupsGetOption("printer-name", num_options, options);
    if (uri == nullptr && name == nullptr) {
        return std::nullopt;
    }
    char resource[1024];
    http_t* http = nullptr;
    if (uri != nullptr) {
        // It says why it cannot connect.
        http = _papplMainloopConnectURI(base_name, uri, resource, sizeof(resource));
        if (http == nullptr) {
            return 1;
        }
    } else if (http = _papplMainloopConnect(base_name, start_server); http == nullptr) {
        return std::nullopt;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    if (uri != nullptr) {
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    } else {
        _papplMainloopAddPrinterURI(request, name, resource, sizeof(resource));
    }
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state");
    ippDelete(cupsDoRequest(http, request, resource));
    httpClose(http);
    const ipp_status_t status = cupsLastError();
    if (status < IPP_STATUS_REDIRECTION_OTHER_SITE) {
        return std::nullopt;
    }
    const char* printer = uri != nullptr ? uri : name;
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        std::fprintf(stderr, "%s: no printer %s '%s'\n", base_name, uri != nullptr ? "at" : "named",
                     printer);
    } else {
        std::fprintf(stderr, "%s: cannot ask about the printer '%s': %s\n", base_name, printer,
                     cupsLastErrorString());
    }
    return 1;
}

} // namespace

extern "C" {

int _papplMainloopShowStatus(const char* base_name, int num_options, cups_option_t* options) {
    static auto* next = interposing::library_function<decltype(_papplMainloopShowStatus)>(__func__);
    if (const std::optional<int> refused =
            printer_refused(base_name, num_options, options, false)) {
        return *refused;
    }
    return next(base_name, num_options, options);
}

// As PAPPL's jobs does, a server of its own is started when none runs.
int _papplMainloopShowJobs(const char* base_name, int num_options, cups_option_t* options) {
    static auto* next = interposing::library_function<decltype(_papplMainloopShowJobs)>(__func__);
    if (const std::optional<int> refused = printer_refused(base_name, num_options, options, true)) {
        return *refused;
    }
    return next(base_name, num_options, options);
}
}
