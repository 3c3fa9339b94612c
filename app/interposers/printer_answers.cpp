// A printer's attributes as PAPPL 1.3.1 answers them, mended. It appends the
// printer-strings-languages-supported value it makes for each answer to the printer's own
// attributes instead of to the answer, under a read lock: the first answer lacks it, each later
// one carries it once more than the one before, and two answers at once both write the shared
// list. It answers printer-id with the id it was created with, 0 for every printer added while
// the server runs, so that the sub-commands that look a printer up by its id (delete, modify)
// find none. It lists image/pwg-raster twice when the driver's format is PWG raster. These
// stand in front of the library's copy of a printer's attributes, in the program only.
#include <pappl/pappl.h>

#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "interposers/interposing.h"

namespace interposing = kt739::app::interposing;

namespace {

constexpr const char* languages_attribute = "printer-strings-languages-supported";

// The answer the copy on this thread is filling, while it runs.
thread_local ipp_t* answer = nullptr;

// The attributes after `mark` (all of them when it is null).
std::vector<ipp_attribute_t*> attributes_after(ipp_t* ipp, ipp_attribute_t* mark) {
    std::vector<ipp_attribute_t*> added;
    bool past = mark == nullptr;
    for (ipp_attribute_t* attr = ippFirstAttribute(ipp); attr != nullptr;
         attr = ippNextAttribute(ipp)) {
        if (past) {
            added.push_back(attr);
        }
        past |= attr == mark;
    }
    return added;
}

void drop_repeated_values(ipp_t* ipp, ipp_attribute_t* attr) {
    std::set<std::string_view> seen;
    for (int i = 0; i < ippGetCount(attr);) {
        if (seen.insert(ippGetString(attr, i, nullptr)).second) {
            ++i;
        } else {
            ippDeleteValues(ipp, &attr, i, 1);
        }
    }
}

} // namespace

extern "C" {

void _papplPrinterCopyAttributesNoLock(pappl_printer_t* printer, pappl_client_t* client,
                                       cups_array_t* requested, const char* format) {
    static auto* next =
        interposing::library_function<decltype(_papplPrinterCopyAttributesNoLock)>(__func__);
    ipp_t* response = papplClientGetResponse(client);
    ipp_attribute_t* mark = interposing::last_attribute(response);
    answer = response;
    next(printer, client, requested, format);
    answer = nullptr;
    for (ipp_attribute_t* attr : attributes_after(response, mark)) {
        const char* name = ippGetName(attr);
        if (name == nullptr) {
            continue;
        }
        if (std::strcmp(name, "printer-id") == 0) {
            ippSetInteger(response, &attr, 0, papplPrinterGetID(printer));
        } else if (std::strcmp(name, "document-format-supported") == 0) {
            drop_repeated_values(response, attr);
        }
    }
}

// The languages value goes into the answer the copy is filling, where it belongs.
ipp_attribute_t* ippAddStrings(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                               int num_values, const char* language, const char* const* values) {
    static auto* next = interposing::library_function<decltype(ippAddStrings)>(__func__);
    if (answer != nullptr && ipp != answer && name != nullptr &&
        std::strcmp(name, languages_attribute) == 0) {
        ipp = answer;
    }
    return next(ipp, group, value_tag, name, num_values, language, values);
}
}
