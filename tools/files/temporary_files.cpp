// The registry of temporary files, which the platform's signal handlers empty.
#include "files/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "files/system_files.h"

namespace kt739::tools {

// A registered path. Entries are never freed, only emptied and reused, so a handler walking the
// list on one thread never meets freed memory while another thread registers or forgets a path.
struct temporary_entry {
    std::atomic<system::native_char*> path{nullptr};
    temporary_entry* next = nullptr;
};

namespace {

std::atomic<temporary_entry*> entries{nullptr};
// Removals of every registered file under way; a forgotten path's string waits for them.
std::atomic<int> removals{0};

// Takes ownership of the path's string; nothing when there is no memory for a new entry.
temporary_entry* remember(system::native_char* path) noexcept {
    for (temporary_entry* entry = entries.load(); entry != nullptr; entry = entry->next) {
        system::native_char* empty = nullptr;
        if (entry->path.compare_exchange_strong(empty, path)) {
            return entry;
        }
    }
    auto* entry = new (std::nothrow) temporary_entry;
    if (entry == nullptr) {
        return nullptr;
    }
    entry->path.store(path);
    entry->next = entries.load();
    while (!entries.compare_exchange_weak(entry->next, entry)) {
    }
    return entry;
}

void forget(temporary_entry* entry) noexcept {
    system::native_char* path = entry->path.exchange(nullptr);
    // A handler on another thread may still be reading the string; the program dies after it.
    while (removals.load() != 0) {
    }
    delete[] path;
}

// Only async-signal-safe calls: it runs in the signal handlers.
void remove_registered() {
    for (temporary_entry* entry = entries.load(); entry != nullptr; entry = entry->next) {
        if (const system::native_char* path = entry->path.load()) {
            system::remove_file(path);
        }
    }
}

void remove_at_exit() {
    removals.fetch_add(1);
    remove_registered();
    removals.fetch_sub(1);
}

// The program ends right after: the count of removals stays up, so no string goes meanwhile.
void remove_before_dying() {
    removals.fetch_add(1);
    remove_registered();
}

} // namespace

void install_temporary_file_cleanup() {
    system::on_fatal_signals(remove_before_dying);
    std::atexit(remove_at_exit);
}

temporary_file::temporary_file(const std::filesystem::path& folder) {
    const std::filesystem::path::string_type pattern = (folder / ".kt739-XXXXXX").native();
    std::unique_ptr<system::native_char[]> name(new system::native_char[pattern.size() + 1]);
    pattern.copy(name.get(), pattern.size());
    name[pattern.size()] = 0;
    int error = 0;
    // No signal may come between making the file and registering its name.
    system::with_fatal_signals_held([&] {
        fd_ = system::make_unique_file(name.get());
        error = errno;
        if (fd_ >= 0) {
            entry_ = remember(name.get());
            if (entry_ == nullptr) {
                system::remove_file(name.get());
                system::close_file(fd_);
                fd_ = -1;
                error = ENOMEM;
            }
        }
    });
    if (fd_ < 0) {
        throw std::system_error(error, std::generic_category());
    }
    path_ = name.get();
    name.release(); // the registry's now
}

temporary_file::~temporary_file() {
    if (entry_ != nullptr) {
        system::remove_file(path_.c_str());
        forget(entry_);
    }
}

void temporary_file::move_to(const std::filesystem::path& target) {
    if (const std::error_code error = system::replace_file(path_, target)) {
        throw std::system_error(error);
    }
    forget(entry_);
    entry_ = nullptr;
}

} // namespace kt739::tools
