// The registry of temporary files and the signal handlers that empty it.
#include "files/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <new>
#include <pthread.h>
#include <stdlib.h>
#include <system_error>
#include <unistd.h>

namespace kt739::tools {

// A registered path. Entries are never freed, only emptied and reused, so a handler walking the
// list on one thread never meets freed memory while another thread registers or forgets a path.
struct temporary_entry {
    std::atomic<char*> path{nullptr};
    temporary_entry* next = nullptr;
};

namespace {

constexpr std::initializer_list<int> fatal_signals = {SIGINT, SIGTERM, SIGHUP};

std::atomic<temporary_entry*> entries{nullptr};
// Removals of every registered file under way; a forgotten path's string waits for them.
std::atomic<int> removals{0};

// Takes ownership of the path's string; nothing when there is no memory for a new entry.
temporary_entry* remember(char* path) noexcept {
    for (temporary_entry* entry = entries.load(); entry != nullptr; entry = entry->next) {
        char* empty = nullptr;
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
    char* path = entry->path.exchange(nullptr);
    // A handler on another thread may still be reading the string; the program dies after it.
    while (removals.load() != 0) {
    }
    delete[] path;
}

// Only async-signal-safe calls: it runs in the signal handlers.
void remove_registered() {
    for (temporary_entry* entry = entries.load(); entry != nullptr; entry = entry->next) {
        if (const char* path = entry->path.load()) {
            unlink(path);
        }
    }
}

void remove_at_exit() {
    removals.fetch_add(1);
    remove_registered();
    removals.fetch_sub(1);
}

// Removes the files, then dies by the signal the usual way: the signal is blocked while its
// handler runs, so the one raised here ends the program as soon as the handler returns.
void remove_and_die(int signal) {
    removals.fetch_add(1);
    remove_registered();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
}

sigset_t fatal_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : fatal_signals) {
        sigaddset(&set, signal);
    }
    return set;
}

} // namespace

void install_temporary_file_cleanup() {
    for (const int signal : fatal_signals) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        // A program started with a signal ignored (nohup, a background job) leaves it ignored.
        if (current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_and_die;
        action.sa_mask = fatal_signal_set();
        sigaction(signal, &action, nullptr);
    }
    std::atexit(remove_at_exit);
}

temporary_file::temporary_file(const std::filesystem::path& folder) {
    const std::string pattern = (folder / ".kt739-XXXXXX").string();
    std::unique_ptr<char[]> name(new char[pattern.size() + 1]);
    std::memcpy(name.get(), pattern.c_str(), pattern.size() + 1);
    // No signal may come between making the file and registering its name.
    const sigset_t blocked = fatal_signal_set();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    fd_ = mkostemp(name.get(), O_CLOEXEC);
    int error = errno;
    if (fd_ >= 0) {
        entry_ = remember(name.get());
        if (entry_ == nullptr) {
            unlink(name.get());
            close(fd_);
            fd_ = -1;
            error = ENOMEM;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd_ < 0) {
        throw std::system_error(error, std::generic_category());
    }
    path_ = name.get();
    name.release(); // the registry's now
}

temporary_file::~temporary_file() {
    if (entry_ != nullptr) {
        unlink(path_.c_str());
        forget(entry_);
    }
}

void temporary_file::move_to(const std::filesystem::path& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
    forget(entry_);
    entry_ = nullptr;
}

} // namespace kt739::tools
