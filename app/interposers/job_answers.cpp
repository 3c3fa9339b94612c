// A job's state and its documents' formats as PAPPL 1.3.1 answers them, mended. It writes the
// job-state-reasons of a job only for reasons up to warnings-detected, so that a job held by
// job-hold-until, whose one reason is job-hold-until-specified, is answered with none. It looks
// for document-format-supported among the printer's own attributes, where it never is (it is
// among the driver's), and so takes any format; and a true ipp-attribute-fidelity makes it take
// every value it has just refused. A document the card printer cannot print is taken with
// successful-ok and aborted later. It types a JPEG by its first bytes only when an application
// segment (JFIF, Exif) comes first, so one that starts with its tables is not typed at all.
// Its vendor job attributes it takes with any value, which the driver then clamps without a word.
// These stand in front of the library's entry points, in the program only.
#include <pappl/pappl.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "checks/vendor_attributes.h"
#include "interposers/interposing.h"

namespace interposing = kt739::app::interposing;

// PAPPL's answer that a job attribute's value was not taken and the job goes on without it.
extern "C" void _papplClientRespondIPPIgnored(pappl_client_t* client, ipp_attribute_t* attr);

namespace {

constexpr const char* hold_reason = "job-hold-until-specified";
constexpr const char* octet_stream = "application/octet-stream";

// What the raster callbacks are handed: PAPPL's image filters and its raster streams.
constexpr std::string_view printable_formats[] = {"image/jpeg", "image/png", "image/pwg-raster",
                                                  "image/urf"};

bool printable(std::string_view format) {
    for (std::string_view printable_format : printable_formats) {
        if (format == printable_format) {
            return true;
        }
    }
    return false;
}

bool requested(cups_array_t* requested_attributes, const char* name) {
    return requested_attributes == nullptr ||
           cupsArrayFind(requested_attributes, const_cast<char*>(name)) != nullptr;
}

// The format the document is: as PAPPL typed its first bytes, or as the request names it.
const char* document_format(ipp_t* request) {
    for (const char* name : {"document-format-detected", "document-format"}) {
        if (const char* format =
                ippGetString(ippFindAttribute(request, name, IPP_TAG_MIMETYPE), 0, nullptr)) {
            return format;
        }
    }
    return octet_stream;
}

// A document sent as application/octet-stream that PAPPL could not type is a JPEG when it
// starts with the start-of-image marker and another marker, whichever segment comes first;
// the request then names it as PAPPL names a format it typed.
void type_jpeg(pappl_client_t* client, ipp_t* request) {
    char header[4];
    if (httpPeek(papplClientGetHTTP(client), header, sizeof(header)) != ssize_t(sizeof(header))) {
        return;
    }
    const auto byte = [&](int i) { return static_cast<unsigned char>(header[i]); };
    if (byte(0) == 0xFF && byte(1) == 0xD8 && byte(2) == 0xFF && byte(3) >= 0xC0 &&
        byte(3) != 0xFF) {
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_MIMETYPE, "document-format-detected", nullptr,
                     "image/jpeg");
    }
}

