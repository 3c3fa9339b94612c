// The zint functions barcode elements use, from the library loaded the first time a barcode is
// read.
#pragma once

#include <zint.h>

#include "libraries/library_table.h"

#define KT739_ZINT_FUNCTIONS(X)                                                                    \
    X(ZBarcode_Create)                                                                             \
    X(ZBarcode_Delete)                                                                             \
    X(ZBarcode_Encode_and_Buffer_Vector)

namespace kt739::tools {

struct zint_functions {
    KT739_ZINT_FUNCTIONS(KT739_LIBRARY_ENTRY)
};

// zint's table, the library loaded by the first call from any thread.
const libraries::library_table<zint_functions>& zint();

} // namespace kt739::tools
