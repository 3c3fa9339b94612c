// The document formats the application accepts.
#include "format_check.h"

#include <algorithm>

namespace kt739::app {

// Screens the document format of the three operations that can carry one. Returning false from the
// callback leaves the request to PAPPL; true means that the refusal has already been sent.
bool is_printable_format(std::string_view format) {
    return format == "application/octet-stream" ||
           std::find(printable_formats.begin(), printable_formats.end(), format) !=
               printable_formats.end();
}

bool check_document_format(pappl_client_t* client, void*) {
    const ipp_op_t operation = papplClientGetOperation(client);
    if (operation != IPP_OP_PRINT_JOB && operation != IPP_OP_VALIDATE_JOB &&
        operation != IPP_OP_SEND_DOCUMENT) {
        return false;
    }
    ipp_attribute_t* format =
        ippFindAttribute(papplClientGetRequest(client), "document-format", IPP_TAG_MIMETYPE);
    const char* value = ippGetString(format, 0, nullptr);
    // A request without document-format gives a null value here and passes, as does
    // application/octet-stream.
    if (value == nullptr || is_printable_format(value)) {
        return false;
    }
    // The offending attribute is returned to the client along with the status.
    papplClientRespondIPPUnsupported(client, format);
    papplClientRespondIPP(client, IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED,
                          "Document format \"%s\" is not supported: PNG, JPEG, PWG raster and "
                          "Apple raster are.",
                          value);
    return true;
}

} // namespace kt739::app
