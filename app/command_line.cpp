// A printer named on a system URI, turned into the printer's own URI for PAPPL's sub-commands.
#include "command_line.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace kt739::app {
namespace {

// The sub-commands that read -u as a printer's URI.
constexpr const char* printer_commands[] = {"cancel",  "default", "delete", "jobs",   "modify",
                                            "options", "pause",   "resume", "status", "submit"};

// Only a -u with exactly this resource is taken for the system's URI; a printer's own URI passes
// through unchanged.
constexpr const char* system_resource = "/ipp/system";

struct uri_parts {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string resource;
};

// Statuses below HTTP_URI_STATUS_OK are errors and give nothing; those above it are mere warnings
// and pass. A user name in the URI is read but dropped, so the URI built later has none.
std::optional<uri_parts> split_uri(const std::string& uri) {
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof(scheme), user,
                        sizeof(user), host, sizeof(host), &port, resource,
                        sizeof(resource)) < HTTP_URI_STATUS_OK) {
        return std::nullopt;
    }
    return uri_parts{scheme, host, port, resource};
}

std::string text(ipp_attribute_t* attr) {
    const char* value = ippGetString(attr, 0, nullptr);
    // Building a std::string from a null pointer is undefined, so a missing string becomes an
    // empty one.
    return value != nullptr ? value : "";
}

// The value after the option, if the command line has it.
std::vector<std::string>::iterator option_value(std::vector<std::string>& words,
                                                const char* option) {
    // The search starts after the program's name and the sub-command, so `words` must hold at
    // least two entries, which with_printer_uri checks first. An option that is the last word has
    // no value and counts as absent.
    auto at = std::find(words.begin() + 2, words.end(), option);
    return at == words.end() || at + 1 == words.end() ? words.end() : at + 1;
}

// The resource of the printer of that name, from the system's Get-Printers answer.
std::optional<std::string> printer_resource(const uri_parts& system, const std::string& uri,
                                            const std::string& name) {
    const http_encryption_t encryption =
        system.scheme == "ipps" ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
    // Gives up after 30 seconds (30000 ms).
    http_t* http = httpConnect2(system.host.c_str(), system.port, nullptr, AF_UNSPEC, encryption, 1,
                                30000, nullptr);
    if (http == nullptr) {
        throw std::invalid_argument("cannot connect to " + uri + ": " + cupsLastErrorString());
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    const char* const requested[] = {"printer-name", "printer-uri-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  requested);
    // cupsDoRequest frees the request, so only the response is left to delete, on the error path
    // and at the end.
    ipp_t* response = cupsDoRequest(http, request, system.resource.c_str());
    httpClose(http);
    // Statuses below this one are the successful ones.
    if (cupsLastError() >= IPP_STATUS_REDIRECTION_OTHER_SITE) {
        ippDelete(response);
        throw std::invalid_argument("cannot list the printers of " + uri + ": " +
                                    cupsLastErrorString());
    }
    // Each printer's attributes make a group of their own; a nameless attribute ends one.
    std::optional<std::string> found;
    std::string group_name, group_uri;
    // The loop runs once more with a null attribute after the last one. No separator follows the
    // last group, so without that extra turn the last printer would not be compared.
    for (ipp_attribute_t* attr = ippFirstAttribute(response);; attr = ippNextAttribute(response)) {
        const char* attribute = attr != nullptr ? ippGetName(attr) : nullptr;
        if (attribute == nullptr) {
            const std::optional<uri_parts> printer = split_uri(group_uri);
            // A group counts only with both the right name and a URI that can be split; the first
            // such group wins.
            if (group_name == name && printer) {
                // Only the resource is taken from the printer's URI. Scheme, host and port stay
                // those of -u, the address that has just answered.
                found = printer->resource;
                break;
            }
            // Cleared so that a name from one group is not paired with a URI from the next.
            group_name.clear();
            group_uri.clear();
            if (attr == nullptr) {
                break;
            }
        } else if (std::strcmp(attribute, "printer-name") == 0) {
            group_name = text(attr);
        } else if (std::strcmp(attribute, "printer-uri-supported") == 0) {
            group_uri = text(attr);
        }
    }
    ippDelete(response);
    return found;
}

} // namespace

std::vector<std::string> with_printer_uri(std::vector<std::string> words) {
    // The size is tested first because the search reads words[1].
    if (words.size() < 2 ||
        std::none_of(std::begin(printer_commands), std::end(printer_commands),
                     [&](const char* command) { return words[1] == command; })) {
        return words;
    }
    // Both are iterators into `words`, which must not grow or shrink before *uri is replaced
    // below.
    const auto uri = option_value(words, "-u");
    const auto name = option_value(words, "-d");
    if (uri == words.end() || name == words.end()) {
        return words;
    }
    const std::optional<uri_parts> system = split_uri(*uri);
    if (!system || system->resource != system_resource) {
        return words;
    }
    const std::optional<std::string> resource = printer_resource(*system, *uri, *name);
    if (!resource) {
        throw std::invalid_argument("no printer named '" + *name + "' at " + *uri);
    }
    char printer_uri[1024];
    httpAssembleURI(HTTP_URI_CODING_ALL, printer_uri, sizeof(printer_uri), system->scheme.c_str(),
                    nullptr, system->host.c_str(), system->port, resource->c_str());
    *uri = printer_uri;
    return words;
}

} // namespace kt739::app
