// Libraries opened by their soname with dlopen, wherever the dynamic loader finds them.
#include <dlfcn.h>

#include "libraries/library_table.h"

namespace kt739::libraries {
namespace {

// The constructor, the lookups and the destructor work together through failure_: a failed open or
// the first missing function sets it, later misses leave it, and the destructor closes the handle
// only when it is set.
std::string loader_error() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

} // namespace

opened_library::opened_library(const char* soname) : soname_(soname) {
    // Drops an older error, so the text read after a failed dlopen is its own.
    dlerror();
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        failure_ = "cannot load " + soname_ + ": " + loader_error();
    }
}

opened_library::~opened_library() {
    if (handle_ != nullptr && !failure_.empty()) {
        dlclose(handle_);
    }
}

void* opened_library::address(const char* name) {
    if (handle_ == nullptr) {
        return nullptr;
    }
    dlerror();
    void* found = dlsym(handle_, name);
    if (found == nullptr && failure_.empty()) {
        failure_ = "cannot load " + soname_ + ": it has no function " + name;
    }
    return found;
}

} // namespace kt739::libraries
