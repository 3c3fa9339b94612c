// The device URI of a printer being added, as PAPPL 1.3.1 checks it, mended. It takes a file:
// URI only when its path exists and can be written, and answers any URI it does not take with
// "Unsupported smi55357-device-uri uri value.", which says neither what is wrong nor what to
// do. The file: URIs are checked as the application's own file device takes them, and the
// answer says why a URI is not taken. These stand in front of the library's, in the program
// only.
#include <pappl/pappl.h>

#include <cstring>
#include <optional>
#include <string>

#include "devices/device_schemes.h"
#include "interposers/interposing.h"

namespace interposing = kt739::app::interposing;

namespace {

constexpr const char* device_uri_attribute = "smi55357-device-uri";

bool file_uri(const char* uri) {
    return std::strncmp(uri, "file:", 5) == 0;
}

// Why the device URI is not taken.
std::string refusal(const char* uri) {
    if (file_uri(uri)) {
        return kt739::app::file_uri_problem(uri).value_or(std::string(uri) + " is not taken");
    }
    const char* colon = std::strchr(uri, ':');
    if (colon == nullptr) {
        return std::string(uri) + " is not a device URI (scheme:...)";
    }
    return "there is no device for " + std::string(uri, colon) + ": URIs";
}

} // namespace

extern "C" {

bool papplDeviceIsSupported(const char* uri) {
    static auto* next = interposing::library_function<decltype(papplDeviceIsSupported)>(__func__);
    if (uri != nullptr && file_uri(uri)) {
        return !kt739::app::file_uri_problem(uri);
    }
    return next(uri);
}

void papplClientRespondIPPUnsupported(pappl_client_t* client, ipp_attribute_t* attr) {
    static auto* next =
        interposing::library_function<decltype(papplClientRespondIPPUnsupported)>(__func__);
    next(client, attr);
    const char* name = ippGetName(attr);
    const char* uri = ippGetString(attr, 0, nullptr);
    if (name != nullptr && std::strcmp(name, device_uri_attribute) == 0 && uri != nullptr &&
        ippGetValueTag(attr) == IPP_TAG_URI && ippGetCount(attr) == 1) {
        papplClientRespondIPP(client, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, "%s",
                              refusal(uri).c_str());
    }
}
}
