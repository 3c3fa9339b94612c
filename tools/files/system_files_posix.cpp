// The program's files and terminal checks on POSIX systems.
#include "files/system_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kt739::tools::system {
namespace {

constexpr std::initializer_list<int> fatal_signals = {SIGINT, SIGTERM, SIGHUP};

void (*remove_on_signal)() = nullptr;

sigset_t fatal_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : fatal_signals) {
        sigaddset(&set, signal);
    }
    return set;
}

// Removes the files, then dies by the signal the usual way: the signal is blocked while its
// handler runs, so the one raised here ends the program as soon as the handler returns.
void remove_and_die(int signal) {
    remove_on_signal();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
}

} // namespace

bool standard_output_is_terminal() {
    return isatty(STDOUT_FILENO) != 0;
}

bool standard_error_is_terminal() {
    return isatty(STDERR_FILENO) != 0;
}

int open_existing_for_writing(const std::filesystem::path& path) {
    return open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

void give_new_file_permissions(int fd) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

int close_file(int fd) {
    return close(fd) == 0 ? 0 : errno;
}

int make_unique_file(native_char* name_template) {
    return mkostemp(name_template, O_CLOEXEC);
}

void remove_file(const native_char* path) {
    unlink(path);
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (rename(from.c_str(), to.c_str()) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

void on_fatal_signals(void (*remove_all)()) {
    remove_on_signal = remove_all;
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
}

void with_fatal_signals_held(const std::function<void()>& work) {
    struct held_mask {
        sigset_t previous;
        held_mask() {
            const sigset_t blocked = fatal_signal_set();
            pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        }
        ~held_mask() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    } held;
    work();
}

} // namespace kt739::tools::system
