// Tables of a shared library's functions, filled the first time a job needs the library: on
// POSIX by opening it by its soname and looking each function up, on Windows with the linked
// functions themselves. A job without text or barcodes then never loads the libraries behind
// them, nor pays for their relocations and constructors.
#pragma once

#include <string>
#include <string_view>

namespace kt739::libraries {

// A table's entry, typed from the library's own declaration of the function.
#define KT739_LIBRARY_ENTRY(name) decltype(&::name) name = nullptr;
// Fills an entry from the opened library `library` into the table `functions`.
#define KT739_FIND_ENTRY(name) library.find(functions.name, #name);
// Fills an entry of the table `functions` with the linked function.
#define KT739_LINKED_ENTRY(name) functions.name = &::name;

// Every failure to load a library that this process has met, in order, "; " between them; empty
// when there was none. What a message about work that needed one of them says.
std::string load_failures();
void note_load_failure(std::string_view failure);

// A library's table once loading it was tried: the functions, or why they are not there.
template <class Functions> struct library_table {
    Functions functions{};
    std::string failure; // "cannot load SONAME: REASON"; empty when every function was found

    bool loaded() const noexcept { return failure.empty(); }
};

// A library opened by its soname with every symbol bound at once and kept to itself. It stays
// loaded for the rest of the process once all the functions asked for were found (objects it
// made may live until exit); otherwise it is closed again.
class opened_library {
  public:
    explicit opened_library(const char* soname);
    ~opened_library();
    opened_library(const opened_library&) = delete;
    opened_library& operator=(const opened_library&) = delete;

    // Sets entry to the library's function `name`, or to nullptr and the failure naming it.
    template <class Function> void find(Function& entry, const char* name) {
        entry = reinterpret_cast<Function>(address(name));
    }
    // What went wrong so far; empty while nothing has.
    const std::string& failure() const noexcept { return failure_; }

  private:
    void* address(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string failure_;
};

// The library's table from `find_all(library, functions)`, which finds each entry; a failure
// is also noted for load_failures. Throws std::bad_alloc.
template <class Functions, class FindAll>
library_table<Functions> open_table(const char* soname, FindAll find_all) {
    library_table<Functions> table;
    opened_library library(soname);
    if (library.failure().empty()) {
        find_all(library, table.functions);
    }
    table.failure = library.failure();
    if (!table.loaded()) {
        table.functions = Functions{};
        note_load_failure(table.failure);
    }
    return table;
}

} // namespace kt739::libraries
