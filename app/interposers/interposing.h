// What the functions standing in front of the libraries' own share: the library's function of
// the same name, which each calls on to, and the last attribute of a message, which tells what
// the library's function added to it from what was there before.
#pragma once

#include <dlfcn.h>
#include <pappl/pappl.h>

namespace kt739::app::interposing {

// The next definition of the function after the program's: the library's own.
template <class Function> Function* library_function(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

inline ipp_attribute_t* last_attribute(ipp_t* ipp) {
    ipp_attribute_t* last = nullptr;
    for (ipp_attribute_t* attr = ippFirstAttribute(ipp); attr != nullptr;
         attr = ippNextAttribute(ipp)) {
        last = attr;
    }
    return last;
}

} // namespace kt739::app::interposing