// The vendor job attributes checked as PAPPL checks its own: one that is not one value of its
// syntax refuses the job; one outside what the printer supports refuses it too under
// ipp-attribute-fidelity or in Validate-Job (which PAPPL answers as strictly for its own), and
// otherwise goes back among the unsupported attributes while the printer's default takes its
// place. Each answer says what is supported. False when the job is refused.
bool answer_vendor_attributes(pappl_client_t* client, ipp_t* request, bool fidelity) {
    pappl_printer_t* printer = papplClientGetPrinter(client);
    if (printer == nullptr) {
        return true;
    }
    pappl_pr_driver_data_t driver;
    papplPrinterGetDriverData(printer, &driver);
    ipp_t* driver_attrs = papplPrinterGetDriverAttributes(printer);
    const bool strict = fidelity || ippGetOperation(request) == IPP_OP_VALIDATE_JOB;
    bool valid = true;
    for (int i = 0; i < driver.num_vendor; ++i) {
        ipp_attribute_t* attr = ippFindAttribute(request, driver.vendor[i], IPP_TAG_ZERO);
        if (attr == nullptr || ippGetGroupTag(attr) != IPP_TAG_JOB) {
            continue;
        }
        const std::optional<kt739::app::vendor_problem> problem =
            kt739::app::check_vendor_attribute(attr, driver_attrs);
        if (!problem) {
            continue;
        }
        if (problem->fault == kt739::app::vendor_fault::malformed || strict) {
            papplClientRespondIPPUnsupported(client, attr);
            papplClientRespondIPP(client, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, "%s.",
                                  problem->why.c_str());
            valid = false;
        } else {
            _papplClientRespondIPPIgnored(client, attr);
            papplClientRespondIPP(client, IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED,
                                  "%s: the printer's default is used instead.",
                                  problem->why.c_str());
            ippDeleteAttribute(request, attr);
        }
    }
    ippDelete(driver_attrs);
    return valid;
}

} // namespace

extern "C" {

void _papplJobCopyStateNoLock(pappl_job_t* job, ipp_tag_t group, ipp_t* ipp,
                              cups_array_t* requested_attributes) {
    static auto* next = interposing::library_function<decltype(_papplJobCopyStateNoLock)>(__func__);
    if (!(papplJobGetReasons(job) & PAPPL_JREASON_JOB_HOLD_UNTIL_SPECIFIED) ||
        !requested(requested_attributes, "job-state-reasons")) {
        next(job, group, ipp, requested_attributes);
        return;
    }
    ipp_attribute_t* mark = interposing::last_attribute(ipp);
    next(job, group, ipp, requested_attributes);
    // job-state-reasons comes last when PAPPL writes it.
    ipp_attribute_t* last = interposing::last_attribute(ipp);
    if (last != mark && last != nullptr && ippGetName(last) != nullptr &&
        std::strcmp(ippGetName(last), "job-state-reasons") == 0) {
        ippSetString(ipp, &last, ippGetCount(last), hold_reason);
    } else {
        ippAddString(ipp, group, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, hold_reason);
    }
}

// The document attributes of Print-Job, Validate-Job, Create-Job and Send-Document, and the
// vendor job attributes of the first three.
bool _papplJobValidateDocumentAttributes(pappl_client_t* client) {
    static auto* next =
        interposing::library_function<decltype(_papplJobValidateDocumentAttributes)>(__func__);
    ipp_t* request = papplClientGetRequest(client);
    const bool valid = next(client);
    bool fidelity = false;
    if (ipp_attribute_t* attr =
            ippFindAttribute(request, "ipp-attribute-fidelity", IPP_TAG_BOOLEAN);
        attr != nullptr && ippGetBoolean(attr, 0)) {
        fidelity = true;
        ippDeleteAttribute(request, attr);
    }
    const ipp_op_t operation = ippGetOperation(request);
    const bool vendor_valid =
        operation == IPP_OP_SEND_DOCUMENT || answer_vendor_attributes(client, request, fidelity);
    if (!valid) {
        return false;
    }
    // Without the document its type is not known yet; with it, PAPPL has typed what it could.
    const bool with_document = operation == IPP_OP_PRINT_JOB || operation == IPP_OP_SEND_DOCUMENT;
    if (with_document && std::strcmp(document_format(request), octet_stream) == 0) {
        type_jpeg(client, request);
    }
    const char* format = document_format(request);
    if (printable(format) || (!with_document && std::strcmp(format, octet_stream) == 0)) {
        return vendor_valid;
    }
    papplClientRespondIPP(client, IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED,
                          "The card printer cannot print %s documents.", format);
    if (ipp_attribute_t* named = ippFindAttribute(request, "document-format", IPP_TAG_MIMETYPE)) {
        ipp_t* response = papplClientGetResponse(client);
        ipp_attribute_t* unsupported = ippCopyAttribute(response, named, 0);
        ippSetGroupTag(response, &unsupported, IPP_TAG_UNSUPPORTED_GROUP);
    }
    return false;
}
}
