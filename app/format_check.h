// Refusing, before any document data is read, the document formats the driver cannot print.
#pragma once

#include <pappl/pappl.h>

#include <array>
#include <string_view>

namespace kt739::app {

// What PAPPL turns into raster lines for the driver.
inline constexpr std::array<std::string_view, 4> printable_formats{"image/png", "image/jpeg",
                                                                   "image/pwg-raster", "image/urf"};

// Whether a document-format value can be printed; application/octet-stream asks the server to
// find the format from the data, which it does before printing.
bool is_printable_format(std::string_view format);

// PAPPL's operation callback: Print-Job, Validate-Job and Send-Document with a document-format
// that cannot be printed get client-error-document-format-not-supported.
bool check_document_format(pappl_client_t* client, void* data);

} // namespace kt739::app
