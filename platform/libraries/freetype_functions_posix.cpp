// FreeType opened by the soname the build found it under.
#include "libraries/freetype_functions.h"

namespace kt739::libraries {

const library_table<freetype_functions>& freetype() {
    static const library_table<freetype_functions> table = open_table<freetype_functions>(
        KT739_FREETYPE_SONAME, [](opened_library& library, freetype_functions& functions) {
            KT739_FREETYPE_FUNCTIONS(KT739_FIND_ENTRY)
        });
    return table;
}

} // namespace kt739::libraries
