// fontconfig opened by the soname the build found it under.
#include "libraries/fontconfig_functions.h"

namespace kt739::libraries {

const library_table<fontconfig_functions>& fontconfig() {
    static const library_table<fontconfig_functions> table = open_table<fontconfig_functions>(
        KT739_FONTCONFIG_SONAME, [](opened_library& library, fontconfig_functions& functions) {
            KT739_FONTCONFIG_FUNCTIONS(KT739_FIND_ENTRY)
        });
    return table;
}

} // namespace kt739::libraries
