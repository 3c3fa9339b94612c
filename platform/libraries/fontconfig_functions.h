// The fontconfig functions the engine's font lookup uses, from the library loaded on first use.
#pragma once

#include <fontconfig/fontconfig.h>

#include "libraries/library_table.h"

// One list of names drives both the table's layout and its loading. The struct below applies it to
// declare a typed pointer per name, and the source that opens the library applies it again to look
// each one up, so a name added here gets its field and its lookup together. A single missing
// function makes open_table reset the whole table to null pointers and set its failure, so check
// loaded() before calling through an entry.
#define KT739_FONTCONFIG_FUNCTIONS(X)                                                              \
    X(FcInitLoadConfigAndFonts)                                                                    \
    X(FcConfigDestroy)                                                                             \
    X(FcConfigSubstitute)                                                                          \
    X(FcDefaultSubstitute)                                                                         \
    X(FcPatternCreate)                                                                             \
    X(FcPatternDestroy)                                                                            \
    X(FcPatternAddString)                                                                          \
    X(FcPatternAddInteger)                                                                         \
    X(FcPatternAddDouble)                                                                          \
    X(FcPatternGetString)                                                                          \
    X(FcPatternGetInteger)                                                                         \
    X(FcPatternGetCharSet)                                                                         \
    X(FcWeightFromOpenType)                                                                        \
    X(FcFontMatch)                                                                                 \
    X(FcFontSort)                                                                                  \
    X(FcFontSetDestroy)                                                                            \
    X(FcFontRenderPrepare)                                                                         \
    X(FcCharSetHasChar)

namespace kt739::libraries {

struct fontconfig_functions {
    // FcFontMatch, for one, becomes a null pointer member of that same name. The leading :: in the
    // entry macro makes decltype read the library's own declaration instead of the member, and
    // since decltype does not evaluate its operand, the header alone needs no link to fontconfig.
    KT739_FONTCONFIG_FUNCTIONS(KT739_LIBRARY_ENTRY)
};

// fontconfig's table, loaded by the first call from any thread. Throws std::bad_alloc on the
// first call when memory runs out.
const library_table<fontconfig_functions>& fontconfig();

} // namespace kt739::libraries
