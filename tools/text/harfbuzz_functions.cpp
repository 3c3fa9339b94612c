// HarfBuzz opened by the soname the build found it under.
#include "text/harfbuzz_functions.h"

#include "gdi/gdi_error.h"

namespace kt739::tools {

const harfbuzz_functions& harfbuzz() {
    using libraries::opened_library;
    static const libraries::library_table<harfbuzz_functions> table =
        libraries::open_table<harfbuzz_functions>(
            KT739_HARFBUZZ_SONAME, [](opened_library& library, harfbuzz_functions& functions) {
                KT739_HARFBUZZ_FUNCTIONS(KT739_FIND_ENTRY)
            });
    if (!table.loaded()) {
        throw gdi::library_error("shaping text: " + table.failure);
    }
    return table.functions;
}

} // namespace kt739::tools
