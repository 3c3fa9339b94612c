// zint opened by the soname the build found it under.
#include "elements/zint_functions.h"

namespace kt739::tools {

const libraries::library_table<zint_functions>& zint() {
    using libraries::opened_library;
    static const libraries::library_table<zint_functions> table =
        libraries::open_table<zint_functions>(
            KT739_ZINT_SONAME, [](opened_library& library, zint_functions& functions) {
                KT739_ZINT_FUNCTIONS(KT739_FIND_ENTRY)
            });
    return table;
}

} // namespace kt739::tools
