// FreeType as the build linked it: its import library binds the DLL at start, as Windows
// programs do, so the table holds the functions themselves.
#include "libraries/freetype_functions.h"

namespace kt739::libraries {
namespace {

library_table<freetype_functions> linked_table() {
    library_table<freetype_functions> table;
    freetype_functions& functions = table.functions;
    KT739_FREETYPE_FUNCTIONS(KT739_LINKED_ENTRY)
    return table;
}

} // namespace

const library_table<freetype_functions>& freetype() {
    static const library_table<freetype_functions> table = linked_table();
    return table;
}

} // namespace kt739::libraries
